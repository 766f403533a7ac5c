/*
 * Keeps the status bar's account of one acquisition run and turns it into texts. Start resets the
 * counts and the times, and Row adds rows and readings. Stopping and Stopped move the phase back
 * toward Idle. The text methods read this state against a clock the caller hands in, and the
 * elapsed time stops at the moment Stopped recorded. ConnectionText formats the link and does not
 * depend on the run.
 */
#include "uilogic/run_status.h"

#include <algorithm>

#include "base/numeric_locale.h"

void CRunStatus::Start(int64_t nowMs, int64_t rowsAsked)
{
    m_phase = EPhase::Measuring;
    m_startMs = nowMs;
    m_endMs = -1;
    // A negative row count is taken as 0, which RowsText shows without a total.
    m_rowsAsked = std::max<int64_t>(rowsAsked, 0);
    m_rows = 0;
    m_readings = 0;
    m_started = true;
}

void CRunStatus::Row(int64_t /*nowMs*/, int64_t readings)
{
    ++m_rows;
    m_readings += std::max<int64_t>(readings, 0);
}

void CRunStatus::Stopping()
{
    if (m_phase == EPhase::Measuring)
        m_phase = EPhase::Stopping;
}

void CRunStatus::Stopped(int64_t nowMs)
{
    // Only the first Stopped after a run records the end time; a repeated Stopped, or one while
    // Idle, leaves the elapsed time as it was.
    if (m_phase != EPhase::Idle && m_endMs < 0)
        m_endMs = nowMs;
    m_phase = EPhase::Idle;
}

std::string CRunStatus::StateText() const
{
    switch (m_phase) {
    case EPhase::Measuring:
        // While measuring, a reconnect message comes before a waiting message, and both come
        // before "Measuring".
        if (!m_reconnecting.empty())
            return m_reconnecting;
        return m_waiting.empty() ? "Measuring" : m_waiting;
    case EPhase::Stopping:
        return "Stopping";
    case EPhase::Idle:
        break;
    }
    return "Idle";
}

std::string CRunStatus::RowsText() const
{
    const auto rows = static_cast<long long>(m_rows);
    return m_rowsAsked > 0 ? FormatC("Rows: %lld / %lld", rows, static_cast<long long>(m_rowsAsked))
                           : FormatC("Rows: %lld", rows);
}

int64_t CRunStatus::ElapsedMs(int64_t nowMs) const
{
    if (!m_started)
        return 0;
    // Clamped to 0 so that a clock earlier than the Start time never gives a negative time.
    return std::max<int64_t>((m_endMs >= 0 ? m_endMs : nowMs) - m_startMs, 0);
}

std::string CRunStatus::ElapsedText(int64_t nowMs) const
{
    const int64_t seconds = ElapsedMs(nowMs) / 1000;
    // For example, 3,725,400 ms is 3725 s and shows as "01:02:05"; the hours do not wrap at 24.
    return FormatC("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

std::string CRunStatus::RateText(int64_t nowMs) const
{
    const int64_t elapsed = ElapsedMs(nowMs);
    if (m_readings == 0 || elapsed <= 0)
        return "- readings/s";
    // For example, 500 readings over 2,000 ms gives "250.0 readings/s".
    return FormatC("%.1f readings/s", static_cast<double>(m_readings) * 1000.0 / static_cast<double>(elapsed));
}

std::string ConnectionText(InterfaceKind kind, const std::string& comPort, uint32_t ipAddress, int32_t tcpPort,
    const std::string& model, const std::string& serial)
{
    // The address is shown with its highest byte first, each byte as a decimal number.
    std::string text = kind == InterfaceKind::Lan ? FormatC("LAN %u.%u.%u.%u:%d", ipAddress >> 24 & 0xFF,
                           ipAddress >> 16 & 0xFF, ipAddress >> 8 & 0xFF, ipAddress & 0xFF, tcpPort)
                                                  : "COM " + (comPort.empty() ? std::string("-") : comPort);
    if (!model.empty())
        text += "  " + model;
    if (!serial.empty())
        text += "  S/N " + serial;
    return text;
}
