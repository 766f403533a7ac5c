// The acquisition's alarms: each recorded row judged by the alarm monitor, each alarm told to the
// display, kept with the run in the store, and the run stopped on it when the settings say so.
#include "host/meas_controller.h"

bool CMeasController::RaiseAlarms(int number)
{
    if (!m_alarms.Enabled())
        return true;
    const bool scan = m_data.MuxOn != 0 && m_data.MuxScan != 0;
    const std::vector<RaisedAlarm> raised = m_alarms.AddRow(m_steps, RecordedChannels(), m_data.MuxOn != 0, scan);
    if (raised.empty())
        return true;
    const bool stop = m_config.Alarms.StopOnAlarm != 0 && m_alarmStop.empty() && m_measuring;
    bool stored = true;
    for (const RaisedAlarm& alarm : raised) {
        if (m_storeRunOpen && stored) {
            const StoreAlarm kept { number + 1, m_recorder->StampMs(), alarm.Channel, alarm.Name,
                AlarmKindName(alarm.Kind), alarm.Text };
            stored = m_store->AppendAlarm(kept);
        }
        m_display.AlarmRaised(alarm.Text, stop);
    }
    if (stop) {
        // The first alarm of the row names the cause; the rows recorded so far stay, as after Stop.
        m_alarmStop = raised.front().Text;
        if (m_endAs == RunEnd::Running)
            m_endAs = RunEnd::Stopped;
        m_window.Post(MeasEndMsg {});
    }
    return stored;
}
