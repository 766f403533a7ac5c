// The measurement settings dialog's transfers: to and from the instrument with a progress window,
// to and from a settings file, and into a panel.
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <atomic>

#include "commands/communicate_meas_data.h"
#include "host/settings_diff.h"
#include "host/startup_settings.h"
#include "host/zero_adjust_run.h"
#include "settings/file_manager.h"
#include "settings/model_info.h"
#include "settings/setting_data.h"
#include "ui/meas_set_dlg.h"
#include "ui/mux_set_dlg.h"
#include "ui/normal_set_dlg.h"
#include "ui/panel_name_set_dlg.h"
#include "ui/small_dialogs.h"
#include "ui/ui_common.h"
#include "uilogic/meas_set_logic.h"

namespace {

constexpr int kRepaintMs = 50;
constexpr const char* kFileFilter = "*.vxf";
constexpr const char* kFileSuffix = "vxf";
constexpr const char* kPagesName = "settings";
constexpr const char* kInstrumentName = "instrument";

// "Failed to load settings." with the file and the cause below it. Appended in place: GCC 12 takes
// a chain of + on a temporary for an overflow of its inline buffer (a false -Warray-bounds).
std::string LoadProblem(const std::string& path, const std::string& cause)
{
    std::string text(kFailedToLoadSettings);
    text.append("\n").append(path).append(": ").append(cause);
    return text;
}

// Escape and the close box of a transfer's progress window ask for the transfer to stop; the
// window itself stays up until the transfer has ended.
class CStopRequests final : public QObject {
public:
    explicit CStopRequests(std::atomic<bool>& stop)
        : m_stop(stop)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool escape
            = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (!escape && event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        m_stop = true;
        event->ignore(); // a close box that is ignored leaves the window open
        return true;
    }

private:
    std::atomic<bool>& m_stop;
};

// The wait cursor and the progress window of one synchronous transfer; the window shows the
// lines done of the lines to do, and, for a transfer that can stop, its Stop, Escape or close box
// ask the transfer to stop.
// Closing it brings the dialog back to the top. `busy` is raised meanwhile: the dialog cannot end
// while the transfer runs below it.
class CTransferWindow {
public:
    CTransferWindow(QWidget* owner, bool& busy, const std::string& text, bool stoppable = true)
        : m_owner(owner)
        , m_busy(busy)
        , m_window(owner, stoppable)
        , m_text(UiText(text))
        , m_requests(m_stop)
    {
        m_busy = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // While the transfer repaints, the operator's input reaches this window only: the dialog's
        // buttons below it cannot start another transfer inside this one.
        m_window.setWindowModality(Qt::ApplicationModal);
        m_window.installEventFilter(&m_requests);
        QObject::connect(
            &m_window, &CMessDlg::StopRequested, &m_window, [this] { m_stop = true; }, Qt::DirectConnection);
        m_window.ShowProgress(text);
        m_clock.start();
    }
    ~CTransferWindow()
    {
        m_busy = false;
        m_window.removeEventFilter(&m_requests);
        m_window.CloseProgress();
        QApplication::restoreOverrideCursor();
        m_owner->raise();
        m_owner->activateWindow();
    }
    CTransferWindow(const CTransferWindow&) = delete;
    CTransferWindow& operator=(const CTransferWindow&) = delete;

    // Hands the transfer the window's progress and its stop requests.
    void Watch(CCommunicateMeasData& transfer)
    {
        transfer.SetProgress(Progress());
        transfer.SetStopFlag(&m_stop);
    }

private:
    CCommunicateMeasData::ProgressFn Progress()
    {
        return [this](size_t done, size_t total) {
            if (done != total && m_clock.elapsed() < kRepaintMs)
                return; // the window is repainted often enough to move, not for every line
            m_clock.restart();
            m_window.SetText(QStringLiteral("%1\n%2 / %3").arg(m_text).arg(done).arg(total));
            // Paints the window and takes the operator's Stop, Escape or close box.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        };
    }

    QWidget* m_owner;
    bool& m_busy;
    std::atomic<bool> m_stop { false };
    CMessDlg m_window;
    QString m_text;
    CStopRequests m_requests;
    QElapsedTimer m_clock;
};

} // namespace

bool CMeasSetDlg::CheckModel()
{
    CCommunicateMeasData transfer(m_prompt, m_link);
    return transfer.CheckModel(SettingsBlock(), m_model); // a failed connect told its own message
}

bool CMeasSetDlg::SendSettings(bool withApply)
{
    if (!CheckModel() || (withApply && !ApplyToApplication()))
        return false;
    const MeasSetData block = SettingsBlock();
    bool sent = false;
    bool stopped = false;
    {
        CTransferWindow window(this, m_transferring, TransferTextOf(m_model));
        CCommunicateMeasData transfer(m_prompt, m_link);
        window.Watch(transfer);
        sent = transfer.WriteAll(block);
        stopped = transfer.Stopped();
    }
    if (!sent)
        m_prompt.ShowMessage(stopped ? kSendStopped : kFailedToSendSettings);
    return sent;
}

void CMeasSetDlg::LoadFromInstrument()
{
    if (!CheckModel())
        return;
    MeasSetData block = SettingsBlock();
    bool read = false;
    std::string problem;
    bool stopped = false;
    {
        CTransferWindow window(this, m_transferring, CapturingTextOf(m_model));
        CCommunicateMeasData transfer(m_prompt, m_link);
        window.Watch(transfer);
        read = transfer.ReadAll(block);
        problem = transfer.Problem();
        stopped = transfer.Stopped();
    }
    if (!read) {
        // the pages keep what they had
        m_prompt.ShowMessage(stopped ? kLoadStopped : WithProblem(kFailedToLoadSettings, problem));
        return;
    }
    TakeRecord(block);
}

bool CMeasSetDlg::LoadZeroAdjustValues(CZeroAdjustRun& run)
{
    if (!CheckModel())
        return false;
    bool read = false;
    {
        const CTransferWindow window(this, m_transferring, CapturingTextOf(m_model), false);
        read = run.Finish(); // "Failed to load settings." is told there
    }
    if (read)
        TakeRecord(run.Values());
    return read;
}

void CMeasSetDlg::OnSaveToPanel()
{
    ReadRadio();
    if (!CollectPages())
        return;
    if (SaveToPanel(this, m_dialogs, m_link, m_prompt, m_model, m_muxSelected != 0,
            [this] { return SendSettings(true); })) // the panel keeps what the instrument holds: send first
        ShowDone(kPanelSaved);
}

void CMeasSetDlg::OnSaveToFile()
{
    // The record is checked before anything is written: a file that would never load again is
    // refused with the error that makes it so.
    ReadRadio();
    if (!CollectPages())
        return;
    CFileManager file(m_prompt);
    file.Data = SettingsBlock();
    if (!ValidateMeasSetData(file.Data)) {
        m_prompt.ShowMessage(kFailedToSetParameters);
        return;
    }
    QString path;
    // A name to keep or change: the model's, which the file is for.
    if (!m_dialogs.ChooseFile(this, true, QString::fromLatin1(kFileFilter), QString::fromLatin1(kFileSuffix),
            QString::fromStdString(ModelNameOfCode(m_model)) + QStringLiteral(".vxf"), path))
        return;
    if (!file.Save(path.toStdString()))
        m_prompt.ShowMessage(kFailedToSaveSettings);
}

void CMeasSetDlg::OnLoadFromFile()
{
    QString path;
    if (!m_dialogs.ChooseFile(
            this, false, QString::fromLatin1(kFileFilter), QString::fromLatin1(kFileSuffix), QString(), path))
        return;
    CFileManager file(m_prompt);
    if (!file.Load(path.toStdString(), m_model)) {
        // A file of another family stops at a key that only its model has: its model is the reason.
        const int32_t named = file.Data.ModelCode;
        if (named != 0 && named != m_model && !SameModelFamily(named, m_model))
            m_prompt.ShowMessage(kSettingFileModelDiffers);
        else
            m_prompt.ShowMessage(LoadProblem(path.toStdString(), file.Problem));
        return;
    }
    if (file.Data.ModelCode != m_model) {
        m_prompt.ShowMessage(kSettingFileModelDiffers);
        return;
    }
    // What a file cut short lacks would fill the pages with defaults, and a Send would then send them.
    if (!file.CheckWhole()) {
        m_prompt.ShowMessage(LoadProblem(path.toStdString(), file.Problem));
        return;
    }
    TakeRecord(file.Data);
}

void CMeasSetDlg::OnCompare()
{
    // The pages as they would be sent, a typed value included, against what the instrument holds.
    ReadRadio();
    if (!CollectPages() || !CheckModel())
        return;
    const MeasSetData pages = SettingsBlock();
    // What the instrument does not report (the tables of the terminals it does not use) is taken
    // from the pages, so that only what was read is compared.
    MeasSetData instrument = pages;
    bool read = false;
    std::string problem;
    bool stopped = false;
    {
        CTransferWindow window(this, m_transferring, CapturingTextOf(m_model));
        CCommunicateMeasData transfer(m_prompt, m_link);
        window.Watch(transfer);
        read = transfer.ReadAll(instrument);
        problem = transfer.Problem();
        stopped = transfer.Stopped();
    }
    if (!read) {
        m_prompt.ShowMessage(stopped ? kCompareStopped : WithProblem(kFailedToLoadSettings, problem));
        return;
    }
    std::string text = DifferenceText(CompareSettings(pages, instrument), kPagesName, kInstrumentName);
    if (const std::string notCompared = NotComparedText(instrument); !notCompared.empty())
        text += "\n" + notCompared + "\n";
    CTextDlg window(UiText(CompareButtonCaption(m_model)), QString::fromStdString(text), this);
    (void)m_dialogs.Run(window); // the window only shows the list; how it was closed does not matter
}
