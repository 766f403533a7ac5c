// View ▸ "History..." with a line server configured: the "Line" choice lists the runs the
// stations forwarded, and the run chosen there opens in the results view as the station's would.
// Needs the throw-away server of the store tests' fixture (label server); skipped without it.
#include <QComboBox>
#include <QTableView>

#include "store/line_server_support.h"
#include "stored_runs.h"
#include "temp_folder.h"
#include "ui/history_dlg.h"
#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "window_rig.h"

class TestHistoryLine : public QObject {
    Q_OBJECT

private slots:
    void aLineRunOpensInTheResultsView();
};

void TestHistoryLine::aLineRunOpensInTheResultsView()
{
    CLineDatabase database("vx_ui_history_line");
    if (!database.Available())
        QSKIP("no test server (VX_TEST_SERVER): run through ctest, which starts one");
    std::string cause;
    QVERIFY2(database.Create(cause), cause.c_str());
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    // The station's own store is empty: every run listed comes from the line.
    bool forwarded = false;
    options.Configure = [&](CSettingData& config) {
        config.StorePath = config.DataFolder + "/station.sqlite";
        config.StoreServer = database.Conninfo();
        CScopedTempFolder other("vx-other-station");
        CResultStore store;
        forwarded = WriteStoredRuns(other / "other.sqlite") && store.Open(other / "other.sqlite")
            && ForwardAll(store, database.Conninfo(), cause);
        CResultStore own;
        forwarded = forwarded && own.Open(config.StorePath);
    };
    CWindowRig rig(options);
    QVERIFY(rig.Started && rig.Saved);
    QVERIFY2(forwarded, cause.c_str());
    QStringList problems;
    rig.Runner.Answer = [&](QDialog& dialog) -> int {
        auto* history = qobject_cast<CHistoryDlg*>(&dialog);
        if (history == nullptr)
            return QDialog::Rejected;
        auto* source = history->findChild<QComboBox*>(ControlName(kHistorySource));
        if (source == nullptr || !source->isVisibleTo(history))
            problems << "no choice of the line";
        if (history->Model().rowCount() != 0)
            problems << "the station's store holds no run";
        if (!history->ShowLine(true) || history->Model().rowCount() != 2)
            problems << QStringLiteral("the line's runs: %1").arg(history->Model().rowCount());
        if (history->Model().index(1, 1).data().toString() != "LINE-3")
            problems << "the station of each run: " + history->Model().index(1, 1).data().toString();
        history->findChild<QLineEdit*>(ControlName(kHistoryStation))->setText("LINE-4");
        if (!history->ListRuns() || history->Model().rowCount() != 0)
            problems << "a station of none of the runs";
        history->findChild<QLineEdit*>(ControlName(kHistoryStation))->clear();
        (void)history->ListRuns();
        history->Table().selectRow(1); // the scan
        history->accept();
        return history->result();
    };
    rig.Window->HistoryAction()->trigger();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(rig.Runner.Runs, 1);
    CLiveView& view = rig.Window->LiveView();
    QVERIFY(view.ShowingResults());
    QCOMPARE(view.ShownReadingRows(), int64_t { 3 });
    QCOMPARE(view.Model().ChannelNames(), (std::vector<std::string> { "CH1", "CH2", "CH3" }));
    QVERIFY(rig.Window->windowTitle().contains(QStringLiteral("vx_ui_history_line")));
    // The status bar names the server as the forwarder's record has it: nothing of this station waits.
    QTRY_COMPARE_WITH_TIMEOUT(rig.Window->StatusBar().ServerText(), QStringLiteral("Server: in sync"), 10000);
}

QTEST_MAIN(TestHistoryLine)
#include "test_history_line.moc"
