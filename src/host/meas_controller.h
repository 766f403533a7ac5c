#pragma once

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "acquisition/meas_thread.h"
#include "acquisition/meas_workers.h"
#include "acquisition/step_arrays.h"
#include "base/user_prompt.h"
#include "host/alarm_monitor.h"
#include "host/host_interfaces.h"
#include "host/run_request.h"
#include "host/setup_snapshot.h"
#include "recording/save_result.h"
#include "settings/meas_set_data.h"
#include "settings/setting_data.h"
#include "store/forward_thread.h"
#include "store/result_store.h"

class CInstrumentLink;
class IProgressWindow;

// Outcome of Start.
enum class StartResult {
    Started,
    Failed,
    RecorderFailed,
    SetupFailed,
    Refused, // the request cannot be run (RunRequestRefusal); nothing was sent
};

// Outcome of the connection check.
enum class ConnectCheck {
    Connected,
    NoInstrument, // no interface, or no instrument of the family
    NoResponse,
    WrongModel, // another model than the configured one, or a communication error
};

// The main window's acquisition logic without a window: the connection check, Start and Stop,
// the MUX preparation, the handlers of the worker's messages, the per-step arrays and display
// state, capture counting and recording. The Qt main window and the command line both drive it
// through one capture session (host/capture_session.h); every call comes from one thread, the one
// that handles the worker's messages.
class CMeasController {
public:
    CMeasController(CSettingData& config, MeasSetData& data, CInstrumentLink& link, IUserPrompt& prompt,
        IDisplaySink& display, ITimerService& timers, INotifyWindow& window);
    ~CMeasController();
    CMeasController(const CMeasController&) = delete;
    CMeasController& operator=(const CMeasController&) = delete;

    [[nodiscard]] ConnectCheck CheckConnection();
    // Starts an acquisition of the request, corrected as NormalisedRunRequest does; on failure
    // everything is stopped again and the operator told.
    StartResult Start(const RunRequest& request);
    // Ends the acquisition; false while the worker cannot end yet (it is retried by WM_MEAS_END).
    // The run is kept in the store as ended `how` (the first stop asked for counts): Stopped by
    // the operator, Completed when the operator says the work is done.
    [[nodiscard]] bool Stop(RunEnd how = RunEnd::Stopped);
    // The Capture button or the Enter key; the part's serial number tags the row it records (a
    // scan's row, once the scan is done).
    void Capture(const std::string& serial = {});
    // How many times the part was measured before in the run's lot, as the store says (0 without
    // a store or a serial; -1 when the store cannot be read).
    [[nodiscard]] int TimesMeasured(const std::string& serial);
    void HandleMessage(const NotifyMessage& message);
    void OnTimer(int id);
    // (Re)builds the channel list: 42 rows named from the active pin table with the MUX in use.
    void BuildStepList();

    bool WorkerExists() const { return m_worker != nullptr; }
    // The MUX channel (1..42) whose reading a recorded row holds at a position; 0 when the row
    // holds the front terminals' reading or no acquisition runs.
    [[nodiscard]] int ChannelAtPosition(int position) const;
    bool Measuring() const { return m_measuring; }
    int CaptureCount() const { return m_captureCount; }
    // A capture has been taken and the worker is not yet re-armed (timer 2 pending).
    bool CaptureHeld() const { return m_captureHold; }
    const std::string& StatusText() const { return m_statusText; }
    // Rows recorded by the last acquisition, and whether it ended with an error message (capture,
    // recording or workbook failure).
    int RowsRecorded() const { return m_rowsRecorded; }
    bool EndedWithError() const { return m_endedWithError; }
    // The alarm that stopped the last run ([ALARM] StopOnAlarm); empty when none did.
    const std::string& AlarmStop() const { return m_alarmStop; }
    // Readings or scans of the last acquisition not recorded because a line came that nobody asked for.
    int Discarded() const { return m_discarded; }

    // The request of the last Start, as it was run (corrected; without its progress window).
    const RunRequest& Request() const { return m_request; }
    // Readings put on display since Start that a capture press may take: a value in the value box,
    // or a channel's row of a scan.
    int ReadingsShown() const { return m_readingsShown; }
    // Scans that have ended since Start, recorded or discarded.
    int ScansEnded() const { return m_scansEnded; }

    // Where the rows of the last run are, once it has stopped: the file, or a workbook's journal.
    std::string KeptIn;

    // The line server ([STORE] Server=): the forwarder started with the first store it is given
    // runs beside the captures until the controller goes. Its status for the status bar (Off
    // without a server); sending what waits for at most `ms` before the program ends (true when
    // in sync), which stops it.
    [[nodiscard]] ForwardStatus ServerStatus() const;
    bool DrainServer(int64_t ms);

private:
    [[nodiscard]] StartResult StartWorker();
    // The worker's configuration from the operator's choices and the settings.
    [[nodiscard]] CMeasThreadConfig WorkerConfig() const;
    void CreateEvents();
    // Reads the enabled channels and the scan settings into config; false when the MUX cannot be used.
    [[nodiscard]] bool PrepareMux(CMeasThreadConfig& config);
    // The instrument's MUX queries of PrepareMux, asked until their replies are confirmed as their
    // own (at most twice); false when they are not, or a reply is missing.
    [[nodiscard]] bool ReadMuxState(bool& frontCable, std::vector<uint32_t>& channels, bool& failStop);
    // The front/scan queries of the connection check, confirmed likewise.
    [[nodiscard]] bool ReadMuxMode(bool& front, bool& scanOff, bool& scanAuto);
    // Whether the replies read since the link's Unasked count was `before` were all their own.
    [[nodiscard]] bool RepliesWereOwn(uint32_t before);
    [[nodiscard]] bool OpenRecorder();
    // The result file of the run: the text file, or the workbook.
    [[nodiscard]] std::string ResultPath() const;
    // Keeps the instrument's conditions and the run's description beside the result file; false
    // (the operator told) when they cannot be read or written. Closes the link.
    [[nodiscard]] bool SaveSetup(const MeasSetData& before);
    void RecordCurrent(int number);
    // The alarms a recorded row raises: told, stored with the run, and the run stopped when the
    // settings say so; false when the store refuses one.
    [[nodiscard]] bool RaiseAlarms(int number);
    // A row was refused: the acquisition stops and the operator is told why, once.
    void ReportRefusedRow();
    // The store of the request opened (none asked for: true); false, told, when it cannot be.
    [[nodiscard]] bool OpenStore();
    // The run described to the store, with the conditions read at Start; false, told, when the
    // store refuses it.
    [[nodiscard]] bool BeginStoreRun();
    // A row or gap row the recorder has just taken goes into the store too; false when the
    // store refuses it (the acquisition then stops as for a refused row).
    [[nodiscard]] bool StoreRecorded(int number);
    [[nodiscard]] bool StoreGap();
    void ReportRefusedStoreRow();
    // The run's end in the store, once the recorder has finished; the store is closed.
    void EndStoreRun(bool finished);
    [[nodiscard]] bool StopRun();
    // The MUX channel of each position a row records (0: the front terminals).
    [[nodiscard]] std::vector<int32_t> RecordedChannels() const;
    // Tells the operator of a failure, kept as the run's cause in the store.
    void TellFailure(const std::string& text);
    void ShowSingleResult(const std::string& reply, bool record, int number);
    void ShowStepResult(const MeasStepResultMsg& message);
    void ShowTotalJudgement(const std::string& reply);
    void ClearDisplay(int64_t number);
    void CloseLink();
    void CloseEvents();
    const MuxPinSet& PinOf(int channel) const;

    void OnResult(const MeasResultMsg& message);
    void OnScanDone(const MeasScanDoneMsg& message);
    void OnEnd();
    void OnInterval();
    void OnError(const MeasErrorMsg& message);
    void OnReconnecting(const MeasReconnectingMsg& message);
    void OnGap(const MeasGapMsg& message);
    void OnWaiting(const MeasWaitingMsg& message);
    // The run ends while the link is gone: the outage is recorded as a gap all the same.
    void RecordOpenOutage();
    // The enabled channels of the running worker (empty without one).
    [[nodiscard]] const std::vector<uint32_t>& WorkerChannels() const;
    [[nodiscard]] bool MayRecord() const;
    // How long a measurement request may go unanswered: a scan of these channels, or one reading.
    [[nodiscard]] int32_t ReplyTimeoutMs(const std::vector<uint32_t>& channels) const;

    CSettingData& m_config;
    MeasSetData& m_data;
    CInstrumentLink& m_link;
    IUserPrompt& m_prompt;
    IDisplaySink& m_display;
    ITimerService& m_timers;
    INotifyWindow& m_window;

    std::unique_ptr<CMeasEvents> m_events;
    std::unique_ptr<CMeasThread> m_worker;
    std::unique_ptr<CSaveResult> m_recorder;
    bool m_measuring = false;
    bool m_useLimit = false;
    int32_t m_captureCount = 0;
    bool m_captureHold = false;
    bool m_endedWithError = false;
    bool m_saveFailureTold = false; // a refused row was told: Stop does not tell it again
    int m_rowsRecorded = 0;
    int m_discarded = 0;
    std::time_t m_outageSince = 0; // the link is gone since then (0: it is not)
    std::chrono::steady_clock::time_point m_outageStart;
    std::string m_serial;
    std::string m_idn;
    std::string m_model;
    std::string m_statusText;
    std::string m_startProblem; // why the start's exchanges failed, when they did
    std::string m_channelJudgeText = "---";
    std::string m_temperatureText;
    std::string m_totalText = "----";
    StepArrays m_steps;
    RunRequest m_request;
    int m_readingsShown = 0;
    int m_scansEnded = 0;
    // The station's store of the run (none: not asked for), whether the run is begun in it, the
    // conditions read at Start for it, and how the run is to end there.
    std::unique_ptr<CResultStore> m_store;
    bool m_storeRunOpen = false;
    std::unique_ptr<CForwardThread> m_forwarder;
    std::string m_forwarderRefused; // the connection string last refused (told once)
    void StartForwarder();
    SnapshotTaken m_snapshot;
    bool m_snapshotTaken = false;
    std::string m_partSerial; // the serial of the capture press being recorded
    RunEnd m_endAs = RunEnd::Running;
    std::string m_failCause;
    CAlarmMonitor m_alarms;
    std::string m_alarmStop;
};

inline constexpr const char* kFailedToStart = "Failed to start measurement.";
inline constexpr const char* kFailedToCapture = "Failed to capture measurement results.";
inline constexpr const char* kAnotherInstrument = "Another instrument is connected.";
inline constexpr const char* kUnaskedLines
    = "The instrument's replies could not be told apart: lines came that were not asked for.";

// The status text while a lost link is tried again: "Reconnecting… (attempt n, since hh:mm:ss)".
[[nodiscard]] std::string ReconnectingText(int attempt, std::time_t since);

// Why an acquisition failed, as the second line of kFailedToCapture.
[[nodiscard]] std::string MeasFaultText(MeasFault fault, int64_t waitMs);
inline constexpr const char* kFailedToSaveData = "Failed to save data.";
