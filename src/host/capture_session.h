#pragma once

#include <deque>
#include <string>

#include "host/meas_controller.h"
#include "host/run_request.h"

// One capture session, for the main window and the command line alike: a request started the same
// way (checked, corrected, refused with one text), the worker's messages and timers served, capture
// presses taken at once or kept until a reading is there to take, and a stop that waits for the
// presses kept and for the scans they asked for. Every call comes from the thread that handles the worker's messages.
class CCaptureSession {
public:
    CCaptureSession(CSettingData& config, MeasSetData& data, CInstrumentLink& link, IUserPrompt& prompt,
        IDisplaySink& display, ITimerService& timers, INotifyWindow& window);

    StartResult Start(const RunRequest& request);
    // Ends the acquisition now, presses kept or not; false while the worker cannot end yet (it is
    // retried by WM_MEAS_END).
    [[nodiscard]] bool Stop();
    // Ends the acquisition once the presses kept have been served.
    void StopWhenServed();

    // A press of an operator who sees the reading (the Capture button, the Enter key, a scanned
    // serial number): taken now. The serial (empty: none) tags the row it records.
    void Capture(const std::string& serial = {}) { m_controller.Capture(serial); }
    // A press made ahead of the display (a line typed on standard input): taken once a reading has
    // come since the last one taken and the capture before it is over (a scan: once it has ended),
    // one at a time, each with its own serial.
    void QueueCapture(const std::string& serial = {});
    // How many times the part was measured before in the run's lot (0 without a store).
    [[nodiscard]] int TimesMeasured(const std::string& serial) { return m_controller.TimesMeasured(serial); }

    void HandleMessage(const NotifyMessage& message);
    void OnTimer(int id);

    bool Running() const { return m_controller.WorkerExists(); }
    int PressesKept() const { return static_cast<int>(m_pressesKept.size()); }
    CMeasController& Controller() { return m_controller; }
    const CMeasController& Controller() const { return m_controller; }

private:
    // Takes a kept press when a reading is there for it, and stops when asked to after them.
    void Serve();

    MeasSetData& m_data;
    CMeasController m_controller;
    std::deque<std::string> m_pressesKept; // the serial of each press kept
    int m_pressesTaken = 0;
    bool m_scan = false; // the run scans the MUX channels (as the connection check found them)
    int m_shownAtLastPress = 0;
    bool m_stopWhenServed = false;
    bool m_stopping = false;
};
