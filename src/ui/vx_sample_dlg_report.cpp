// File ▸ "Save Report...": the run shown as one self-contained HTML file.
#include <QAction>
#include <QApplication>
#include <ctime>

#include "base/file_io.h"
#include "host/meas_controller.h"
#include "host/report_html.h"
#include "host/report_sources.h"
#include "host/setup_snapshot.h"
#include "store/result_store.h"
#include "ui/live_view.h"
#include "ui/small_dialogs.h"
#include "ui/vx_sample_dlg.h"

namespace {

constexpr const char* kNoRunToReport = "No run is shown: capture a run or open one first.";

} // namespace

void CVxSampleDlg::OnSaveReport()
{
    // The file of a run in progress is still being written.
    if (m_session->Running()) {
        m_prompt.ShowMessage(kNotDuringMeasurement);
        return;
    }
    // A past run shown is reported; otherwise the newest run of the last capture's file.
    const bool past = m_liveView->ShowingResults();
    const bool stored = past && !m_shownUuid.empty();
    const std::string file = past ? m_shownFile : m_request.FilePath;
    if (!stored && (file.empty() || !FileExists(file))) {
        m_prompt.ShowMessage(kNoRunToReport);
        return;
    }
    QString chosen;
    if (!m_dialogs.ChooseFile(this, true, UiText("HTML files (*.html)"), QStringLiteral("html"), {}, chosen))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReportData data;
    std::string problem;
    bool read = false;
    if (stored) {
        CResultStore store;
        read = store.Open(m_shownStore) ? ReportFromStoredRun(store, m_shownUuid, data, problem)
                                        : (problem = store.Problem(), false);
    } else {
        read = ReportFromFile(file, past ? m_shownFileRun : kNewestRun, data, problem);
    }
    data.Generator = std::string(kAppTitle) + " " + kVersionString;
    data.Generated = IsoLocalTime(std::time(nullptr));
    const bool saved = read && SaveReport(chosen.toStdString(), data, problem);
    QApplication::restoreOverrideCursor();
    if (!read)
        m_prompt.ShowMessage(problem);
    else if (!saved)
        m_prompt.ShowMessage(std::string(kFailedToSaveData) + "\n" + problem);
}
