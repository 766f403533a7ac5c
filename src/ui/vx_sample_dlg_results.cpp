// View ▸ Open Results…: a run of a result file shown in the live view, without an instrument.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "ui/run_chooser_dlg.h"
#include "ui/statistics_table.h"
#include "ui/vx_sample_dlg.h"

namespace {

constexpr int kProgressDelayMs = 400; // a file read in less than this shows no progress window

} // namespace

void CVxSampleDlg::OnOpenResults()
{
    QString chosen;
    if (!m_dialogs.ChooseFile(this, false, UiText("Result files (*.csv *.txt *.xlsx);;All files (*)"), {},
            QString::fromStdString(m_controller->FilePath), chosen))
        return;
    (void)OpenResults(chosen.toStdString(), true); // a failure tells its reason
}

bool CVxSampleDlg::OpenResults(const std::string& path, bool chooseRun)
{
    if (m_controller->WorkerExists()) {
        m_prompt.ShowMessage(kNotDuringMeasurement);
        return false;
    }
    const QString file = QFileInfo(QString::fromStdString(path)).fileName();
    QProgressDialog progress(UiText("Reading %1...").arg(file), UiText("Cancel"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressDelayMs);
    const auto onProgress = [&](int64_t rows) {
        progress.setLabelText(UiText("Reading %1: %2 rows").arg(file).arg(static_cast<qlonglong>(rows)));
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
    if (!m_liveViewAction->isChecked())
        m_liveViewAction->setChecked(true);
    const ResultRun& run = shown.Runs[shown.Run];
    setWindowTitle(QStringLiteral("%1 - %2 - ").arg(QString::fromUtf8(kAppTitle), file)
        + UiText("run %1 of %2").arg(shown.Run + 1).arg(shown.Runs.size())
        + (run.Started.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(run.Started))));
    m_statistics->Show(m_liveView->Model().Statistics());
    m_statusBar->SetFigures(UiText("Result file"), UiText("Rows: %1").arg(static_cast<qlonglong>(shown.Rows)),
        QStringLiteral("-"), QStringLiteral("-"));
    if (!shown.Whole)
        m_prompt.ShowMessage(PartialViewText(shown));
    return true;
}

void CVxSampleDlg::ReturnToLiveRun()
{
    if (m_liveView->ShowingResults())
        setWindowTitle(QString::fromUtf8(kAppTitle));
}
