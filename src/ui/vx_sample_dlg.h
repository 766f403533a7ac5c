#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/capture_session.h"
#include "host/host_interfaces.h"
#include "host/result_view.h"
#include "settings/meas_set_data.h"
#include "settings/setting_data.h"
#include "ui/qt_host_adapters.h"
#include "ui/ui_common.h"
#include "uilogic/main_window_state.h"
#include "uilogic/run_status.h"
#include "uilogic/serial_entry.h"
#include "uilogic/server_status.h"

class CInstrumentLink;
class IHistorySource;
class CResultStore;
class CListCtrlEx;
class CMainStatusBar;
class CMenuBarKeys;
class CStatisticsTable;
class QSplitter;
class QTimer;
class CLiveView;
class CAlarmBanner;
class IPortSource;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;

// Who measures which part: the main window's fields beside the capture's controls.
enum TraceControl : int {
    kOperatorLabel = 1180,
    kOperatorEdit = 1181,
    kLotLabel = 1182,
    kLotEdit = 1183,
    kPartNoLabel = 1184,
    kPartNoEdit = 1185,
    kSerialLabel = 1186,
    kSerialEdit = 1187, // "Serial No. of the part", shown in key mode
};

inline constexpr int kReadingProgressDelayMs = 400; // a file read faster shows no progress window

// What the main window is opened with besides the link, the configuration and the conditions.
struct MainWindowOptions {
    std::vector<std::string> Arguments; // the settings file named on the command line, if any
    // The link was set up for this run only (the simulator): the configured communication
    // settings are neither handed to it nor taken back from it.
    bool KeepLinkSettings = false;
    // The model of this run when it is not the configured one (the simulated model); the
    // configured model is kept at exit. 0: the configured model.
    int32_t ModelForRun = 0;
};

// "VX6207App": the model and serial number, the latest value and judgements, the channel list,
// the capture method and the result file, Start, Capture and Stop. The acquisition itself is the
// host controller's; this window shows what it reports and forwards the operator's actions.
// Everything here runs on the GUI thread; worker messages reach it through the notify window.
class CVxSampleDlg final : public QDialog, public IDisplaySink {
    Q_OBJECT

public:
    CVxSampleDlg(CSettingData config, MeasSetData& data, CInstrumentLink& link, IUserPrompt& prompt,
        IDialogRunner& dialogs, QWidget* parent = nullptr);
    ~CVxSampleDlg() override;

    // The opening: configuration, result path, ports, start-up settings, channel list. The port
    // source stays in use (the communication dialog lists ports again) for the window's life.
    void Open(const MainWindowOptions& options, IPortSource& ports);

    // Opens the measurement settings dialog with the configured model; true on OK. Until one is
    // set, "Measurement Set." stays disabled.
    using MeasSetOpener = std::function<bool(QWidget* parent, int32_t model)>;
    void SetMeasSetOpener(MeasSetOpener opener);
    // Shows the newest run of a result file in the live view (with chooseRun, a file of several
    // runs then offers the others); false, with the reason shown, when nothing can be shown.
    // Start returns to the live run.
    bool OpenResults(const std::string& path, bool chooseRun);
    QAction* OpenResultsAction() const { return m_openResultsAction; }
    // View ▸ "History...": the station's runs from its results store, or the line's from its
    // server; a run chosen there is shown as a result file's run is. ShowStoredRun shows one by its
    // id in the store or the source; false, told, when it cannot.
    QAction* HistoryAction() const { return m_historyAction; }
    // File ▸ "Save Report...": the run shown (a file's, a stored one, else the last capture's file)
    // as one HTML file.
    QAction* SaveReportAction() const { return m_saveReportAction; }
    bool ShowStoredRun(CResultStore& store, int64_t runId);
    bool ShowStoredRun(IHistorySource& source, int64_t runId);
    // The station's results store as [STORE] names it.
    [[nodiscard]] std::string StorePath() const;
    // The line server's connection string as [STORE] Server= gives it (empty: none).
    [[nodiscard]] std::string ServerConninfo() const;
    // The status bar's field for the line server, read from `source` now and then every
    // kServerPollMs (Open reads the store's record when a server is configured; tests give a fake).
    // An empty source hides the field.
    void SetServerStatusSource(std::function<ForwardStatus()> source);
    void ShowServerStatus();
    // How long a file is read before its progress window shows (tests show it at once).
    void SetProgressDelay(int ms) { m_progressDelayMs = ms; }
    // The end: stops, keeps the configuration, the window's keys and the conditions.
    void Teardown();

    CMeasController& Controller() { return m_session->Controller(); }
    // The run the controls ask for (the corrected values once a start has corrected them).
    const RunRequest& Request() const { return m_request; }
    CSettingData& Config() { return m_config; }
    MainWindowState State() const { return m_state; }
    CListCtrlEx& StepList() { return *m_stepList; }
    CQtNotifyWindow& NotifyWindow() { return *m_notify; }
    QAction* MenuAction(int command) const { return m_menu[static_cast<size_t>(command)]; }
    int RowsShown() const { return m_rowsRecorded; }
    // A control by its number (tests and the enable rules).
    QWidget* Control(int id) const;
    CLiveView& LiveView() { return *m_liveView; }
    QAction* LiveViewAction() const { return m_liveViewAction; }

    // IDisplaySink
    void ShowValueTitle(const std::string& title) override;
    void ShowValue(const std::string& value) override;
    void ShowComp(const std::string& judge, CompColour colour) override;
    void ShowTotal(const std::string& judge, TotalColour colour) override;
    void ShowCurrentChannel(const std::string& name) override;
    void ShowSerial(const std::string& serial) override;
    void BuildStepList(bool muxOn, const StepTexts& names) override;
    void SetStepRow(int row, const std::string& value, const std::string& comp, const std::string& judge,
        StepCellColour judgeColour) override;
    void ScrollToStepRow(int row) override;
    void SetIdle(bool idle, bool lock) override;
    void EnableCapture(bool enabled) override;
    void RowRecorded(int number, const StepArrays& steps, int stepCount, const std::string& total,
        const std::string& temperature) override;
    void ShowReconnecting(const std::string& text) override;
    void ShowWaiting(const std::string& text) override;
    void GapRecorded(double seconds) override;
    void AlarmRaised(const std::string& text, bool stops) override;

    void ShowModel(int32_t code);
    void SetModelState(int32_t code);

    CStatisticsTable& Statistics() { return *m_statistics; }
    CMainStatusBar& StatusBar() { return *m_statusBar; }
    CAlarmBanner& AlarmBanner() { return *m_alarmBanner; }

    // Escape never closes the window.
    void reject() override { }

signals:
    // The file the next or running acquisition writes (the workbook for Excel).
    void ResultFileChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Layout (vx_sample_dlg_layout.cpp).
    void BuildControls();
    QWidget* BuildControlColumn();
    QWidget* BuildResultsGroup();
    QWidget* BuildMethodGroup();
    QWidget* BuildSaveGroup();
    QWidget* BuildTraceFields();
    QWidget* BuildSerialField();
    void BuildMenu();
    void BuildLiveView();
    void ShowLiveView(bool shown);
    QLabel* AddLabel(int id, const char* caption, QWidget* parent);
    QPushButton* AddButton(int id, const char* caption, QWidget* parent);
    QRadioButton* AddRadio(int id, const char* caption, QWidget* parent);
    QLineEdit* AddEdit(int id, QWidget* parent);

    // Actions (vx_sample_dlg.cpp).
    void OnStart();
    void OnStop();
    void OnCapture();
    void OnBrowse();
    void OnModelSet();
    void OnCaptureSet();
    void OnCommunicationSet();
    void OnMeasurementSet();
    void OnSelfCheck();
    void OnAbout();
    void OnOpenResults();
    void OnHistory();
    // The status bar's server field follows the configured server (vx_sample_dlg_server.cpp).
    void WatchServer();
    void OnSaveReport();
    // The serial field's text captures the part (key mode): refused, asked about or captured.
    void CaptureWithSerial();
    // The serial field is there in key mode only, and takes the focus that Capture had.
    void ShowSerialField();
    [[nodiscard]] bool SerialFieldInUse() const;
    // Operator, lot and part number into the configuration; false, told, for a text refused.
    [[nodiscard]] bool ReadTraceFields();
    void ShowTraceFields();
    // How many times the run's store holds a serial as measured in the run's lot (0 without one).
    [[nodiscard]] int TimesMeasured(const std::string& lot, const std::string& serial);
    // The window title, figures and value boxes of a run read from a file or the store; `source`
    // names where it came from on the status bar.
    void ShowOpenedRun(const QString& title, const QString& source, const ResultShown& shown);
    void ReturnToLiveRun();
    // The value box, the judgements and the channel list of the run shown from its file.
    void ShowLastScanOfShownRun();
    // The channel list's rows without touching the live view (BuildStepList does both).
    void FillStepList(bool muxOn, const StepTexts& names);
    // After Start: the conditions it read are the live run's limit lines.
    void TakeRunConditions();
    void TakeLinkPort();
    [[nodiscard]] bool ReadControls();
    void ShowMembers();
    void ShowResultPath();
    void ShowConnection();
    void ShowRunStatus();
    void ShowValueInUnit();
    void ApplyEnables();
    void ApplyStartupSettings(const MainWindowOptions& options);
    // The main window's members (result file, method, interval, count, destination) and the
    // link's settings into a configuration to be written.
    void TakeMembers(CSettingData& config) const;
    [[nodiscard]] bool RunsOwnModel() const;
    // Writes the configuration, and with `conditions` the measurement conditions, at once.
    void KeepSettings(bool conditions);

    CSettingData m_config;
    MeasSetData& m_data;
    CInstrumentLink& m_link;
    IUserPrompt& m_prompt;
    IDialogRunner& m_dialogs;
    IPortSource* m_ports = nullptr;
    MeasSetOpener m_measSetOpener;
    CQtNotifyWindow* m_notify;
    CQtTimerService* m_timers;
    std::unique_ptr<CCaptureSession> m_session;
    RunRequest m_request; // the controls' values
    MainWindowState m_state = MainWindowState::NoModel;
    bool m_keepLinkSettings = false;
    int32_t m_configuredModel = -1; // set when the run uses another model than the configured one
    int32_t m_runModel = 0;
    bool m_tornDown = false;
    bool m_starting = false; // Start runs (the conditions are read under a progress window)
    int m_rowsRecorded = 0;
    bool m_fieldShowsWorkbook = false; // the path field holds the workbook's name, not the text file's

    std::map<int, QWidget*> m_controls;
    CListCtrlEx* m_stepList = nullptr;
    QLineEdit* m_interval = nullptr;
    QLineEdit* m_count = nullptr;
    QLineEdit* m_channel = nullptr;
    QLineEdit* m_filePath = nullptr;
    QLineEdit* m_operator = nullptr;
    QLineEdit* m_lot = nullptr;
    QLineEdit* m_partNo = nullptr;
    QLineEdit* m_serial = nullptr;
    QWidget* m_serialRow = nullptr;
    CSerialEntryLogic m_serialLogic;
    QButtonGroup* m_methods = nullptr;
    QButtonGroup* m_targets = nullptr;
    QMenuBar* m_menuBar = nullptr;
    CMenuBarKeys* m_menuKeys = nullptr;
    std::array<QAction*, kMenuCommandCount> m_menu {};
    CLiveView* m_liveView = nullptr;
    CAlarmBanner* m_alarmBanner = nullptr; // above the live view
    QSplitter* m_splitter = nullptr; // the controls | the live view and the statistics
    QSplitter* m_viewSide = nullptr;
    CStatisticsTable* m_statistics = nullptr;
    CMainStatusBar* m_statusBar = nullptr;
    CRunStatus m_runStatus;
    QElapsedTimer m_statusClock; // the status bar's times
    QTimer* m_statusTick = nullptr; // the elapsed time while measuring
    std::string m_serialShown;
    std::string m_lastRunPath; // the text result path of the last Start, for "New file at each Start"
    std::string m_valueText; // the value box's reading as the instrument wrote it
    int m_valueChannel = 0; // whose condition gives the value box its unit (0: the front's)
    QAction* m_liveViewAction = nullptr;
    QAction* m_openResultsAction = nullptr;
    QAction* m_historyAction = nullptr;
    std::function<ForwardStatus()> m_serverStatus; // empty: no server configured
    std::unique_ptr<CServerStatusReader> m_serverReader;
    QTimer* m_serverTick = nullptr;
    QAction* m_saveReportAction = nullptr;
    // The run shown from a file (its index) or from the store (its UUID), for its report.
    std::string m_shownFile;
    size_t m_shownFileRun = 0;
    std::string m_shownStore;
    std::string m_shownUuid;
    int m_progressDelayMs = kReadingProgressDelayMs;
};

inline constexpr const char* kChooseModelHint = "Choose the instrument's model in Model Set. to begin";
inline constexpr const char* kNotDuringMeasurement = "Not available during measurement";
