// View ▸ Open Results…: a run of a result file shown in the live view, without an instrument.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <algorithm>
#include <limits>

#include "acquisition/reply_processing.h"
#include "ui/list_ctrl_ex.h"
#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "ui/run_chooser_dlg.h"
#include "ui/statistics_table.h"
#include "ui/vx_sample_dlg.h"
#include "uilogic/live_view_logic.h"
#include "uilogic/value_units.h"

namespace {

// A recorded comparator text ("Hi", "Lo", "IN") as the instrument sends it.
std::string ToReplyJudge(const std::string& recorded)
{
    if (recorded == "Hi")
        return "HI";
    if (recorded == "Lo")
        return "LO";
    return recorded;
}

} // namespace

void CVxSampleDlg::OnOpenResults()
{
    // Refused before the operator has looked for a file that could not be shown anyway.
    if (m_session->Running()) {
        m_prompt.ShowMessage(kNotDuringMeasurement);
        return;
    }
    QString chosen;
    if (!m_dialogs.ChooseFile(this, false, UiText("Result files (*.csv *.txt *.xlsx);;All files (*)"), {},
            QString::fromStdString(m_request.FilePath), chosen))
        return;
    (void)OpenResults(chosen.toStdString(), true); // a failure tells its reason
}

bool CVxSampleDlg::OpenResults(const std::string& path, bool chooseRun)
{
    if (m_session->Running()) {
        m_prompt.ShowMessage(kNotDuringMeasurement);
        return false;
    }
    const QString file = QFileInfo(QString::fromStdString(path)).fileName();
    QProgressDialog progress(UiText("Reading %1...").arg(file), UiText("Cancel"), 0, 0, this);
    progress.setObjectName(QStringLiteral("readingProgress"));
    progress.setWindowModality(Qt::WindowModal);
    // Shown by the reading itself: the dialog's own timer needs an event loop the reading does
    // not give it, and it never counts a value.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    QElapsedTimer reading;
    reading.start();
    const auto onProgress = [&](int64_t rows) {
        progress.setLabelText(UiText("Reading %1: %2 rows").arg(file).arg(static_cast<qlonglong>(rows)));
        if (!progress.isVisible() && reading.elapsed() >= m_progressDelayMs) {
            progress.show();
            progress.raise();
        }
        // The window repaints, moves and takes Cancel between the blocks of rows.
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ResultShown shown;
    bool opened = m_liveView->OpenResults(path, kNewestRun, shown, onProgress);
    QApplication::restoreOverrideCursor();
    if (!opened) {
        progress.close();
        m_prompt.ShowMessage(shown.Problem);
        return false;
    }
    // The newest run is shown first; another one is read again from the file.
    if (chooseRun && shown.Whole && shown.Runs.size() > 1) {
        progress.close();
        CRunChooserDlg chooser(file, shown.Runs, shown.Run, this);
        if (m_dialogs.Run(chooser) == QDialog::Accepted && chooser.Chosen() != shown.Run) {
            // Reading stops at the end of the run chosen: the file's runs are those found first.
            const std::vector<ResultRun> runs = shown.Runs;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            opened = m_liveView->OpenResults(path, chooser.Chosen(), shown, onProgress);
            QApplication::restoreOverrideCursor();
            if (!opened) {
                m_prompt.ShowMessage(shown.Problem);
                return false;
            }
            shown.Runs = runs;
        }
    }
    progress.close();
    m_shownFile = path;
    m_shownFileRun = shown.Run;
    m_shownUuid.clear();
    const ResultRun& run = shown.Runs[shown.Run];
    ShowOpenedRun(QStringLiteral("%1 - %2 - ").arg(QString::fromUtf8(kAppTitle), file)
            + UiText("run %1 of %2").arg(shown.Run + 1).arg(shown.Runs.size())
            + (run.Started.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(run.Started))),
        UiText("Result file"), shown);
    return true;
}

void CVxSampleDlg::ShowOpenedRun(const QString& title, const QString& source, const ResultShown& shown)
{
    if (!m_liveViewAction->isChecked())
        m_liveViewAction->setChecked(true);
    setWindowTitle(title);
    m_statistics->Show(m_liveView->Model().Statistics(), m_liveView->Unit());
    ShowLastScanOfShownRun();
    // The rows that hold readings: a gap row marks the lost link, it is no row of the run.
    m_statusBar->SetFigures(source, UiText("Rows: %1").arg(static_cast<qlonglong>(m_liveView->ShownReadingRows())),
        QStringLiteral("-"), QStringLiteral("-"));
    if (const std::string partial = PartialViewText(shown); !partial.empty())
        m_prompt.ShowMessage(partial);
}

void CVxSampleDlg::ReturnToLiveRun()
{
    if (!m_liveView->ShowingResults())
        return;
    setWindowTitle(QString::fromUtf8(kAppTitle));
    // The past run's figures go with it; the live run fills them from its first reading.
    ShowValueTitle(kValueBoxCaption);
    ShowValue(kNoValue);
    ShowComp(kNoJudge, CompColour::White);
    ShowTotal(kNoTotal, TotalColour::White);
    ShowCurrentChannel(kNoChannel);
    FillStepList(m_data.MuxOn != 0, m_liveView->LiveChannelNames());
}

void CVxSampleDlg::ShowLastScanOfShownRun()
{
    const ResultLayout& layout = m_liveView->ShownRun().Layout;
    const ResultRow* row = m_liveView->ShownLastRow();
    FillStepList(layout.MuxOn, m_liveView->ChannelNames());
    const int64_t readings = m_liveView->ShownReadingRows();
    ShowValueTitle(ValueBoxTitle(readings > 0 ? readings - 1 : -1));
    const int positions = layout.MuxScan ? std::clamp(layout.Steps, 1, static_cast<int>(kMaxSteps)) : 1;
    const int last = positions - 1;
    const auto at = static_cast<size_t>(last);
    const int lastChannel = layout.MuxOn ? m_liveView->ShownChannelAt(last) : 0;
    const std::string value = row != nullptr ? row->Steps.Values[at] : std::string(kNoValue);
    // The unit from the run's own record when it has one, else from the conditions at hand.
    const MeasSetData& conditions = m_liveView->Conditions() != nullptr ? *m_liveView->Conditions() : m_data;
    const int32_t model = conditions.ModelCode != 0 ? conditions.ModelCode : m_config.ModelCode;
    m_valueText = value;
    m_valueChannel = lastChannel;
    static_cast<QLabel*>(Control(1022))
        ->setText(QString::fromStdString(ValueWithUnit(value, ConditionOfChannel(conditions, lastChannel), model)));
    if (row == nullptr) {
        ShowComp(kNoJudge, CompColour::White);
        ShowTotal(kNoTotal, TotalColour::White);
        ShowCurrentChannel(kNoChannel);
        return;
    }
    // As the live run showed them: a scan's comparator box stays white, a single reading's is coloured.
    const SingleResult single = ProcessSingleResult(value + "," + ToReplyJudge(row->Steps.Comps[at]));
    ShowComp(layout.MuxScan ? row->Steps.Comps[at] : single.Judge, layout.MuxScan ? CompColour::White : single.Colour);
    const TotalJudgement total = layout.MuxScan ? ProcessTotalJudgement(row->Total) : TotalJudgement {};
    ShowTotal(total.Text, total.Colour);
    ShowCurrentChannel(layout.MuxOn ? m_liveView->ChannelNames()[static_cast<size_t>(std::max(lastChannel, 1) - 1)]
                                    : std::string(kNoChannel));
    if (!layout.MuxOn)
        return;
    for (int position = 0; position < positions; ++position) {
        const auto index = static_cast<size_t>(position);
        const int channel = m_liveView->ShownChannelAt(position);
        const ChannelResult shown = ProcessChannelResult(
            row->Steps.Values[index] + "," + row->Steps.Comps[index] + "," + row->Steps.Judges[index]);
        const int listRow = channel - 1;
        (void)m_stepList->SetCellText(listRow, 2, QString::fromStdString(shown.Value));
        (void)m_stepList->SetCellText(listRow, 3, QString::fromStdString(shown.Comp));
        (void)m_stepList->SetCellText(listRow, 4, QString::fromStdString(shown.Judge));
        (void)m_stepList->SetBackColour(listRow, 4, static_cast<uint8_t>(shown.JudgeCellColour));
    }
    m_stepList->viewport()->update();
}

void CVxSampleDlg::TakeRunConditions()
{
    // The record Start kept beside the result file holds what the instrument reported; without
    // one (its keeping is off) the window's own conditions stand.
    if (m_config.SaveSetup == 0)
        return;
    const std::string result = m_fieldShowsWorkbook ? m_request.WorkbookPath : m_request.FilePath;
    const std::string setup = SetupSnapshotOf(result, ResultRun {});
    MeasSetData read;
    if (!setup.empty() && LoadSetupSnapshot(setup, read))
        m_liveView->SetRunConditions(read);
}
