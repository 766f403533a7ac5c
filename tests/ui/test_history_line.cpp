// The window with a line server configured: View ▸ "History..."'s "Line" choice lists the runs
// the stations forwarded, and the run chosen there opens in the results view as the station's
// would; closing the window sends what still waits. Needs the throw-away server of the store
// tests' fixture (label server); skipped without it.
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
    void closingTheWindowSendsWhatWaits();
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

void TestHistoryLine::closingTheWindowSendsWhatWaits()
{
    // The line's database is made only after the run: until then the server refuses the station,
    // so every row still waits when the window closes.
    CLineDatabase database("vx_ui_close_drain");
    if (!database.Available())
        QSKIP("no test server (VX_TEST_SERVER): run through ctest, which starts one");
    std::string cause;
    QVERIFY2(CTestServer().FreshDatabase("vx_ui_close_drain", cause), cause.c_str());
    const std::string conninfo = CTestServer().Conninfo("vx_ui_close_drain");
    {
        CServerConnection admin;
        QVERIFY2(admin.Open(CTestServer().Conninfo("postgres"))
                && admin.Exec("DROP DATABASE IF EXISTS vx_ui_close_drain WITH (FORCE)"),
            admin.Problem().c_str());
    }
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Configure = [&](CSettingData& config) {
        config.StorePath = config.DataFolder + "/station.sqlite";
        config.StoreServer = conninfo;
    };
    CWindowRig rig(options);
    QVERIFY(rig.Started && rig.Saved);
    rig.Click(1016);
    rig.SetEdit(1018, "0.0");
    rig.SetEdit(1019, "5");
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    QTRY_VERIFY_WITH_TIMEOUT(rig.Window->StatusBar().ServerText().startsWith("Server: unreachable since"), 10000);
    QVERIFY2(database.Create(cause), cause.c_str());
    rig.Window->Teardown();
    rig.Window.reset(); // the forwarder with it: only what the window sent on closing is there
    CServerConnection server;
    QVERIFY2(server.Open(conninfo), server.Problem().c_str());
    QCOMPARE(ServerRows(server, "SELECT count(*) FROM run_row"), std::string("5\n"));
    QCOMPARE(ServerRows(server, "SELECT ended FROM run_end"), std::string("1\n"));
}

QTEST_MAIN(TestHistoryLine)
#include "test_history_line.moc"
