#pragma once

#include <cstdint>
#include <string>

#include "link/instrument_link.h"

// What the main window's status bar says about the acquisition: the state, rows recorded and
// asked for, the time since Start and the readings per second. Times are milliseconds of a
// steady clock handed in by the caller, so the figures are exact in tests.
class CRunStatus {
public:
    enum class EPhase { Idle, Measuring, Stopping };

    // rowsAsked: the rows the run ends after by itself (0: until Stop).
    void Start(int64_t nowMs, int64_t rowsAsked);
    // A recorded row holding `readings` readings (a MUX scan: one per channel).
    void Row(int64_t nowMs, int64_t readings);
    void Stopping();
    // While a lost link is tried again, the state is this text ("": the link is back).
    void SetReconnecting(std::string text) { m_reconnecting = std::move(text); }
    // While a reply is long in coming, the state says what is waited for ("": it came).
    void SetWaiting(std::string text) { m_waiting = std::move(text); }
    void Stopped(int64_t nowMs);

    [[nodiscard]] EPhase Phase() const { return m_phase; }
    [[nodiscard]] std::string StateText() const;
    [[nodiscard]] std::string RowsText() const;
    [[nodiscard]] std::string ElapsedText(int64_t nowMs) const;
    [[nodiscard]] std::string RateText(int64_t nowMs) const;

private:
    [[nodiscard]] int64_t ElapsedMs(int64_t nowMs) const;

    EPhase m_phase = EPhase::Idle;
    int64_t m_startMs = 0;
    int64_t m_endMs = -1; // -1 while running
    int64_t m_rowsAsked = 0;
    int64_t m_rows = 0;
    int64_t m_readings = 0;
    bool m_started = false;
    std::string m_reconnecting;
    std::string m_waiting;
};

// The connection as the status bar names it: the interface and its port or address, the model
// and the serial number once identified.
[[nodiscard]] std::string ConnectionText(InterfaceKind kind, const std::string& comPort, uint32_t ipAddress,
    int32_t tcpPort, const std::string& model, const std::string& serial);
