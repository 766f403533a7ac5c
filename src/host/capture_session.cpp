#include "host/capture_session.h"

CCaptureSession::CCaptureSession(CSettingData& config, MeasSetData& data, CInstrumentLink& link, IUserPrompt& prompt,
    IDisplaySink& display, ITimerService& timers, INotifyWindow& window)
    : m_data(data)
    , m_controller(config, data, link, prompt, display, timers, window)
{
}

StartResult CCaptureSession::Start(const RunRequest& request)
{
    if (m_controller.WorkerExists())
        return m_controller.Start(request);
    m_pressesKept.clear();
    m_pressesTaken = 0;
    m_stopWhenServed = false;
    m_stopping = false;
    const StartResult result = m_controller.Start(request);
    // A scan's first press triggers a scan at once; a single reading's waits for a value shown.
    m_scan = m_data.MuxOn && m_data.MuxScan;
    m_shownAtLastPress = m_scan ? -1 : 0;
    return result;
}

bool CCaptureSession::Stop()
{
    m_pressesKept.clear();
    m_stopping = true;
    return m_controller.Stop();
}

void CCaptureSession::StopWhenServed()
{
    m_stopWhenServed = true;
    Serve();
}

void CCaptureSession::QueueCapture(const std::string& serial)
{
    if (!m_controller.WorkerExists() || m_controller.Request().Method != CaptureMethod::Key)
        return;
    m_pressesKept.push_back(serial);
    Serve();
}

void CCaptureSession::HandleMessage(const NotifyMessage& message)
{
    m_controller.HandleMessage(message);
    Serve();
}

void CCaptureSession::OnTimer(int id)
{
    m_controller.OnTimer(id);
    Serve();
}

void CCaptureSession::Serve()
{
    if (!m_controller.WorkerExists()) {
        m_pressesKept.clear();
        return;
    }
    const int shown = m_controller.ReadingsShown();
    // A scan's press waits for the scan before it: two presses in one scan would be one row,
    // and its serial would tag the other's.
    const bool scanOver = !m_scan || m_controller.ScansEnded() >= m_pressesTaken;
    if (!m_pressesKept.empty() && !m_controller.CaptureHeld() && shown > m_shownAtLastPress && scanOver) {
        const std::string serial = m_pressesKept.front();
        m_pressesKept.pop_front();
        ++m_pressesTaken;
        m_shownAtLastPress = shown;
        m_controller.Capture(serial);
    }
    // A single reading is recorded when its press is taken; a scan, once it has ended.
    const bool served = m_pressesKept.empty() && !m_controller.CaptureHeld()
        && (!m_scan || m_controller.ScansEnded() >= m_pressesTaken);
    // The operator said the work is done: the run is complete, not stopped.
    if (m_stopWhenServed && !m_stopping && served) {
        m_stopping = true;
        (void)m_controller.Stop(RunEnd::Completed); // a false result is retried through WM_MEAS_END
    }
}
