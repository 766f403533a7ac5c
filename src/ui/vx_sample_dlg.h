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
#include "settings/meas_set_data.h"
#include "settings/setting_data.h"
#include "ui/qt_host_adapters.h"
#include "ui/ui_common.h"
#include "uilogic/main_window_state.h"
#include "uilogic/run_status.h"

class CInstrumentLink;
class CListCtrlEx;
class CMainStatusBar;
class CMenuBarKeys;
class CStatisticsTable;
class QSplitter;
class QTimer;
class CLiveView;
class IPortSource;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;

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

    void ShowModel(int32_t code);
    void SetModelState(int32_t code);

    CStatisticsTable& Statistics() { return *m_statistics; }
    CMainStatusBar& StatusBar() { return *m_statusBar; }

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
    QButtonGroup* m_methods = nullptr;
    QButtonGroup* m_targets = nullptr;
    QMenuBar* m_menuBar = nullptr;
    CMenuBarKeys* m_menuKeys = nullptr;
    std::array<QAction*, kMenuCommandCount> m_menu {};
    CLiveView* m_liveView = nullptr;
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
    int m_progressDelayMs = kReadingProgressDelayMs;
};

inline constexpr const char* kChooseModelHint = "Choose the instrument's model in Model Set. to begin";
inline constexpr const char* kNotDuringMeasurement = "Not available during measurement";
