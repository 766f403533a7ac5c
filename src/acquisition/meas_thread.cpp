#include "acquisition/meas_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "commands/meas_commands.h"
#include "link/instrument_link.h"
#include "link/resync.h"

namespace {

constexpr int kStepQueryTimeoutMs = 100;
constexpr int kMaxStepTimeoutMs = 2000;
constexpr int kTriggerSourceTimeoutMs = 1000;
constexpr int kReplyWaitMs = 20;
constexpr int kRequestWaitMs = 100;
// A bounded wait longer than this is told to the window, so that a long silence says what it is.
constexpr int kTellWaitAfterMs = 2000;

std::string Truncated(std::string text)
{
    if (text.size() > kReplyTextChars)
        text.resize(kReplyTextChars);
    return text;
}

} // namespace

CMeasThread::CMeasThread(INotifyWindow& notifyWnd, CInstrumentLink& link, CMeasEvents& events, CMeasThreadConfig config)
    : m_notifyWnd(notifyWnd)
    , m_link(link)
    , m_events(events)
    , m_config(std::move(config))
    , m_stepIndex(m_config.FirstStep)
{
}

void CMeasThread::ThreadMain()
{
    Prepare();
    bool firstPass = true;
    while (m_running) {
        if (firstPass)
            BeforeFirstPass();
        WaitForStartOnce(firstPass);
        if (!m_running || (m_reconnect && !Reconnect()))
            break;
        if (!m_finished) {
            if (m_pending) {
                if (ReplyArrived()) {
                    m_events.IdleEvent.Reset();
                    OnReply();
                    m_events.IdleEvent.Set();
                    if (PauseAfterReplyMs() > 0)
                        SleepMs(PauseAfterReplyMs());
                }
            } else if (WaitForGo()) {
                OnGo();
            }
        }
        EndPass();
    }
}

bool CMeasThread::WaitForGo()
{
    return m_events.TriggerEvent.Wait(kRequestWaitMs);
}

bool CMeasThread::WaitForTickAndGo()
{
    return CManualResetEvent::WaitAll({ &m_events.IntervalEvent, &m_events.TriggerEvent }, kRequestWaitMs);
}

const char* CMeasThread::FetchCommand() const
{
    return m_config.UseLimit ? MeasCmd::kFetchLimit : MeasCmd::kFetch;
}

const char* CMeasThread::ReadCommand() const
{
    return m_config.UseLimit ? MeasCmd::kReadLimit : MeasCmd::kRead;
}

void CMeasThread::SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CMeasThread::ResetForStart()
{
    if (m_resuming)
        return;
    m_finished = false;
    m_resultCount = 0;
    m_pending = false;
    m_recordResult = true;
    m_trgCaptured = false;
    m_link.ResetLine();
}

ResyncBounds CMeasThread::Bounds() const
{
    ResyncBounds bounds;
    // The identity may take as long as the wait that just ran out.
    bounds.ConfirmMs = std::max({ bounds.ConfirmMs, 2 * StepTimeoutMs(), m_lastWaitMs });
    bounds.TotalMs = std::max(bounds.TotalMs, 3 * bounds.ConfirmMs);
    bounds.Running = &m_running;
    return bounds;
}

bool CMeasThread::Resync()
{
    int roundTripMs = 0;
    switch (Resynchronise(m_link, Bounds(), roundTripMs)) {
    case ResyncResult::InStep:
        // Replies on this line take this long: waiting less would only lose the next one too.
        m_learnedBoundMs = std::max(m_learnedBoundMs, 2 * roundTripMs + kStepQueryTimeoutMs);
        return true;
    case ResyncResult::NoConfirmation:
        m_fault = MeasFault::Unconfirmed;
        return false;
    case ResyncResult::Broken:
        break;
    }
    m_fault = MeasFault::Closed;
    return false;
}

int CMeasThread::StepTimeoutMs() const
{
    return std::clamp(m_learnedBoundMs, kStepQueryTimeoutMs, kMaxStepTimeoutMs);
}

bool CMeasThread::SendLine(const std::string& command)
{
    if (m_link.OutOfStep() && !Resync())
        return false;
    if (m_link.SendCommand(command))
        return true;
    m_fault = MeasFault::Closed;
    return false;
}

bool CMeasThread::QueryStep(const std::string& command, ReplyForm form, std::string& reply)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!SendLine(command))
            return false;
        bool timedOut = false;
        reply = m_link.ReceiveReply(timedOut, StepTimeoutMs());
        if (!timedOut && IsMeasurementReply(reply, form))
            return true;
        m_link.MarkOutOfStep(); // a wrong line may be a late answer to an earlier request
        m_fault = timedOut ? MeasFault::NoReply : MeasFault::BadReply;
        m_lastWaitMs = StepTimeoutMs();
    }
    reply.clear();
    return false;
}

void CMeasThread::Fail(MeasFault fault)
{
    if (m_linkLost)
        return;
    m_linkLost = true;
    if (m_config.ReconnectSeconds > 0 && (fault == MeasFault::Closed || fault == MeasFault::Unconfirmed)) {
        m_reconnect = true;
        m_lostFault = fault;
        return;
    }
    Post(MeasErrorMsg { fault, fault == MeasFault::NoReply ? m_lastWaitMs : 0 });
}

void CMeasThread::Request(const char* command, ReplyForm form, bool checked, bool bounded)
{
    m_request = command;
    m_form = form;
    m_checked = checked;
    m_bounded = bounded && m_config.ReplyTimeoutMs > 0;
    m_pending = true;
    m_unitUnasked = m_link.Unasked;
    if (!SendLine(command))
        Fail();
    m_sentAt = std::chrono::steady_clock::now(); // after a resynchronisation the wait starts now
}

void CMeasThread::RetryOrFail(MeasFault fault)
{
    // Whatever the reply was, or whenever it comes, it must not answer the request sent next.
    m_link.MarkOutOfStep();
    if (++m_failures >= 2) {
        Fail(fault);
        return;
    }
    if (!SendLine(m_request))
        Fail();
    m_sentAt = std::chrono::steady_clock::now();
}

void CMeasThread::WaitForStartOnce(bool& firstPass)
{
    if (!firstPass)
        return;
    firstPass = false;
    (void)m_events.StartEvent.Wait(CManualResetEvent::kInfinite); // Stop sets it too, so this always ends
}

bool CMeasThread::ReplyArrived()
{
    if (m_linkLost)
        return false;
    if (m_link.PollLine()) {
        if (m_checked && !IsMeasurementReply(m_link.Line().LineText, m_form)) {
            RetryOrFail(MeasFault::BadReply);
            return false;
        }
        m_failures = 0;
        if (m_waitTold) {
            m_waitTold = false;
            Post(MeasWaitingMsg {});
        }
        return true;
    }
    // Sleeps until bytes arrive rather than polling every millisecond; a cleared Running is still
    // seen within the wait.
    if (m_link.WaitForInput(kReplyWaitMs) == WaitResult::Broken) {
        Fail(MeasFault::Closed); // the instrument went away (cable pulled, connection closed): no reply will ever come
        return false;
    }
    const int boundMs = std::max(m_config.ReplyTimeoutMs, m_learnedBoundMs);
    const auto waited = std::chrono::steady_clock::now() - m_sentAt;
    if (m_bounded && !m_waitTold && boundMs > kTellWaitAfterMs
        && waited > std::chrono::milliseconds(kTellWaitAfterMs)) {
        m_waitTold = true;
        Post(MeasWaitingMsg { m_request, boundMs });
    }
    if (m_bounded && waited > std::chrono::milliseconds(boundMs)) {
        m_lastWaitMs = boundMs;
        RetryOrFail(MeasFault::NoReply);
    }
    return false;
}

void CMeasThread::EndPass()
{
    // Every working pass has already blocked (on an event, on the descriptor or on the window), so
    // the 1 ms pause is kept only for the passes that would otherwise spin: an interval run that
    // has finished, or a link that is gone.
    if (m_finished || m_linkLost)
        SleepMs(1);
}

void CMeasThread::Post(NotifyMessage message)
{
    m_notifyWnd.Post(std::move(message));
}

void CMeasThread::Send(NotifyMessage message)
{
    m_notifyWnd.Send(std::move(message));
}

void CMeasThread::FinishWhenCounted()
{
    if (m_resultCount < m_config.MaxCount)
        return;
    m_finished = true;
    Post(MeasEndMsg {});
}

void CMeasThread::PostScanDone(int32_t steps)
{
    m_events.AckEvent.Reset();
    CloseOutage();
    Post(MeasScanDoneMsg { m_resultCount, steps });
    (void)m_events.AckEvent.Wait(CManualResetEvent::kInfinite); // no time-out: it returns when set
}

void CMeasThread::MeasureAgain()
{
    // The window re-arms only for a result it has seen.
    if (!m_linkLost)
        m_events.TriggerEvent.Set();
}

bool CMeasThread::ConfirmUnit()
{
    if (m_linkLost)
        return false;
    switch (ConfirmInStep(m_link, Bounds(), m_unitUnasked)) {
    case ConfirmResult::InStep:
        return true;
    case ConfirmResult::Unasked:
        m_unitUnasked = m_link.Unasked;
        Post(MeasDiscardedMsg {});
        return false;
    case ConfirmResult::NoConfirmation:
        Fail(MeasFault::Unconfirmed);
        return false;
    case ConfirmResult::Broken:
        break;
    }
    Fail(MeasFault::Closed);
    return false;
}

void CMeasThread::ReadResult()
{
    const std::string reply = m_link.Line().LineText;
    if (m_config.RecordTemp)
        (void)ReadTemperature(); // a lost link shows at the next reading
    if ((m_recordResult || m_displayRecorded) && m_running && !ConfirmUnit()) {
        m_pending = false;
        MeasureAgain();
        return;
    }
    MeasResultMsg result;
    result.Reply = Truncated(reply);
    result.Number = m_resultCount;
    // A result that comes after Stop is shown at most, never recorded.
    result.Record = m_recordResult && m_running;
    result.TriggerCaptured = m_trgCaptured;
    m_pending = false;
    m_events.AckEvent.Reset();
    CloseOutage();
    Post(std::move(result));
    (void)m_events.AckEvent.Wait(CManualResetEvent::kInfinite); // no time-out: it returns when set
    if (m_recordResult)
        ++m_resultCount;
}

ScanState CMeasThread::QueryScanState()
{
    std::string state;
    if (!QueryStep(MeasCmd::kScanState, ReplyForm::ScanState, state))
        return ScanState::Lost;
    if (state == "1")
        return ScanState::Scanning;
    std::string total;
    if (!QueryStep(MeasCmd::kTotalJudge, ReplyForm::TotalJudge, total))
        return ScanState::Lost;
    Send(MeasTotalJudgeMsg { Truncated(total) });
    return ScanState::Done;
}

StepRead CMeasThread::ReadStep(size_t position, bool scroll, bool confirm)
{
    if (position >= m_config.Channels.size())
        return StepRead::Lost;
    const uint32_t channel = m_config.Channels[position];
    const std::string request = MeasCmd::FetchChannel(static_cast<int>(channel));
    std::string reply;
    // Never another channel's reply: a step that cannot be read keeps its not-measured texts.
    if (!QueryStep(request, ReplyForm::Channel, reply))
        return StepRead::Lost;
    if (confirm && !ConfirmUnit())
        return m_linkLost ? StepRead::Lost : StepRead::Discarded;
    Send(MeasStepResultMsg { Truncated(reply), static_cast<int32_t>(position), channel, m_resultCount, scroll });
    const size_t comma = reply.rfind(',');
    const std::string judge = comma == std::string::npos ? reply : reply.substr(comma + 1);
    return judge == "FAIL" || judge == "ERR" ? StepRead::ReadFailing : StepRead::Read;
}

bool CMeasThread::ReadScan()
{
    if (QueryScanState() == ScanState::Lost)
        return false;
    int steps = 0;
    bool lost = false;
    for (size_t i = 0; i < m_config.Channels.size(); ++i) {
        const StepRead result = ReadStep(i, false, false);
        if (result == StepRead::Lost) {
            lost = true;
            break;
        }
        ++steps;
        if (result == StepRead::ReadFailing && m_config.FailStop)
            break;
    }
    // Stopped meanwhile: the scan is not recorded. A scan cut short by a failure is recorded when
    // it has readings: those are real, the channels after them stay not measured.
    if (!m_running || (lost && steps == 0))
        return !lost;
    if (m_config.RecordTemp && !lost)
        (void)ReadTemperature(); // a lost link shows at the next reading
    // Every reply of the scan must have been its own. A scan cut short cannot be asked about: it is
    // kept only when no line came that nobody asked for.
    if (lost && m_link.Unasked != m_unitUnasked) {
        Post(MeasDiscardedMsg {});
        return false;
    }
    if (!lost && !ConfirmUnit()) {
        MeasureAgain();
        return !m_linkLost;
    }
    PostScanDone(steps);
    if (m_recordResult)
        ++m_resultCount;
    return !lost;
}

ScanState CMeasThread::ReadScanStep(size_t position)
{
    const ScanState state = QueryScanState();
    // A discarded step stays not measured; the instrument has moved on, and so does the scan.
    if (state == ScanState::Lost || ReadStep(position, true, true) == StepRead::Lost)
        return ScanState::Lost;
    if (state != ScanState::Done || !m_recordResult || !m_running)
        return state;
    if (m_config.RecordTemp)
        (void)ReadTemperature(); // a lost link shows at the next reading
    PostScanDone(-1);
    ++m_resultCount;
    return ScanState::Done;
}

bool CMeasThread::ReadTemperature()
{
    if (!SendLine(MeasCmd::kTemperature))
        return false;
    bool timedOut = false;
    const std::string reply = m_link.ReceiveReply(timedOut, StepTimeoutMs()); // a lost one puts the link out of step
    Send(MeasTempMsg { Truncated(reply) });
    return true;
}

TriggerSource CMeasThread::SetTriggerMode()
{
    bool timedOut = false;
    std::string reply;
    if (SendLine(MeasCmd::kTriggerSourceQuery))
        reply = m_link.ReceiveReply(timedOut, kTriggerSourceTimeoutMs);
    if (reply.compare(0, 3, "IMM") == 0) {
        (void)SendLine(MeasCmd::kContinuousOn); // a refused line shows up as a missing reply later
        return TriggerSource::Internal;
    }
    (void)SendLine(MeasCmd::kContinuousOff); // a refused line surfaces as a missing reply
    return TriggerSource::External;
}

void CMeasThread::SendStepName()
{
    if (!m_config.ScanAuto && static_cast<size_t>(m_stepIndex) < m_config.Channels.size())
        Send(MeasStepNameMsg { m_config.Channels[static_cast<size_t>(m_stepIndex)] });
}

void CMeasThread::HandleScanStep()
{
    if (m_stepIndex == 0)
        Send(MeasClearMsg { m_resultCount });
    const ScanState state = ReadScanStep(static_cast<size_t>(m_stepIndex));
    if (state == ScanState::Lost) {
        Fail();
        return;
    }
    ++m_stepIndex;
    // Back to the first channel when the instrument reports the scan complete, and also when it
    // has measured every enabled channel without saying so (the list must not be overrun).
    if (state == ScanState::Done || static_cast<size_t>(m_stepIndex) >= m_config.Channels.size())
        m_stepIndex = 0;
}
