// The acquisition workers on their own, against the simulator: a window that acknowledges and
// re-arms as the main window does, and keeps every message it was given.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "acquisition/meas_workers.h"
#include "link/instrument_link.h"
#include "sim/simulator.h"

namespace {

// Stands in for the main window. It keeps every message under a mutex and wakes WaitFor. For a
// posted result or finished scan it sets the interval, trigger and acknowledgement events, so the
// worker can capture again at once.
class CRecordingWindow final : public INotifyWindow {
public:
    explicit CRecordingWindow(CMeasEvents& events)
        : m_events(events)
    {
    }

    // Runs on the worker's thread for every message sent (not posted), before it is kept.
    std::function<void(const NotifyMessage&)> OnSend;

    void Post(NotifyMessage message) override
    {
        // The decision is taken before the message is moved into the list.
        const bool acknowledged = message.As<MeasResultMsg>() != nullptr || message.As<MeasScanDoneMsg>() != nullptr;
        Keep(std::move(message));
        if (acknowledged) {
            // Every go signal at once: the interval runs at 0 s, the Capture button is pressed again.
            m_events.IntervalEvent.Set();
            m_events.TriggerEvent.Set();
            m_events.AckEvent.Set();
        }
    }
    void Send(NotifyMessage message) override
    {
        if (OnSend)
            OnSend(message);
        Keep(std::move(message));
    }

    // Waits at most 20 s. The predicate runs under the same mutex Keep takes, both at the start
    // and after each notify, so a message kept between two checks is still seen.
    bool WaitFor(const std::function<bool(const std::vector<NotifyMessage>&)>& done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return done(m_messages); });
    }
    std::vector<NotifyMessage> Messages()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_messages;
    }

private:
    // The lock is released before notify_all, so a woken WaitFor can take it at once.
    void Keep(NotifyMessage message)
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_messages.push_back(std::move(message));
        }
        m_changed.notify_all();
    }

    CMeasEvents& m_events;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<NotifyMessage> m_messages;
};

template <typename T> size_t CountOf(const std::vector<NotifyMessage>& messages)
{
    size_t count = 0;
    for (const NotifyMessage& message : messages)
        count += message.As<T>() != nullptr ? 1 : 0;
    return count;
}

struct WorkerCase {
    const char* Name;
    CaptureMethod Method;
    bool Scan;
};

class CWorkerRig {
public:
    // The simulator listens on a port of the system's choosing, and the link reaches it over
    // loopback at that port; Started records whether both steps worked, and Start refuses to run
    // otherwise.
    explicit CWorkerRig(const WorkerCase& c)
        : Sim(Options(c))
        , Window(Events)
    {
        Started = Sim.StartTcp(0);
        Link.Interface = InterfaceKind::Lan;
        Link.IpAddress = 0x7F000001;
        Link.TcpPort = Sim.TcpPort();
        Started = Started && Link.Open();
        // Three captures with temperature recorded and a 3 s reply limit; a scan reads channels 1
        // to 3, the same channels Options gives the simulator's MUX.
        CMeasThreadConfig config;
        config.MaxCount = 3;
        config.RecordTemp = true;
        config.ReplyTimeoutMs = 3000;
        if (c.Scan)
            config.Channels = { 1, 2, 3 };
        // The go events are set before the worker exists so its first wait passes: the interval
        // event only for the interval method, the others always; StartEvent is left for Start.
        if (c.Method == CaptureMethod::Interval)
            Events.IntervalEvent.Set();
        Events.TriggerEvent.Set();
        Events.IdleEvent.Set();
        Events.AckEvent.Set();
        Worker = CreateMeasThread(c.Method, c.Scan, Window, Link, Events, std::move(config));
    }
    // Stop is requested first, then StartEvent and AckEvent are set so a worker still waiting on
    // either wakes and sees the stop.
    ~CWorkerRig()
    {
        if (Worker == nullptr)
            return;
        Worker->RequestStop();
        Events.StartEvent.Set();
        Events.AckEvent.Set();
        (void)Worker->WaitForEnd(20000); // teardown
    }
    bool Start()
    {
        // StartEvent is set only after a successful Resume, never for a rig whose simulator or
        // link failed.
        if (!Started || Worker == nullptr || !Worker->Resume())
            return false;
        Events.StartEvent.Set();
        return true;
    }

    CSimulator Sim;
    CInstrumentLink Link;
    CMeasEvents Events;
    CRecordingWindow Window;
    std::unique_ptr<CMeasThread> Worker;
    bool Started = false;

private:
    static SimOptions Options(const WorkerCase& c)
    {
        SimOptions options;
        // Only the trigger method gets a simulated trigger, every 5 ms; scan cases use a MUX model
        // with the front cable off and three channels in automatic scan.
        options.TriggerEveryMs = c.Method == CaptureMethod::Trigger ? 5 : 0;
        if (c.Scan) {
            options.Model = "VX6207-02";
            options.FrontCable = false;
            options.MuxChannels = { 1, 2, 3 };
            options.MuxScanMode = "AUTO";
            options.MuxSelect = 1;
        }
        return options;
    }
};

const WorkerCase kCases[] = {
    { "interval", CaptureMethod::Interval, false },
    { "trigger", CaptureMethod::Trigger, false },
    { "interval scan", CaptureMethod::Interval, true },
    { "key scan", CaptureMethod::Key, true },
};

} // namespace

TEST(MeasWorkers, EachModeNumbersItsResultsFromZeroAndIntervalRunsEndAtTheCount)
{
    for (const WorkerCase& c : kCases) {
        CWorkerRig rig(c);
        ASSERT_TRUE(rig.Start()) << c.Name;
        // Numbers in message order from recorded results and finished scans; a result with Record
        // false is left out.
        const auto recorded = [&](const std::vector<NotifyMessage>& messages) {
            std::vector<int32_t> numbers;
            for (const NotifyMessage& message : messages) {
                if (const auto* result = message.As<MeasResultMsg>(); result != nullptr && result->Record)
                    numbers.push_back(result->Number);
                if (const auto* scan = message.As<MeasScanDoneMsg>())
                    numbers.push_back(scan->Number);
            }
            return numbers;
        };
        ASSERT_TRUE(rig.Window.WaitFor([&](const auto& messages) { return recorded(messages).size() >= 3; })) << c.Name;
        const std::vector<NotifyMessage> messages = rig.Window.Messages();
        const std::vector<int32_t> numbers = recorded(messages);
        // Only the first three are compared; the interval case alone is checked below for stopping
        // at the count.
        EXPECT_EQ(std::vector<int32_t>(numbers.begin(), numbers.begin() + 3), (std::vector<int32_t> { 0, 1, 2 }))
            << c.Name;
        EXPECT_EQ(CountOf<MeasErrorMsg>(messages), 0U) << c.Name;
        EXPECT_GE(CountOf<MeasTempMsg>(messages), 3U) << c.Name; // read with every result
        if (c.Method == CaptureMethod::Interval) {
            // An interval run must end by itself with a single end message, and by then no fourth
            // number may have been recorded.
            ASSERT_TRUE(rig.Window.WaitFor([](const auto& all) { return CountOf<MeasEndMsg>(all) == 1; })) << c.Name;
            EXPECT_EQ(recorded(rig.Window.Messages()).size(), 3U) << c.Name; // nothing beyond the count
        }
        if (c.Scan) { // every scan reads the three channels, in order
            // Three or more scans of three channels each give at least nine step results.
            EXPECT_GE(CountOf<MeasStepResultMsg>(messages), 9U) << c.Name;
        }
    }
}

TEST(MeasWorkers, AReplyThatArrivesAfterStopIsShownButNeverRecorded)
{
    for (const WorkerCase& c : kCases) {
        CWorkerRig rig(c);
        // Stop comes while the worker is still reading what answers the request: the temperature
        // of a single reading, the last channel of a scan.
        bool stopped = false;
        // The stop is requested on the first temperature message or the first channel-3 step.
        // Because OnSend runs on the worker's thread, RequestStop lands while the worker is still
        // inside that same capture.
        rig.Window.OnSend = [&](const NotifyMessage& message) {
            const auto* step = message.As<MeasStepResultMsg>();
            if (!stopped && (message.As<MeasTempMsg>() != nullptr || (step != nullptr && step->Channel == 3))) {
                stopped = true;
                rig.Worker->RequestStop();
            }
        };
        ASSERT_TRUE(rig.Start()) << c.Name;
        // Nothing sets a go event here beyond the window's own acknowledgements, so the worker
        // must end by itself after the stop.
        ASSERT_TRUE(rig.Worker->WaitForEnd(20000)) << c.Name;
        const std::vector<NotifyMessage> messages = rig.Window.Messages();
        EXPECT_TRUE(stopped) << c.Name;
        EXPECT_EQ(CountOf<MeasScanDoneMsg>(messages), 0U) << c.Name;
        EXPECT_EQ(CountOf<MeasErrorMsg>(messages), 0U) << c.Name;
        // A scan still sends the three channel steps it read, but the stop keeps it from posting a
        // finished scan.
        if (c.Scan) {
            EXPECT_EQ(CountOf<MeasStepResultMsg>(messages), 3U) << c.Name; // shown
            continue;
        }
        // A single reading posts its result once, carrying the reply for display but with Record
        // false.
        ASSERT_EQ(CountOf<MeasResultMsg>(messages), 1U) << c.Name;
        for (const NotifyMessage& message : messages) {
            if (const auto* result = message.As<MeasResultMsg>()) {
                EXPECT_FALSE(result->Reply.empty()) << c.Name; // shown
                EXPECT_FALSE(result->Record) << c.Name;
            }
        }
    }
}
