// Getting a lost link back in the middle of an acquisition: attempts with a growing pause, the
// identity checked again, the instrument prepared as at Start, and the readings resumed after a
// gap in the record.
#include <algorithm>

#include "acquisition/meas_thread.h"
#include "commands/meas_commands.h"
#include "link/identification.h"
#include "link/instrument_link.h"

namespace {

constexpr int kFirstPauseMs = 1000;
constexpr int kLongestPauseMs = 30000;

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

bool CMeasThread::Reconnect()
{
    using Clock = std::chrono::steady_clock;
    const std::time_t lostAt = std::time(nullptr);
    const Clock::time_point lostSince = Clock::now();
    const Clock::time_point deadline = lostSince + std::chrono::seconds(m_config.ReconnectSeconds);
    int pauseMs = kFirstPauseMs;
    for (int32_t attempt = 1; m_running; ++attempt) {
        Post(MeasReconnectingMsg { attempt, lostAt });
        switch (TryLink()) {
        case Found::Same:
            ResumeReadings(lostAt, lostSince);
            return true;
        case Found::Other:
            Post(MeasErrorMsg { MeasFault::OtherInstrument, 0 });
            return false;
        case Found::Nothing:
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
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

void CMeasThread::ResumeReadings(std::time_t lostAt, std::chrono::steady_clock::time_point lostSince)
{
    m_reconnect = false;
    m_linkLost = false;
    m_pending = false;
    m_failures = 0;
    m_link.OutOfStep = false;
    (void)SendLine(MeasCmd::kDataFormat); // a refused line surfaces as a missing reply
    if (m_config.SelectChannel > 0)
        (void)SendLine(MeasCmd::SelectChannel(m_config.SelectChannel)); // a refused line surfaces as a missing reply
    m_resuming = true;
    Prepare();
    m_resuming = false;
    const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - lostSince;
    Post(MeasGapMsg { lostAt, gone.count() });
    Rearm();
}
