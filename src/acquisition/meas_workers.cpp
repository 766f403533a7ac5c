#include "acquisition/meas_workers.h"

#include <cstdlib>

#include "commands/meas_commands.h"
#include "link/instrument_link.h"

namespace {

constexpr int kContinuousSettleMs = 500;
constexpr int kScanSettleMs = 100;
constexpr int kDisplayPauseMs = 50;
constexpr int kTriggerInputTimeoutMs = 1000;

} // namespace

void CMeasThreadKey::Prepare()
{
    (void)SendLine(MeasCmd::kContinuousOn); // a refused line surfaces as a missing reply
    (void)SendLine(MeasCmd::kTriggerImmediate); // a refused line surfaces as a missing reply
    SleepMs(kContinuousSettleMs);
    ResetForStart();
    m_recordResult = false; // shown only; the window records what is on display when the operator captures
    m_displayRecorded = true;
}

void CMeasThreadKey::OnGo()
{
    Request(FetchCommand(), SingleForm(), true, true);
    m_events.TriggerEvent.Reset();
}

int CMeasThreadKey::PauseAfterReplyMs() const
{
    return kDisplayPauseMs;
}

void CMeasThreadInterval::Prepare()
{
    (void)SendLine(MeasCmd::kContinuousOn); // a refused line surfaces as a missing reply
    (void)SendLine(MeasCmd::kTriggerImmediate); // a refused line surfaces as a missing reply
    SleepMs(kContinuousSettleMs);
    ResetForStart();
}

void CMeasThreadInterval::OnGo()
{
    // Reset before the request: a tick during its send (the drain takes 10 ms) must stay set, as
    // every tick that falls while a result is outstanding does.
    m_events.IntervalEvent.Reset();
    m_events.TriggerEvent.Reset();
    Request(FetchCommand(), SingleForm(), true, true);
    if (m_resultCount == 0)
        Post(MeasIntervalMsg {});
}

void CMeasThreadInterval::OnReply()
{
    ReadResult();
    FinishWhenCounted();
}

void CMeasThreadTrg::SampleTriggerInput()
{
    bool timedOut = false;
    if (m_config.TrgFilter && !m_skipFilter) {
        SleepMs(m_config.TrgFilterTime);
        if (SendLine(MeasCmd::kInputPort))
            (void)m_link.ReceiveReply(timedOut, kTriggerInputTimeoutMs); // only lets the input settle
        m_filterDone = true;
    }
    m_recordResult = false;
    m_trgCaptured = false;
    std::string reply;
    if (SendLine(MeasCmd::kInputPort))
        reply = m_link.ReceiveReply(timedOut, kTriggerInputTimeoutMs);
    // Only the input port's own reply counts: a late reading ("1.2E-3,IN") would otherwise read as
    // hexadecimal 1, a trigger that never happened.
    if (!timedOut && !IsMeasurementReply(reply, ReplyForm::InputBits)) {
        m_link.MarkOutOfStep();
        reply.clear();
    }
    const long input = std::strtol(reply.c_str(), nullptr, 16); // unreadable: no trigger
    if ((input & 1) != 0) {
        m_recordResult = true;
        m_trgCaptured = true;
        m_skipFilter = false;
        m_filterDone = false;
    } else {
        m_skipFilter = m_filterDone;
    }
}

void CMeasThreadTrg::Prepare()
{
    m_source = SetTriggerMode();
    ResetForStart();
}

void CMeasThreadTrg::OnGo()
{
    if (m_source == TriggerSource::External) {
        Request(ReadCommand(), SingleForm(), true, false); // waits for the trigger
    } else {
        SampleTriggerInput();
        Request(FetchCommand(), SingleForm(), true, true);
    }
    m_events.TriggerEvent.Reset();
}

CMeasScanLoop::CMeasScanLoop(INotifyWindow& notifyWnd, CInstrumentLink& link, CMeasEvents& events,
    CMeasThreadConfig config, bool externalTrigger)
    : CMeasThread(notifyWnd, link, events, std::move(config))
    , m_external(externalTrigger)
{
}

void CMeasScanLoop::Prepare()
{
    ResetForStart();
    // A refused line surfaces as a missing reply.
    (void)SendLine(m_external ? MeasCmd::kScanTriggerExternal : MeasCmd::kScanTriggerImmediate);
    SleepMs(kScanSettleMs);
}

void CMeasScanLoop::OnGo()
{
    // The reply only says the scan was measured; the channels are checked as they are read.
    Request(MeasCmd::kRead, ReplyForm::Value, false, !m_external);
    if (m_config.ScanAuto && !m_external)
        Send(MeasClearMsg { m_resultCount });
    m_events.TriggerEvent.Reset();
}

void CMeasScanLoop::OnReply()
{
    if (!m_config.ScanAuto) {
        HandleScanStep();
    } else {
        if (m_external)
            Send(MeasClearMsg { m_resultCount });
        if (!ReadScan())
            Fail();
    }
    m_pending = false;
    if (m_external)
        m_events.TriggerEvent.Set(); // the next ":READ?" waits for the next trigger
}

void CMeasScanLoop::Rearm()
{
    if (m_external)
        m_events.TriggerEvent.Set();
}

void CMeasThreadIntervalScan::Prepare()
{
    ResetForStart();
    (void)SendLine(MeasCmd::kScanTriggerImmediate); // a refused line surfaces as a missing reply
    SleepMs(kScanSettleMs);
}

void CMeasThreadIntervalScan::OnGo()
{
    m_events.IntervalEvent.Reset();
    m_events.TriggerEvent.Reset();
    Request(MeasCmd::kRead, ReplyForm::Value, false, true);
    if (m_config.ScanAuto)
        Send(MeasClearMsg { m_resultCount });
}

void CMeasThreadIntervalScan::OnReply()
{
    Post(MeasIntervalMsg {}); // the interval counts from the end of each scan
    if (!ReadScan())
        Fail();
    FinishWhenCounted();
    m_pending = false;
}

std::unique_ptr<CMeasThread> CreateMeasThread(CaptureMethod method, bool scan, INotifyWindow& window,
    CInstrumentLink& link, CMeasEvents& events, CMeasThreadConfig config)
{
    switch (method) {
    case CaptureMethod::Key:
        if (scan)
            return std::make_unique<CMeasThreadKeyScan>(window, link, events, std::move(config));
        return std::make_unique<CMeasThreadKey>(window, link, events, std::move(config));
    case CaptureMethod::Trigger:
        if (scan)
            return std::make_unique<CMeasThreadTrgScan>(window, link, events, std::move(config));
        return std::make_unique<CMeasThreadTrg>(window, link, events, std::move(config));
    case CaptureMethod::Interval:
        if (scan && !config.ScanAuto)
            return nullptr;
        if (scan)
            return std::make_unique<CMeasThreadIntervalScan>(window, link, events, std::move(config));
        return std::make_unique<CMeasThreadInterval>(window, link, events, std::move(config));
    }
    return nullptr;
}
