// The main window's side of the worker protocol: what each message shows and records, how the
// worker is re-armed and acknowledged, and the capture timers.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <variant>

#include "acquisition/reply_processing.h"
#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "host/meas_controller.h"
#include "link/instrument_link.h"

namespace {

constexpr int kCaptureTimerMs = 10;
constexpr int kMinimumIntervalMs = 10;
constexpr const char* kBadReplyText = "The instrument's replies were not measurement results.";
constexpr const char* kNoReplyWithinText = "No reply within %d ms.";
constexpr const char* kClosedText = "The connection was closed by the instrument.";
constexpr const char* kUnconfirmedText = "The instrument did not answer again after a reply was lost.";
constexpr const char* kWaitingText = "Waiting for the reply to %s (up to %d s)\u2026";
constexpr const char* kMuxChangedText = "The link came back, but the instrument no longer measures what this run "
                                        "measures (front terminals, scan mode or enabled channels changed).";

// The value box numbered with the rows recorded so far, as the status bar counts them: neither a
// reading still to be captured nor the worker's count of the results it handed on (a row refused,
// a gap row between them) can make it run ahead of the file.
std::string RowsTitle(int rowsRecorded)
{
    return ValueBoxTitle(rowsRecorded - 1);
}

} // namespace

void CMeasController::HandleMessage(const NotifyMessage& message)
{
    // One handler per payload: a payload added without one here does not compile.
    std::visit(
        Overloaded {
            [this](const MeasResultMsg& result) { OnResult(result); }, [this](const MeasEndMsg&) { OnEnd(); },
            [this](const MeasErrorMsg& error) { OnError(error); }, [this](const MeasIntervalMsg&) { OnInterval(); },
            [this](const MeasStepResultMsg& step) {
                if (m_worker != nullptr)
                    ShowStepResult(step);
            },
            [this](const MeasStepNameMsg& name) {
                m_display.ShowCurrentChannel(PinOf(static_cast<int>(name.Channel)).Name);
            },
            [this](const MeasTotalJudgeMsg& total) {
                if (m_worker != nullptr)
                    ShowTotalJudgement(total.Reply);
            },
            [this](const MeasScanDoneMsg& scan) {
                if (m_worker != nullptr)
                    OnScanDone(scan);
            },
            [this](const MeasClearMsg& clear) { ClearDisplay(clear.Number); },
            [this](const MeasTempMsg& temperature) {
                if (m_worker != nullptr)
                    m_temperatureText = temperature.Reply;
            },
            [this](const MeasReconnectingMsg& reconnecting) { OnReconnecting(reconnecting); },
            [this](const MeasGapMsg& gap) { OnGap(gap); },
            [this](const MeasWaitingMsg& waiting) { OnWaiting(waiting); },
            [this](const MeasDiscardedMsg&) {
                if (m_worker == nullptr)
                    return;
                ++m_discarded;
                ++m_scansEnded; // when a scan was discarded; nothing waits for it otherwise
                m_display.ReadingDiscarded();
            },
            [](const HostMsg&) {}, // the host's own messages are for the host, not the acquisition
        },
        message.Payload);
}

void CMeasController::OnWaiting(const MeasWaitingMsg& waiting)
{
    if (m_worker == nullptr)
        return;
    m_statusText = waiting.Request.empty()
        ? std::string()
        : FormatC(kWaitingText, waiting.Request.c_str(), static_cast<int>((waiting.UpToMs + 999) / 1000));
    m_display.ShowWaiting(m_statusText);
}

void CMeasController::OnInterval()
{
    if (m_request.Method != CaptureMethod::Interval)
        return;
    const auto ms = static_cast<int>(m_request.IntervalSec * 1000.0 + 1e-6);
    m_timers.StartTimer(kIntervalTimer, ms == 0 ? kMinimumIntervalMs : ms);
}

void CMeasController::OnResult(const MeasResultMsg& message)
{
    if (m_worker == nullptr || !m_measuring)
        return;
    if (!m_captureHold) {
        const int number = m_request.Method == CaptureMethod::Key ? m_captureCount : message.Number;
        ShowSingleResult(message.Reply, message.Record && MayRecord(), number);
    }
    if (m_events == nullptr)
        return; // a recording failure has stopped the acquisition meanwhile
    if (message.TriggerCaptured) {
        m_captureHold = true;
        m_timers.StartTimer(kTriggerTimer, kCaptureTimerMs);
    } else {
        m_events->TriggerEvent.Set();
    }
    m_events->AckEvent.Set();
}

void CMeasController::OnScanDone(const MeasScanDoneMsg& message)
{
    ++m_scansEnded;
    if (message.Steps >= 1)
        m_display.ScrollToStepRow(message.Steps - 1);
    if (MayRecord())
        RecordCurrent(message.Number);
    if (m_events == nullptr)
        return;
    m_events->AckEvent.Set();
    if (m_request.Method == CaptureMethod::Interval)
        m_events->TriggerEvent.Set();
}

void CMeasController::OnEnd()
{
    // The worker ends by itself when its count is reached: the run is complete.
    if (m_worker != nullptr && m_endAs == RunEnd::Running)
        m_endAs = RunEnd::Completed;
    if (StopRun())
        m_display.SetIdle(true, false);
}

std::string MeasFaultText(MeasFault fault, int64_t waitMs)
{
    switch (fault) {
    case MeasFault::BadReply:
        return kBadReplyText;
    case MeasFault::NoReply:
        return FormatC(kNoReplyWithinText, static_cast<int>(waitMs));
    case MeasFault::Closed:
        return kClosedText;
    case MeasFault::Unconfirmed:
        return kUnconfirmedText;
    case MeasFault::OtherInstrument:
        return kAnotherInstrument;
    case MeasFault::MuxChanged:
        return kMuxChangedText;
    }
    return {};
}

std::string ReconnectingText(int attempt, std::time_t since)
{
    const std::tm local = LocalTimeOf(since);
    return FormatC(
        "Reconnecting\u2026 (attempt %d, since %02d:%02d:%02d)", attempt, local.tm_hour, local.tm_min, local.tm_sec);
}

void CMeasController::OnReconnecting(const MeasReconnectingMsg& message)
{
    if (m_worker == nullptr)
        return;
    if (m_outageSince == 0) {
        m_outageSince = message.Since;
        m_outageStart = std::chrono::steady_clock::now();
    }
    m_statusText = ReconnectingText(message.Attempt, message.Since);
    m_display.ShowReconnecting(m_statusText);
}

void CMeasController::RecordOpenOutage()
{
    if (m_outageSince == 0)
        return;
    const std::time_t lostAt = m_outageSince;
    const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - m_outageStart;
    m_outageSince = 0;
    m_statusText.clear();
    m_display.ReconnectEnded();
    StepTexts names = m_steps.Names;
    if (m_recorder == nullptr || !m_measuring)
        return;
    if (!m_recorder->RecordGap(lostAt, names))
        ReportRefusedRow();
    else if (StoreGap())
        m_display.GapRecorded(gone.count());
    else
        ReportRefusedStoreRow();
}

void CMeasController::OnGap(const MeasGapMsg& message)
{
    if (m_worker == nullptr)
        return;
    m_outageSince = 0;
    m_statusText.clear();
    m_display.ShowReconnecting({});
    if (m_recorder == nullptr || !m_measuring)
        return;
    StepTexts names = m_steps.Names;
    if (!m_recorder->RecordGap(message.LostAt, names))
        ReportRefusedRow();
    else if (StoreGap())
        m_display.GapRecorded(message.Seconds);
    else
        ReportRefusedStoreRow();
}

void CMeasController::OnError(const MeasErrorMsg& message)
{
    // Several errors may be queued by one failure; the operator is told once, for the acquisition
    // that was running.
    const bool running = m_worker != nullptr;
    if (running) {
        m_endedWithError = true;
        m_failCause = message.Fault == MeasFault::OtherInstrument
            ? std::string(kAnotherInstrument)
            : std::string(kFailedToCapture) + "\n" + MeasFaultText(message.Fault, message.WaitMs);
    }
    // The run's end in the store says why it failed.
    if (StopRun())
        m_display.SetIdle(true, false);
    m_statusText.clear();
    m_display.ShowReconnecting({});
    if (running)
        m_prompt.ShowMessage(m_failCause);
}

void CMeasController::OnTimer(int id)
{
    switch (id) {
    case kIntervalTimer:
        if (m_request.Method != CaptureMethod::Interval || m_worker == nullptr || m_events == nullptr)
            return;
        m_events->IntervalEvent.Set();
        if (m_data.MuxOn && m_data.MuxScan)
            m_timers.KillTimer(kIntervalTimer); // one tick per scan; the next scan restarts it
        break;
    case kCaptureTimer:
        if (!m_captureHold)
            return;
        m_captureHold = false;
        m_timers.KillTimer(kCaptureTimer);
        m_display.EnableCapture(true);
        ++m_captureCount;
        if (m_events != nullptr)
            m_events->TriggerEvent.Set();
        break;
    case kTriggerTimer:
        if (!m_captureHold)
            return;
        m_captureHold = false;
        m_timers.KillTimer(kTriggerTimer);
        if (m_events != nullptr)
            m_events->TriggerEvent.Set();
        break;
    default:
        break;
    }
}

void CMeasController::Capture(const std::string& serial)
{
    if (m_request.Method != CaptureMethod::Key || m_worker == nullptr || m_events == nullptr)
        return;
    m_partSerial = serial;
    if (m_data.MuxOn && m_data.MuxScan) {
        m_events->TriggerEvent.Set();
        return;
    }
    m_captureHold = true;
    m_events->TriggerEvent.Reset();
    m_timers.StartTimer(kCaptureTimer, kCaptureTimerMs);
    m_display.EnableCapture(false);
    RecordCurrent(m_captureCount);
}

const std::vector<uint32_t>& CMeasController::WorkerChannels() const
{
    static const std::vector<uint32_t> kNone;
    return m_worker != nullptr ? m_worker->Config().Channels : kNone;
}

int CMeasController::ChannelAtPosition(int position) const
{
    if (m_worker == nullptr || m_data.MuxOn == 0 || position < 0)
        return 0;
    if (m_data.MuxScan == 0)
        return position == 0 ? m_request.ChannelNo : 0;
    const std::vector<uint32_t>& channels = WorkerChannels();
    return static_cast<size_t>(position) < channels.size() ? static_cast<int>(channels[static_cast<size_t>(position)])
                                                           : 0;
}

bool CMeasController::MayRecord() const
{
    // A result that arrives after the row limit was reached is shown but not kept (the worker
    // itself marks what comes after Stop).
    return m_request.RecordLimit <= 0 || m_rowsRecorded < m_request.RecordLimit;
}

void CMeasController::RecordCurrent(int number)
{
    if (m_recorder == nullptr)
        return;
    const int stepCount = std::max<int>(1, static_cast<int>(WorkerChannels().size()));
    if (m_recorder->Record(
            number, m_steps.Values, m_steps.Comps, m_steps.Judges, m_steps.Names, m_totalText, m_temperatureText)) {
        // In the file now: counted and shown even when the store refuses it.
        const bool stored = StoreRecorded(number);
        m_partSerial.clear();
        m_display.RowRecorded(number, m_steps, stepCount, m_totalText, m_temperatureText);
        ++m_rowsRecorded;
        m_display.ShowValueTitle(RowsTitle(m_rowsRecorded));
        if (!stored || !RaiseAlarms(number))
            ReportRefusedStoreRow();
        else if (m_rowsRecorded == m_request.RecordLimit)
            m_window.Post(MeasEndMsg {});
        return;
    }
    ReportRefusedRow();
}

void CMeasController::ReportRefusedRow()
{
    if (m_measuring) {
        const int error = errno; // the recorders leave the system's reason of the refused write
        m_measuring = false;
        m_endedWithError = true;
        // Told at once (worker messages keep coming meanwhile); Stop adds where the rows are, if
        // closing the destination leaves them elsewhere.
        m_saveFailureTold = true;
        TellFailure(std::string(kFailedToSaveData) + "\n" + m_recorder->KeptIn() + ": "
            + (error != 0 ? FileErrorText(error) : std::string("the write was refused")));
        if (StopRun())
            m_display.SetIdle(true, false);
    }
}

void CMeasController::ShowSingleResult(const std::string& reply, bool record, int number)
{
    m_display.ShowValueTitle(RowsTitle(m_rowsRecorded));
    const SingleResult result = ProcessSingleResult(reply);
    m_display.ShowValue(result.Value);
    if (result.Value != kNoValue)
        ++m_readingsShown;
    m_display.ShowComp(result.Judge, result.Colour);
    m_steps.Values[0] = result.Value;
    m_steps.Comps[0] = result.Judge;
    if (record)
        RecordCurrent(number);
}

void CMeasController::ShowStepResult(const MeasStepResultMsg& message)
{
    const int position = message.Position;
    const auto channel = static_cast<int>(message.Channel);
    m_display.ShowValueTitle(RowsTitle(m_rowsRecorded));
    const ChannelResult result = ProcessChannelResult(message.Reply);
    if (position >= 0 && static_cast<size_t>(position) < kMaxSteps) {
        const auto index = static_cast<size_t>(position);
        m_steps.Values[index] = result.Value;
        m_steps.Comps[index] = result.Comp;
        m_steps.Judges[index] = result.Judge;
    }
    m_channelJudgeText = result.Judge;
    m_display.ShowValue(result.Value);
    m_display.ShowComp(result.Comp, CompColour::White);
    m_display.ShowCurrentChannel(PinOf(channel).Name);
    m_display.SetStepRow(channel - 1, result.Value, result.Comp, result.Judge, result.JudgeCellColour);
    // A scan's press waits for a channel measured; a MUX channel's, for a value shown.
    if ((m_data.MuxOn && m_data.MuxScan) || result.Value != kNoValue)
        ++m_readingsShown;
    if (message.Scroll)
        m_display.ScrollToStepRow(channel - 1);
}

void CMeasController::ShowTotalJudgement(const std::string& reply)
{
    const TotalJudgement total = ProcessTotalJudgement(reply);
    m_totalText = total.Text;
    m_display.ShowTotal(total.Text, total.Colour);
}

void CMeasController::ClearDisplay(int64_t number)
{
    m_display.ShowValue(kNoValue);
    m_display.ShowComp(kNoJudge, CompColour::White);
    m_display.ShowCurrentChannel(kNoChannel);
    m_totalText = kNoTotal;
    m_display.ShowTotal(kNoTotal, TotalColour::White);
    m_display.ShowValueTitle(number < 0 ? ValueBoxTitle(-1) : RowsTitle(m_rowsRecorded));
    if (m_data.MuxOn && m_data.MuxScan) {
        // Every scan starts from nothing measured: a channel a scan does not reach (fail-stop)
        // is recorded as not measured, never with an earlier scan's reading.
        m_steps.Values.fill(kNoValue);
        m_steps.Comps.fill(kNoJudge);
        m_steps.Judges.fill(kNoJudge);
    }
    if (m_data.MuxOn) {
        BuildStepList();
        m_display.ScrollToStepRow(0);
    }
}

void CMeasController::BuildStepList()
{
    StepTexts names;
    for (int channel = 1; channel <= 42; ++channel)
        names[static_cast<size_t>(channel - 1)] = PinOf(channel).Name;
    m_display.BuildStepList(m_data.MuxOn != 0, names);
}
