// The main window's opening, closing, keys and the operator's actions.
#include "ui/vx_sample_dlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <ctime>
#include <filesystem>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "host/comm_settings.h"
#include "host/model_change.h"
#include "host/startup_settings.h"
#include "host/store_feed.h"
#include "link/instrument_link.h"
#include "ui/alarm_banner.h"
#include "ui/list_ctrl_ex.h"
#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "ui/small_dialogs.h"
#include "ui/statistics_table.h"
#include "uilogic/field_exchange.h"
#include "uilogic/result_path.h"

namespace {

constexpr int kTeardownStopMs = 10000;
constexpr int kTeardownStopSliceMs = 50;
constexpr int64_t kTeardownDrainMs = 10000;
constexpr int kStatusTickMs = 1000; // the elapsed time on the status bar

} // namespace

CVxSampleDlg::CVxSampleDlg(CSettingData config, MeasSetData& data, CInstrumentLink& link, IUserPrompt& prompt,
    IDialogRunner& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_config(std::move(config))
    , m_data(data)
    , m_link(link)
    , m_prompt(prompt)
    , m_dialogs(dialogs)
    , m_notify(new CQtNotifyWindow(this))
    , m_timers(new CQtTimerService(this))
{
    m_session = std::make_unique<CCaptureSession>(m_config, m_data, m_link, m_prompt, *this, *m_timers, *m_notify);
    m_request.Program = std::string("VX6207App ") + kVersionString;
    // Both handlers run on the GUI thread: worker messages arrive queued, timers fire here.
    m_notify->SetHandler([this](const NotifyMessage& message) { m_session->HandleMessage(message); });
    m_timers->SetHandler([this](int id) { m_session->OnTimer(id); });
    BuildControls();
    m_serialLogic.SetTimesMeasured(
        [this](const std::string& lot, const std::string& serial) { return TimesMeasured(lot, serial); });
    m_statusClock.start();
    m_statusTick = new QTimer(this);
    m_statusTick->setInterval(kStatusTickMs);
    connect(m_statusTick, &QTimer::timeout, this, &CVxSampleDlg::ShowRunStatus, Qt::DirectConnection);
    const auto direct = Qt::DirectConnection; // all controls live on the GUI thread
    connect(static_cast<QPushButton*>(Control(1006)), &QPushButton::clicked, this, &CVxSampleDlg::OnStart, direct);
    connect(static_cast<QPushButton*>(Control(1007)), &QPushButton::clicked, this, &CVxSampleDlg::OnStop, direct);
    connect(static_cast<QPushButton*>(Control(1009)), &QPushButton::clicked, this, &CVxSampleDlg::OnCapture, direct);
    connect(static_cast<QPushButton*>(Control(1013)), &QPushButton::clicked, this, &CVxSampleDlg::OnBrowse, direct);
    // A radio button reads every control into the members.
    for (QButtonGroup* group : { m_methods, m_targets })
        connect(
            // A bad field is told and kept.
            group, &QButtonGroup::idClicked, this,
            [this] {
                (void)ReadControls();
                ShowSerialField(); // the method chosen may be key mode, or no longer
            },
            direct);
}

CVxSampleDlg::~CVxSampleDlg()
{
    Teardown();
    m_session.reset(); // before the notify window and the timers it reports to
}

void CVxSampleDlg::Open(const MainWindowOptions& options, IPortSource& ports)
{
    m_keepLinkSettings = options.KeepLinkSettings;
    m_ports = &ports;
    m_config.Load();
    // The first start leaves the defaults in the data folder (an installed copy's XDG folder), so
    // the operator finds the files to edit from the first run on. A failure tells itself.
    const bool firstStart = !std::filesystem::exists(m_config.IniPath());
    if (firstStart)
        (void)m_config.Save(m_prompt); // a failure tells itself
    if (options.ModelForRun != 0 && options.ModelForRun != m_config.ModelCode) {
        m_configuredModel = m_config.ModelCode;
        m_runModel = options.ModelForRun;
        m_config.ModelCode = options.ModelForRun;
    }
    if (!options.KeepLinkSettings)
        ApplyCommSettings(m_config, m_link, ports);
    const std::tm local = LocalTimeOf(std::time(nullptr));
    const std::string folder = m_config.FileDir.empty() ? m_config.DataFolder : m_config.FileDir;
    m_request.FilePath = DefaultResultPath(folder, m_config.FileExtension, local);
    m_request.Count = m_config.LogLimit;
    m_request.Destination = m_config.CsvEnable == 1 ? SaveTarget::Excel : SaveTarget::File;
    m_request.Method = static_cast<CaptureMethod>(std::clamp(m_config.LogType, 0, 2));
    m_request.IntervalSec = m_config.LogInterval / 10.0;
    ShowModel(m_config.ModelCode);
    m_liveView->SetExactPoints(static_cast<size_t>(m_config.TrendPoints));
    m_liveView->SetMarginPercent(m_config.MarginPercent);
    m_liveViewAction->setChecked(m_config.LiveView != 0);
    ShowLiveView(m_config.LiveView != 0);
    ApplyStartupSettings(options);
    if (firstStart && m_configuredModel < 0 && !std::filesystem::exists(m_config.AutosavePath()))
        (void)SaveStartupSettings(m_config, m_data, m_prompt); // a failure tells itself
    SetModelState(m_config.ModelCode);
    m_session->Controller().BuildStepList();
    ShowMembers();
    WatchServer();
    // The first thing an operator does is start: Space presses Start (Enter stays with Capture).
    if (Control(1006)->isEnabled())
        Control(1006)->setFocus();
}

void CVxSampleDlg::ApplyStartupSettings(const MainWindowOptions& options)
{
    const StartupSource source = LoadStartupSettings(m_config, options.Arguments, m_data, m_prompt);
    if (source != StartupSource::CommandLine)
        return;
    CMessDlg progress(this);
    (void)TransferStartupSettings(m_data, m_config.ModelCode, m_link, m_prompt, progress); // it tells the operator
}

void CVxSampleDlg::Teardown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    // Closing is refused while a worker exists; should one still run (the process is ending), its
    // last messages are served until it has ended, so it never reports to a window that is gone.
    QDeadlineTimer deadline(kTeardownStopMs);
    while (!m_session->Stop() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, kTeardownStopSliceMs);
    // The rows stored go to the line server before the window goes, as at the end of a capture
    // from the command line, for as long as the server answers; what it has not got waits in the
    // store for the next start or "db sync".
    (void)m_session->Controller().DrainServer(kTeardownDrainMs); // the status bar showed where it stood
    (void)ReadControls(); // what is valid is kept; closing goes on
    TakeMembers(m_config);
    m_config.GetCompRes = 1;
    const bool ownModel = RunsOwnModel();
    if (ownModel)
        m_config.ModelCode = m_configuredModel;
    if (m_config.Save(m_prompt))
        (void)m_config.SaveWindowKeys(m_prompt); // it shows its own message
    if (!ownModel)
        (void)SaveStartupSettings(m_config, m_data, m_prompt); // likewise
}

void CVxSampleDlg::TakeMembers(CSettingData& config) const
{
    config.FileDir = FolderOfPath(m_request.FilePath);
    config.FileExtension = ExtensionOfPath(m_request.FilePath);
    config.LogInterval = static_cast<int32_t>(m_request.IntervalSec * 10.0 + 1e-9);
    config.LogLimit = m_request.Count;
    config.CsvEnable = static_cast<int32_t>(m_request.Destination);
    config.LogType = static_cast<int32_t>(m_request.Method);
    if (!m_keepLinkSettings)
        TakeCommSettings(m_link, config);
}

bool CVxSampleDlg::RunsOwnModel() const
{
    // A run with a model of its own (the simulator's) leaves the configured model and its
    // conditions as they were; a model chosen by the operator meanwhile is kept.
    return m_configuredModel >= 0 && m_config.ModelCode == m_runModel;
}

void CVxSampleDlg::KeepSettings(bool conditions)
{
    // What a confirmed dialog changed is on disk at once, with the writes of a normal exit, so
    // that a crash later loses none of it. The main window's fields are kept as they stand.
    CSettingData kept = m_config;
    TakeMembers(kept);
    const bool ownModel = RunsOwnModel();
    if (ownModel)
        kept.ModelCode = m_configuredModel;
    if (!kept.Save(m_prompt))
        return; // it has shown its message
    if (conditions && !ownModel)
        (void)SaveStartupSettings(kept, m_data, m_prompt); // likewise
}

void CVxSampleDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept(); // never closes the window
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the default button, Capture, whichever control has the focus.
        if (Control(1009)->isEnabled())
            OnCapture();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool CVxSampleDlg::focusNextPrevChild(bool next)
{
    // While the Capture button serves an acquisition, Tab keeps the focus on it.
    if (m_session->Running() && m_request.Method == CaptureMethod::Key)
        return true;
    return QDialog::focusNextPrevChild(next);
}

void CVxSampleDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once shown, the window's frame is known: the whole of it is kept inside the screen.
    PlaceInsideScreen(*this);
}

void CVxSampleDlg::closeEvent(QCloseEvent* event)
{
    // While Start reads the conditions no worker exists yet, but the run is under way all the same.
    if (m_starting || m_session->Running()) {
        event->ignore();
        m_prompt.ShowMessage(kNotDuringMeasurement);
        return;
    }
    event->accept();
    done(QDialog::Accepted);
}

bool CVxSampleDlg::ReadControls()
{
    RunRequest& c = m_request;
    std::string message;
    double interval = c.IntervalSec;
    int32_t count = c.Count;
    int32_t channel = c.ChannelNo;
    QLineEdit* failed = nullptr;
    if (!ReadTraceFields())
        return false;
    if (!ExchangeDecimal(m_interval->text().toStdString(), interval, message))
        failed = m_interval;
    else if (!ExchangeInt(m_count->text().toStdString(), count, message))
        failed = m_count;
    else if (m_channel->isEnabled() && !ExchangeIntRange(m_channel->text().toStdString(), 1, 42, channel, message))
        failed = m_channel;
    if (failed != nullptr) {
        m_prompt.ShowMessage(message);
        failed->setFocus();
        failed->selectAll();
        return false;
    }
    c.IntervalSec = interval;
    c.Count = count;
    c.ChannelNo = channel;
    const std::string field = m_filePath->text().toStdString();
    c.FilePath = m_fieldShowsWorkbook ? TextPathFromField(field, c.FilePath) : field;
    c.Method = static_cast<CaptureMethod>(std::max(m_methods->checkedId(), 0));
    c.Destination = m_targets->checkedId() == 1 ? SaveTarget::Excel : SaveTarget::File;
    c.StorePath = StorePathOf(m_config);
    c.Operator = m_config.Operator;
    c.Lot = m_config.Lot;
    c.PartNo = m_config.PartNo;
    ShowResultPath();
    return true;
}

void CVxSampleDlg::ShowResultPath()
{
    // The field names the file the run writes: the workbook when results go to Excel.
    RunRequest& c = m_request;
    m_fieldShowsWorkbook = c.Destination == SaveTarget::Excel;
    c.WorkbookPath = WorkbookPathFor(c.FilePath);
    const std::string& shown = m_fieldShowsWorkbook ? c.WorkbookPath : c.FilePath;
    if (m_filePath->text().toStdString() != shown)
        m_filePath->setText(QString::fromStdString(shown));
    ResultFileChanged(QString::fromStdString(shown));
}

void CVxSampleDlg::ShowMembers()
{
    const RunRequest& c = m_request;
    m_interval->setText(QString::fromStdString(FormatC("%.1f", c.IntervalSec)));
    m_count->setText(QString::number(c.Count));
    m_channel->setText(QString::number(c.ChannelNo));
    if (QAbstractButton* method = m_methods->button(static_cast<int>(c.Method)))
        method->setChecked(true);
    if (QAbstractButton* target = m_targets->button(static_cast<int>(c.Destination)))
        target->setChecked(true);
    ShowResultPath();
    ShowTraceFields();
}

void CVxSampleDlg::OnStart()
{
    // The progress window of the conditions' read paints while Start runs: a second press then
    // must not start again.
    if (m_starting || m_session->Running() || !ReadControls())
        return;
    if (m_config.NewFilePerRun != 0) {
        RunRequest& c = m_request;
        const std::string fresh = PathForNewRun(c.FilePath, m_lastRunPath, LocalTimeOf(std::time(nullptr)),
            [](const std::string& path) { return FileExists(path) || FileExists(WorkbookPathFor(path)); });
        if (fresh != c.FilePath) {
            c.FilePath = fresh;
            ShowResultPath();
        }
    }
    m_serialLogic.NewRun();
    ReturnToLiveRun();
    m_liveView->Reset(m_data); // rows of this run arrive queued, after this
    m_alarmBanner->Clear(); // the alarms of the last run are in the store
    m_statusBar->SetAlarm({});
    m_statistics->Show(m_liveView->Model().Statistics(), m_liveView->Unit());
    const RunRequest& c = m_request;
    const int64_t asked = c.RecordLimit > 0 ? c.RecordLimit : c.Method == CaptureMethod::Interval ? c.Count : 0;
    m_runStatus.Start(m_statusClock.elapsed(), asked);
    m_statusTick->start();
    m_request = NormalisedRunRequest(m_request); // shown so below, whether the run starts or not
    {
        CMessDlg progress(this);
        m_starting = true;
        RunRequest request = m_request;
        request.SetupProgress = &progress;
        (void)m_session->Start(request); // it shows its messages and sets the window's state
        m_starting = false;
    }
    if (!m_session->Running()) {
        m_runStatus.Stopped(m_statusClock.elapsed());
        m_statusTick->stop();
    }
    ShowConnection(); // the instrument identified itself
    ShowRunStatus();
    ShowMembers(); // the corrected interval and count
    if (m_session->Running()) {
        m_lastRunPath = m_request.FilePath;
        TakeRunConditions();
        raise();
        activateWindow();
    }
    ApplyEnables();
}

void CVxSampleDlg::OnStop()
{
    if (m_session->Stop()) {
        SetIdle(true, false);
        return;
    }
    m_runStatus.Stopping(); // the worker ends at its next message
    ShowRunStatus();
}

void CVxSampleDlg::OnCapture()
{
    if (m_request.Method != CaptureMethod::Key || !m_session->Running())
        return;
    CaptureWithSerial();
}

void CVxSampleDlg::OnBrowse()
{
    QString chosen;
    if (m_dialogs.ChooseResultFile(this, m_filePath->text(), chosen)) {
        m_request.FilePath = chosen.toStdString();
        m_fieldShowsWorkbook = false; // the chosen name is the text file's
        m_filePath->setText(chosen);
        ShowResultPath();
    }
}

void CVxSampleDlg::OnModelSet()
{
    CModelSetDlg dialog(m_config.ModelCode, this);
    if (m_dialogs.Run(dialog) != QDialog::Accepted)
        return;
    if (!ChangeModel(dialog.ModelCode(), m_config, m_data, m_prompt))
        return;
    ShowModel(m_config.ModelCode);
    SetModelState(m_config.ModelCode);
    static_cast<QLabel*>(Control(1036))->setText(UiText("Serial No.:"));
    m_session->Controller().BuildStepList();
    KeepSettings(true); // another model brings its own conditions
}

void CVxSampleDlg::OnAbout()
{
    CAboutDlg dialog(this);
    (void)m_dialogs.Run(dialog); // it only informs
}
