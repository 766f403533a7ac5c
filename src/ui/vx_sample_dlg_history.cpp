// View ▸ "History...": the station's runs from its results store, and one of them shown.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <memory>

#include "host/report_sources.h"
#include "recording/save_result.h"
#include "store/result_store.h"
#include "ui/history_dlg.h"
#include "ui/live_view.h"
#include "ui/vx_sample_dlg.h"
#include "uilogic/history_line.h"

namespace {

constexpr const char* kNothingStored = "No results are stored yet.";
constexpr const char* kLineUnreachable = "The line's server cannot be reached.";

// The conditions a run kept in the store (the text of its setup snapshot); false when it kept none
// or they cannot be read.
bool ConditionsFromText(const std::string& text, MeasSetData& data)
{
    if (text.empty())
        return false;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vx-history-XXXXXX.vxf"));
    if (!file.open() || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.flush())
        return false;
    file.close();
    return LoadSetupSnapshot(file.fileName().toStdString(), data);
}

} // namespace

void CVxSampleDlg::OnHistory()
{
    if (m_session->Running()) {
        m_prompt.ShowMessage(kNotDuringMeasurement);
        return;
    }
    const std::string path = StorePath();
    std::error_code error;
    // Looking back never makes a store: the first capture does.
    if (!std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())), error)) {
        m_prompt.ShowMessage(std::string(kNothingStored) + "\n" + path);
        return;
    }
    CResultStore store;
    if (!store.Open(path)) {
        m_prompt.ShowMessage(std::string(kFailedToOpenFile) + "\n" + store.Problem());
        return;
    }
    CHistoryQueries station(store);
    HistorySources sources { station, {} };
    std::unique_ptr<CLineHistory> line;
    if (const std::string conninfo = ServerConninfo(); !conninfo.empty()) {
        sources.Line = [&line, conninfo](std::string& problem) -> IHistorySource* {
            line = std::make_unique<CLineHistory>();
            if (line->Open(conninfo))
                return line.get();
            problem = std::string(kLineUnreachable) + "\n" + line->Problem();
            return nullptr;
        };
    }
    CHistoryDlg dialog(std::move(sources), m_prompt, this);
    if (m_dialogs.Run(dialog) != QDialog::Accepted)
        return;
    // A failure tells its reason. A run of the station's own store is shown through the store, so
    // that its report can be read from it.
    IHistorySource& chosen = dialog.ChosenSource();
    if (&chosen == &station)
        (void)ShowStoredRun(store, dialog.ChosenRun());
    else
        (void)ShowStoredRun(chosen, dialog.ChosenRun());
}

bool CVxSampleDlg::ShowStoredRun(CResultStore& store, int64_t runId)
{
    CHistoryQueries queries(store);
    if (!ShowStoredRun(queries, runId))
        return false;
    m_shownStore = store.Path();
    if (!StoredRunUuid(store, runId, m_shownUuid))
        m_shownUuid.clear(); // its report then says there is no run shown
    return true;
}

bool CVxSampleDlg::ShowStoredRun(IHistorySource& queries, int64_t runId)
{
    if (m_session->Running()) {
        m_prompt.ShowMessage(kNotDuringMeasurement);
        return false;
    }
    std::string setup;
    ResultShown shown;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = m_liveView->OpenStoredRun(
        queries.Name(),
        [&](CLiveViewModel& model, ResultShown& read, const ResultRunObserver& observer) {
            return queries.ReadRun(runId, model, read, observer, setup);
        },
        shown,
        [](int64_t) {
            QApplication::processEvents(); // the window repaints between the blocks of rows
            return true;
        });
    QApplication::restoreOverrideCursor();
    if (!opened) {
        m_prompt.ShowMessage(queries.Problem());
        return false;
    }
    // The report reads a stored run from the station's store: the store overload names it.
    m_shownFile.clear();
    m_shownStore.clear();
    m_shownUuid.clear();
    MeasSetData conditions;
    m_liveView->SetShownConditions(ConditionsFromText(setup, conditions) ? &conditions : nullptr);
    const ResultRun& run = shown.Runs[shown.Run];
    ShowOpenedRun(QStringLiteral("%1 - %2 - %3 (%4)")
                      .arg(QString::fromUtf8(kAppTitle), UiText(kHistoryTitle), QString::fromStdString(queries.Name()),
                          QString::fromStdString(run.Started)),
        UiText(kHistoryTitle), shown);
    return true;
}
