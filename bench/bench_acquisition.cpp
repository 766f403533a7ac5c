// Acquisition against the in-process simulator, driven by the headless host as the command line
// drives it: readings per second at interval 0 (without and with the station's results store, and
// their ratio), the CPU cost while the instrument is slow, and the latency from a reply's hand-over
// to its row on disk. Prints figures; never asserts on time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sys/resource.h>
#include <vector>

#include "host/headless_host.h"
#include "host/meas_controller.h"
#include "link/instrument_link.h"
#include "settings/meas_set_data.h"
#include "settings/model_info.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Forwards to the host and notes when each result was handed over.
class CTimingWindow final : public INotifyWindow {
public:
    explicit CTimingWindow(CHeadlessHost& host)
        : m_host(host)
    {
    }
    // Stamps the time of every result message before handing it to the host, so entry n of
    // m_posted is when the n-th result was handed over; all other messages pass through unstamped.
    void Post(NotifyMessage message) override
    {
        if (message.As<MeasResultMsg>() != nullptr) {
            // The mutex guards m_posted, which Post appends to and PostedAt reads; a push_back may
            // reallocate the vector under a concurrent reader.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_posted.push_back(Clock::now());
        }
        m_host.Post(std::move(message));
    }
    // Sent messages go straight to the host and are never timed; only posted results count.
    void Send(NotifyMessage message) override { m_host.Send(std::move(message)); }
    Clock::time_point PostedAt(size_t index)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // With no stamp at that index it returns now, so that row's latency comes out near zero
        // instead of reading past the end.
        return index < m_posted.size() ? m_posted[index] : Clock::now();
    }

private:
    CHeadlessHost& m_host;
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_posted;
};

class CLatencySink final : public IDisplaySink {
public:
    explicit CLatencySink(CTimingWindow& window)
        : m_window(window)
    {
    }
    void RowRecorded(int number, const StepArrays&, int, const std::string&, const std::string&) override
    {
        // Latency is the time from the hand-over stamped under the row's number to this call; a
        // result stamped at t and recorded at t + 0.4 ms gives 0.4.
        const double ms
            = std::chrono::duration<double, std::milli>(Clock::now() - m_window.PostedAt(static_cast<size_t>(number)))
                  .count();
        Latencies.push_back(ms);
    }
    std::vector<double> Latencies;

private:
    CTimingWindow& m_window;
};

struct RunResult {
    double Seconds = 0;
    double CpuSeconds = 0;
    std::vector<double> Latencies;
};

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds of user and system time are summed separately: 1 s 600000 us plus 0
    // s 500000 us gives 1 + 1.1 = 2.1 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

RunResult Run(int readings, int measureMs, const std::string& folder, const std::string& storePath = {})
{
    SimOptions options;
    options.Model = "VX6207";
    options.LatencyMs = measureMs; // the instrument takes this long for every answer
    CSimulator simulator(options);
    RunResult result;
    // On any failed start the result keeps zero seconds and no latencies, which main's Seconds > 0
    // checks turn into zero rates.
    if (!simulator.StartTcp(0))
        return result;
    CInstrumentLink link;
    link.Interface = InterfaceKind::Lan;
    link.IpAddress = 0x7F000001;
    link.TcpPort = simulator.TcpPort();
    CSettingData config(folder);
    config.ModelCode = 8;
    MeasSetData data;
    InitMeasSetData(data, 8);
    CRecordingPrompt prompt;
    CHeadlessHost host;
    CTimingWindow window(host);
    CLatencySink sink(window);
    // The controller is given the timing window as its notify target, so each result passes
    // through CTimingWindow::Post before the host delivers it.
    CMeasController controller(config, data, link, prompt, sink, host, window);
    RunRequest request;
    request.Method = CaptureMethod::Interval;
    request.IntervalSec = 0;
    request.Count = readings;
    request.FilePath = folder + "/bench.csv";
    request.StorePath = storePath;
    // Pumped messages and timers are routed back to the controller; this must be in place before
    // Start, or the pumps below would deliver nothing to it.
    host.SetHandlers([&](const NotifyMessage& message) { controller.HandleMessage(message); },
        [&](int id) { controller.OnTimer(id); });
    if (controller.Start(request) != StartResult::Started)
        return result;
    // Timed from the first row on, so the preamble's settle time does not count.
    // The figures show a timeout.
    (void)host.Pump([&] { return !sink.Latencies.empty() || !controller.WorkerExists(); });
    // The clock starts only after the first row, so that row is not inside the timed span; main
    // therefore divides by the row count minus one.
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    // The figures show a timeout.
    (void)host.Pump(
        [&] { return sink.Latencies.size() >= static_cast<size_t>(readings) || !controller.WorkerExists(); });
    result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.CpuSeconds = CpuSeconds() - cpuStart;
    (void)host.Pump([&] { return !controller.WorkerExists(); }); // the figures show a timeout
    result.Latencies = sink.Latencies;
    return result;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is fraction × count, truncated and clamped to the last element: with 1000 values
    // 0.99 picks index 990, and 1.0 gives 1000, clamped to 999.
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for text that is not a number.
    const int readings = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int slowReadings = argc > 2 ? std::atoi(argv[2]) : 8;
    char pattern[] = "/tmp/vx-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);

    const RunResult fast = Run(readings, 0, folder);
    // One row fewer than recorded was timed: 1000 rows in 2.0 s give 999 / 2.0 = 499.5 readings/s.
    const double perSecond = fast.Seconds > 0 ? static_cast<double>(fast.Latencies.size() - 1) / fast.Seconds : 0;
    std::printf(
        "interval 0: %zu readings in %.2f s -> %.1f readings/s\n", fast.Latencies.size(), fast.Seconds, perSecond);
    const RunResult stored = Run(readings, 0, folder, folder + "/results.sqlite");
    const double storedPerSecond
        = stored.Seconds > 0 ? static_cast<double>(stored.Latencies.size() - 1) / stored.Seconds : 0;
    // A ratio below 1 is the share of the plain rate left once every reading also goes into the
    // results store.
    const double storeRatio = perSecond > 0 ? storedPerSecond / perSecond : 0;
    std::printf("interval 0 with the results store: %zu readings in %.2f s -> %.1f readings/s, ratio %.3f\n",
        stored.Latencies.size(), stored.Seconds, storedPerSecond, storeRatio);
    // The latency percentiles come from the run without the store.
    const double median = Percentile(fast.Latencies, 0.5);
    const double p99 = Percentile(fast.Latencies, 0.99);
    std::printf("reply hand-over to row on disk: median %.3f ms, p99 %.3f ms\n", median, p99);

    const RunResult slow = Run(slowReadings, 500, folder);
    // Process CPU over wall time while each answer takes 500 ms: 0.04 s of CPU over 4.0 s gives 1
    // %.
    const double cpuPercent = slow.Seconds > 0 ? 100.0 * slow.CpuSeconds / slow.Seconds : 0;
    std::printf("500 ms readings: %zu in %.2f s, process CPU %.3f s -> %.2f %% of one core\n", slow.Latencies.size(),
        slow.Seconds, slow.CpuSeconds, cpuPercent);

    std::error_code error;
    // The error_code overload reports failure there instead of throwing.
    std::filesystem::remove_all(folder, error);
    // One line of all key figures at the end, in name-value pairs.
    std::printf(
        "readings_per_s %.1f store_ratio %.3f cpu_pct %.2f p99_ms %.3f\n", perSecond, storeRatio, cpuPercent, p99);
    return 0;
}
