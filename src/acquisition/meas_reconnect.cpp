// Getting a lost link back in the middle of an acquisition: attempts with a growing pause, the
// identity checked again, the instrument's MUX state checked and prepared as at Start, and the
// readings resumed after a gap in the record.
#include <algorithm>

#include "acquisition/meas_thread.h"
#include "commands/meas_commands.h"
#include "link/identification.h"
#include "link/instrument_link.h"

namespace {

constexpr int kFirstPauseMs = 1000;
constexpr int kLongestPauseMs = 30000;
constexpr int kCheckReplyMs = 1000;
constexpr int kChannelCount = 42;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

CMeasThread::Found CMeasThread::TryLink()
{
    m_link.Close();
    if (!m_link.Open())
        return Found::Nothing;
    std::string maker;
    std::string model;
    std::string serial;
    bool supported = false;
    if (!Identify(m_link, maker, model, serial, supported)) {
        m_link.Close();
        return Found::Nothing;
    }
    // Readings of another instrument must never continue this record.
    return model == m_config.Model && serial == m_config.Serial ? Found::Same : Found::Other;
}

void CMeasThread::CloseOutage()
{
    if (!m_outage)
        return;
    m_outage = false;
    const std::chrono::duration<double> gone = m_outageBack - m_outageSince;
    Post(MeasGapMsg { m_outageLostAt, gone.count() });
}

bool CMeasThread::Reconnect()
{
    using Clock = std::chrono::steady_clock;
    if (!m_outage) {
        m_outage = true;
        m_outageLostAt = std::time(nullptr);
        m_outageSince = Clock::now();
        m_outageDeadline = m_outageSince + std::chrono::seconds(m_config.ReconnectSeconds);
    }
    int pauseMs = kFirstPauseMs;
    for (int32_t attempt = 1; m_running && Clock::now() < m_outageDeadline; ++attempt) {
        Post(MeasReconnectingMsg { attempt, m_outageLostAt });
        switch (TryLink()) {
        case Found::Same:
            if (ResumeReadings())
                return true;
            if (m_fault == MeasFault::MuxChanged) {
                Post(MeasErrorMsg { m_fault, 0 });
                return false;
            }
            m_link.Close(); // lost again while it was being prepared: tried again within the same time
            break;
        case Found::Other:
            Post(MeasErrorMsg { MeasFault::OtherInstrument, 0 });
            return false;
        case Found::Nothing:
            break;
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(m_outageDeadline - Clock::now()).count();
        if (left <= 0)
            break;
        if (m_stopEvent.Wait(static_cast<int>(std::min<int64_t>(pauseMs, left))))
            return false; // Stop: the run ends as any stopped run does
        pauseMs = std::min(2 * pauseMs, kLongestPauseMs);
    }
    if (m_running)
        Post(MeasErrorMsg { m_lostFault, 0 });
    return false;
}

bool CMeasThread::Ask(const std::string& command, std::string& reply)
{
    if (!SendLine(command))
        return false;
    bool timedOut = false;
    reply = m_link.ReceiveReply(timedOut, kCheckReplyMs);
    if (timedOut)
        m_fault = MeasFault::NoReply;
    return !timedOut;
}

bool CMeasThread::MuxStateHolds()
{
    if (!m_config.MuxModel)
        return true;
    std::string reply;
    if (!Ask(std::string(MeasCmd::kChannelQuery) + "?", reply))
        return false;
    const bool front = Contains(reply, "FRONT");
    if (!m_config.MuxOn || (front && m_config.SelectChannel <= 0)) {
        if (front != !m_config.MuxOn)
            m_fault = MeasFault::MuxChanged;
        return front == !m_config.MuxOn;
    }
    if (!Ask(std::string(MeasCmd::kScanModeQuery) + "?", reply))
        return false;
    const bool scanning = !Contains(reply, "OFF");
    if (scanning != m_config.MuxScan || (scanning && Contains(reply, "AUTO") != m_config.ScanAuto)) {
        m_fault = MeasFault::MuxChanged;
        return false;
    }
    std::vector<uint32_t> enabled;
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        if (!Ask(MeasCmd::ChannelStateQuery(channel), reply))
            return false;
        if (Contains(reply, "ON"))
            enabled.push_back(static_cast<uint32_t>(channel));
    }
    // The rows' columns are the channels enabled at Start: the same channels, or the run stops.
    if (enabled != m_config.Channels) {
        m_fault = MeasFault::MuxChanged;
        return false;
    }
    if (m_config.SelectChannel <= 0)
        return true;
    if (!SendLine(MeasCmd::SelectChannel(m_config.SelectChannel))
        || !Ask(std::string(MeasCmd::kChannelQuery) + "?", reply))
        return false;
    if (reply != std::to_string(m_config.SelectChannel)) {
        m_fault = MeasFault::MuxChanged;
        return false;
    }
    return true;
}

bool CMeasThread::ResumeReadings()
{
    m_reconnect = false;
    m_linkLost = false;
    m_pending = false;
    m_failures = 0;
    m_link.MarkInStep();
    const uint32_t unasked = m_link.Unasked;
    if (!SendLine(MeasCmd::kDataFormat) || !MuxStateHolds())
        return false;
    // The checks' answers decide whether the run goes on: they must have been their own.
    switch (ConfirmInStep(m_link, Bounds(), unasked)) {
    case ConfirmResult::InStep:
        break;
    case ConfirmResult::Unasked:
    case ConfirmResult::NoConfirmation:
        m_fault = MeasFault::Unconfirmed;
        return false;
    case ConfirmResult::Broken:
        m_fault = MeasFault::Closed;
        return false;
    }
    m_resuming = true;
    Prepare();
    m_resuming = false;
    m_outageBack = std::chrono::steady_clock::now();
    Rearm();
    return true;
}
