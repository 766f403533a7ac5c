#include "host/meas_controller.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "commands/communicate_meas_data.h" // WithProblem
#include "commands/meas_commands.h"
#include "host/setup_snapshot.h"
#include "host/zero_adjust_run.h" // kFailedToLoadSettings
#include "link/identification.h"
#include "link/instrument_link.h"
#include "link/resync.h"
#include "settings/model_info.h"

namespace {

constexpr int kStopSettleMs = 50;
constexpr int kStopIdleWaitMs = 1;
constexpr int kStopEndWaitMs = 100;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CMeasController::CMeasController(CSettingData& config, MeasSetData& data, CInstrumentLink& link, IUserPrompt& prompt,
    IDisplaySink& display, ITimerService& timers, INotifyWindow& window)
    : m_config(config)
    , m_data(data)
    , m_link(link)
    , m_prompt(prompt)
    , m_display(display)
    , m_timers(timers)
    , m_window(window)
{
}

CMeasController::~CMeasController()
{
    // A worker left running would outlive the objects it reports to: end it whatever it costs.
    if (m_worker != nullptr) {
        m_worker->RequestStop();
        if (m_events != nullptr) {
            m_events->StartEvent.Set();
            m_events->AckEvent.Set();
        }
        (void)m_worker->WaitForEnd(60000); // ending anyway
    }
}

void CMeasController::CloseLink()
{
    m_link.Close();
}

ConnectCheck CMeasController::CheckConnection()
{
    if (!m_link.Open()) {
        m_statusText = WithConnectCause("Failed to open interface.", m_link);
        return ConnectCheck::NoInstrument;
    }
    m_useLimit = m_config.SaveJudge != 0;
    std::string maker;
    std::string& model = m_model;
    bool supported = false;
    if (!Identify(m_link, maker, model, m_serial, supported, &m_idn)) {
        m_link.IsOpen = 0;
        // The same causes as the identification and the port search give (echo, line end, silence).
        m_statusText = WithConnectCause("No response.", m_link);
        return ConnectCheck::NoResponse;
    }
    const int32_t code = ModelCodeOfName(model);
    if (code == 0) {
        m_statusText = "VX620x is not connected.";
        return ConnectCheck::NoInstrument;
    }
    if (code != m_config.ModelCode) {
        m_statusText = "The model setting and the model of the connection destination are different.";
        return ConnectCheck::WrongModel;
    }
    m_display.ShowSerial(m_serial);
    if (IsMuxModel(code)) {
        bool front = false;
        bool scanOff = false;
        bool scanAuto = false;
        if (!ReadMuxMode(front, scanOff, scanAuto)) {
            m_statusText = WithProblem("Communication error.", m_link.ExchangeProblem());
            return ConnectCheck::WrongModel;
        }
        m_data.MuxOn = front ? 0 : 1;
        m_data.MuxScan = scanOff ? 0 : 1;
        m_data.MuxScanMethod = scanAuto ? 1 : 0;
    } else {
        m_data.MuxOn = 0;
        m_data.MuxScan = 0;
    }
    m_statusText.clear();
    return ConnectCheck::Connected;
}

const MuxPinSet& CMeasController::PinOf(int channel) const
{
    const auto index = static_cast<size_t>(std::clamp(channel, 1, 42) - 1);
    return m_data.MuxMeasMethod == 1 ? m_data.Pins2Wire[index] : m_data.Pins4Wire[index];
}

bool CMeasController::RepliesWereOwn(uint32_t before)
{
    return ConfirmInStep(m_link, ResyncBounds {}, before) == ConfirmResult::InStep;
}

bool CMeasController::ReadMuxMode(bool& front, bool& scanOff, bool& scanAuto)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t before = m_link.Unasked;
        if (!m_link.QueryContains(MeasCmd::kChannelQuery, front, "FRONT", true)
            || !m_link.QueryContains(MeasCmd::kScanModeQuery, scanOff, "OFF", true)
            || !m_link.QueryContains(MeasCmd::kScanModeQuery, scanAuto, "AUTO", true))
            return false;
        if (RepliesWereOwn(before))
            return true;
    }
    return false;
}

bool CMeasController::ReadMuxState(bool& frontCable, std::vector<uint32_t>& channels, bool& failStop)
{
    // A reply doubled or a line of noise shifts every answer after it onto the next question: a
    // channel would be scanned that is off, and one left out that is on.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t before = m_link.Unasked;
        channels.clear();
        if (!m_link.QueryContains(MeasCmd::kFrontCheck, frontCable, "1", true))
            return false;
        for (int channel = 1; channel <= 42; ++channel) {
            bool on = false;
            if (!m_link.QueryContains(MeasCmd::ChannelStateQuery(channel), on, "ON", false))
                return false;
            if (on)
                channels.push_back(static_cast<uint32_t>(channel));
        }
        if (!m_link.QueryContains(MeasCmd::kFailStopQuery, failStop, "ON", true))
            return false;
        if (RepliesWereOwn(before))
            return true;
    }
    m_prompt.ShowMessage(kUnaskedLines);
    return false;
}

bool CMeasController::PrepareMux(CMeasThreadConfig& config)
{
    bool front = false;
    std::vector<uint32_t>& channels = config.Channels;
    if (!ReadMuxState(front, channels, config.FailStop)) {
        m_startProblem = m_link.ExchangeProblem();
        return false;
    }
    if (front) {
        m_prompt.ShowMessage("Disconnect cable from front terminal and start measurement.");
        return false;
    }
    if (channels.empty()) {
        m_prompt.ShowMessage("There is no effective CH.");
        return false;
    }
    for (size_t i = 0; i < channels.size(); ++i)
        m_steps.Names[i] = PinOf(static_cast<int>(channels[i])).Name;
    if (!m_data.MuxScan) {
        const auto position = std::find(channels.begin(), channels.end(), static_cast<uint32_t>(m_request.ChannelNo));
        if (position == channels.end()) {
            m_prompt.ShowMessage("The set channel is not available.");
            return false;
        }
        config.FirstStep = static_cast<int32_t>(position - channels.begin());
        // A manual-channel result is shown and recorded at position 0: give it the name of the
        // channel measured, not that of the first enabled channel.
        m_steps.Names[0] = PinOf(m_request.ChannelNo).Name;
        if (m_link.IsOpen)
            (void)m_link.SendCommand(
                MeasCmd::SelectChannel(m_request.ChannelNo)); // a refused line shows in the readings
    }
    return true;
}

void CMeasController::CreateEvents()
{
    const bool scan = m_data.MuxOn && m_data.MuxScan;
    m_events = std::make_unique<CMeasEvents>();
    if (m_request.Method == CaptureMethod::Interval)
        m_events->IntervalEvent.Set();
    if (!(scan && m_request.Method == CaptureMethod::Key))
        m_events->TriggerEvent.Set();
    m_events->IdleEvent.Set();
    m_events->AckEvent.Set();
}

CMeasThreadConfig CMeasController::WorkerConfig() const
{
    CMeasThreadConfig config;
    config.MaxCount = m_request.Count;
    config.UseLimit = m_useLimit;
    config.TrgFilter = m_config.FilterEnable != 0;
    config.TrgFilterTime = std::clamp(m_config.FilterTime, 0, 1000);
    config.ScanAuto = m_data.MuxScanMethod == 1;
    config.RecordTemp = m_config.SaveTemp != 0;
    config.ReplyTimeoutMs = ReplyTimeoutMs({});
    config.ReconnectSeconds = std::clamp(m_config.ReconnectSeconds, 0, kMaxReconnectSeconds);
    config.Model = m_model;
    config.Serial = m_serial;
    if (m_data.MuxOn && !m_data.MuxScan)
        config.SelectChannel = m_request.ChannelNo;
    config.MuxModel = IsMuxModel(m_config.ModelCode);
    config.MuxOn = m_data.MuxOn != 0;
    config.MuxScan = m_data.MuxScan != 0;
    return config;
}

namespace {

// The longest one reading may take under a condition (speed, averaging, delay), with a wide margin.
int32_t ReadingMs(const MeasCondition& cond)
{
    constexpr std::array<int32_t, 4> kReadingMs = { 500, 200, 50, 20 }; // SLOW2, SLOW1, MEDIUM, FAST
    const auto speed = static_cast<size_t>(std::clamp(cond.Speed, MeasSpeed::Slow2, MeasSpeed::Fast));
    const int32_t readings = cond.AvgOn ? std::clamp(cond.AvgCount, 1, 100) : 1;
    const int32_t delay = cond.DelayOn ? std::max<int32_t>(cond.DelayTime, 0) : 0;
    return readings * kReadingMs[speed] + delay;
}

} // namespace

int32_t CMeasController::ReplyTimeoutMs(const std::vector<uint32_t>& channels) const
{
    // A reading under the front conditions; a scan takes that, or its channel's own if longer, for
    // each channel it scans. Never less than a few seconds.
    constexpr int32_t kMinimumMs = 3000;
    const int32_t front = ReadingMs(m_data.Front.Cond);
    int32_t total = front;
    if (m_data.MuxOn && m_data.MuxScan) {
        total = 0;
        for (const uint32_t channel : channels) {
            const size_t index = std::clamp<size_t>(channel, 1, kMuxChannels) - 1;
            total += std::max(front, ReadingMs(m_data.Channels(m_data.MuxMeasMethod)[index]));
        }
    }
    return std::max(kMinimumMs, 2 * total + 1000);
}

std::string CMeasController::ResultPath() const
{
    if (m_request.Destination == SaveTarget::File)
        return m_request.FilePath;
    if (!m_request.WorkbookPath.empty())
        return m_request.WorkbookPath;
    const size_t dot = m_request.FilePath.rfind('.');
    return (dot == std::string::npos ? m_request.FilePath : m_request.FilePath.substr(0, dot)) + ".xlsx";
}

bool CMeasController::SaveSetup(const MeasSetData& before)
{
    CloseLink();
    const std::time_t start = std::time(nullptr);
    const std::string result = ResultPath();
    const std::string name = result.substr(result.find_last_of("/\\") + 1); // npos + 1 is 0: no folder
    RunFacts facts { m_idn, m_model, m_serial, m_request.Program, name, m_request.Method, m_request.IntervalSec,
        m_request.Count, "FRONT" };
    if (m_data.MuxOn)
        facts.Channel = m_data.MuxScan ? "SCAN" : FormatC("%d", static_cast<int>(m_request.ChannelNo));
    MeasSetData base = before;
    base.ModelCode = m_config.ModelCode; // the model the connection check found
    std::string problem;
    switch (SaveSetupSnapshot(result, start, base, RunKeys(facts, m_link, m_config, start), m_link, m_prompt,
        m_request.SetupProgress, problem, &m_snapshot)) {
    case SnapshotResult::Saved:
        m_snapshotTaken = true;
        return true;
    case SnapshotResult::ReadFailed:
        m_prompt.ShowMessage(WithProblem(kFailedToLoadSettings, problem));
        return false;
    case SnapshotResult::WriteFailed:
        break;
    }
    m_prompt.ShowMessage(problem.empty() ? std::string(kFailedToSaveData) : kFailedToSaveData + ("\n" + problem));
    return false;
}

bool CMeasController::OpenRecorder()
{
    m_recorder.reset();
    const int steps = std::max<int>(1, static_cast<int>(WorkerChannels().size()));
    const std::string workbook = m_request.Destination == SaveTarget::Excel ? ResultPath() : std::string();
    m_recorder = CreateRecorder(
        m_request.Destination, m_data.MuxOn != 0, m_data.MuxScan != 0, m_config, steps, m_prompt, workbook);
    return m_recorder->Open(m_request.Destination == SaveTarget::Excel ? m_serial : m_request.FilePath);
}

StartResult CMeasController::Start(const RunRequest& request)
{
    if (m_worker != nullptr) {
        BuildStepList();
        return StartResult::Started;
    }
    // Refused before anything is sent, with the same text whoever asked.
    if (const std::string refusal = RunRequestRefusal(request); !refusal.empty()) {
        m_prompt.ShowMessage(refusal);
        return StartResult::Refused;
    }
    m_request = NormalisedRunRequest(request);
    m_snapshotTaken = false;
    m_endAs = RunEnd::Running;
    m_failCause.clear();
    m_alarmStop.clear();
    m_partSerial.clear();
    m_scansEnded = 0;
    // A store that cannot take the run refuses it before anything is sent or recorded.
    const StartResult result = OpenStore() ? StartWorker() : StartResult::RecorderFailed;
    if (!m_storeRunOpen)
        m_store.reset();
    m_request.SetupProgress = nullptr; // shown during Start only
    return result;
}

StartResult CMeasController::StartWorker()
{
    m_endedWithError = false;
    m_saveFailureTold = false;
    m_startProblem.clear();
    KeptIn.clear();
    m_rowsRecorded = 0;
    m_readingsShown = 0;
    m_discarded = 0;
    m_outageSince = 0;
    StartResult result = StartResult::Failed;
    // The record as it was before the connection check set the MUX state it found: what the
    // instrument does not report in the conditions' read keeps the application's values.
    const MeasSetData before = m_data;
    ConnectCheck check = CheckConnection();
    // The conditions are read over a link of their own; the run connects again after them.
    if (check == ConnectCheck::Connected && m_config.SaveSetup != 0) {
        if (!SaveSetup(before))
            result = StartResult::SetupFailed;
        else
            check = CheckConnection();
    }
    if (result == StartResult::SetupFailed) {
        CloseLink();
    } else if (check != ConnectCheck::Connected) {
        CloseLink();
        m_prompt.ShowMessage(m_statusText);
    } else {
        if (m_link.IsOpen)
            (void)m_link.SendCommand(MeasCmd::kDataFormat); // a refused line surfaces as a missing reply
        CMeasThreadConfig config = WorkerConfig();
        const bool scanNow = m_data.MuxOn && m_data.MuxScan; // as the connection check found it
        if (m_request.Method == CaptureMethod::Interval && scanNow && !config.ScanAuto) {
            m_prompt.ShowMessage("Interval measurement is not supported when Scan-TRG is STEP.");
            CloseLink();
        } else {
            CreateEvents();
            const bool muxReady = !m_data.MuxOn || PrepareMux(config);
            config.ReplyTimeoutMs = ReplyTimeoutMs(config.Channels); // the channels it scans, at their speeds
            m_worker = CreateMeasThread(m_request.Method, scanNow, m_window, m_link, *m_events, std::move(config));
            if (!muxReady) {
                (void)m_worker->Resume(); // Stop below ends it the usual way
            } else if (!m_worker->Resume()) {
                result = StartResult::Failed;
            } else {
                m_measuring = true;
                m_captureCount = 0;
                if (!BeginStoreRun()) {
                    result = StartResult::RecorderFailed;
                } else if (!OpenRecorder()) {
                    m_failCause = ResultPath() + ": it could not be opened";
                    result = StartResult::RecorderFailed;
                } else {
                    m_alarms.Start(m_config.Alarms, m_snapshotTaken ? &m_snapshot.Data : &m_data);
                    m_events->StartEvent.Set();
                    BuildStepList();
                    result = StartResult::Started;
                }
            }
        }
    }
    if (result == StartResult::Started) {
        m_display.SetIdle(false, false);
    } else {
        if (StopRun())
            m_display.SetIdle(true, false);
        if (result == StartResult::Failed)
            m_prompt.ShowMessage(WithProblem(kFailedToStart, m_startProblem));
    }
    ClearDisplay(-1);
    return result;
}

void CMeasController::CloseEvents()
{
    if (m_events == nullptr)
        return;
    for (CManualResetEvent* event : { &m_events->IntervalEvent, &m_events->TriggerEvent, &m_events->StartEvent,
             &m_events->IdleEvent, &m_events->AckEvent })
        event->Set();
    m_events.reset();
}

bool CMeasController::Stop(RunEnd how)
{
    if (m_worker != nullptr && m_endAs == RunEnd::Running)
        m_endAs = how;
    return StopRun();
}

bool CMeasController::StopRun()
{
    SleepMs(kStopSettleMs);
    if (m_worker == nullptr)
        return true;
    if (m_request.Method == CaptureMethod::Interval)
        m_timers.KillTimer(kIntervalTimer);
    m_worker->RequestStop();
    // A worker still waiting for the go signal is let through, so it sees Running cleared. One
    // waiting for the acknowledgement of a result is released here once measuring is over (a
    // failed recording): its result will never be acknowledged. While measuring, the result is
    // already queued ahead of the retry and its handler acknowledges it, so it is still kept.
    m_events->StartEvent.Set();
    if (!m_measuring)
        m_events->AckEvent.Set();
    if (!m_events->IdleEvent.Wait(kStopIdleWaitMs) || !m_worker->WaitForEnd(kStopEndWaitMs)) {
        m_window.Post(MeasEndMsg {});
        return false;
    }
    SleepMs(1);
    (void)m_link.SendCommand(MeasCmd::kAbort); // the link may already be gone; the stop goes on regardless
    CloseLink();
    CloseEvents();
    SleepMs(kStopSettleMs);
    m_worker.reset();
    RecordOpenOutage();
    if (m_recorder != nullptr) {
        errno = 0;
        const bool finished = m_recorder->Finish();
        const int error = errno;
        const std::string hint = m_recorder->RecoverHint();
        KeptIn = m_recorder->KeptIn();
        m_recorder.reset();
        if (!finished) {
            m_endedWithError = true;
            std::string text;
            if (!m_saveFailureTold)
                text = std::string(kFailedToSaveData) + "\n" + KeptIn + ": "
                    + (error != 0 ? FileErrorText(error) : std::string("it could not be completed"));
            if (!hint.empty())
                text += (text.empty() ? "" : "\n") + hint;
            if (!text.empty())
                TellFailure(text);
        }
        m_saveFailureTold = false;
        EndStoreRun(finished);
    }
    EndStoreRun(true); // a run whose recorder never opened
    m_measuring = false;
    return true;
}
