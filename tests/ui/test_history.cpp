// View ▸ "History...": the runs of a store written as a capture writes it are listed, filtered and
// searched by a part's serial, and the run chosen shows in the results view with its rows.
#include <QAction>
#include <QComboBox>
#include <QTableView>

#include "stored_runs.h"
#include "ui/history_dlg.h"
#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "window_rig.h"

namespace {

QString Cell(CHistoryDlg& history, int row, int column)
{
    return history.Model().index(row, column).data().toString();
}

QLineEdit* Field(CHistoryDlg& history, int id)
{
    return history.findChild<QLineEdit*>(ControlName(id));
}

void Press(CHistoryDlg& history, int id)
{
    QTest::mouseClick(history.findChild<QPushButton*>(ControlName(id)), Qt::LeftButton);
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void aStoredRunOpensInTheResultsView();
    void withoutAStoreHistorySaysSoAndMakesNone();
};

void TestHistory::aStoredRunOpensInTheResultsView()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    bool written = false;
    options.Configure = [&written](CSettingData& config) {
        config.StorePath = config.DataFolder + "/station.sqlite";
        written = WriteStoredRuns(config.StorePath);
    };
    CWindowRig rig(options);
    QVERIFY(rig.Started && rig.Saved);
    QVERIFY(written);
    QStringList problems;
    rig.Runner.Answer = [&](QDialog& dialog) -> int {
        auto* history = qobject_cast<CHistoryDlg*>(&dialog);
        if (history == nullptr)
            return QDialog::Rejected;
        const auto expect = [&](bool holds, const QString& what) {
            if (!holds)
                problems << what;
        };
        // Every run, newest first, with its rows, failures and yield.
        expect(history->Model().rowCount() == 2, QStringLiteral("runs listed: %1").arg(history->Model().rowCount()));
        expect(Cell(*history, 0, 2) == "Bob" && Cell(*history, 1, 2) == "Ann", "newest first");
        expect(Cell(*history, 1, 0) == "2025-12-14 09:13:20", "start at the station's offset: " + Cell(*history, 1, 0));
        expect(Cell(*history, 1, 7) == "3" && Cell(*history, 1, 8) == "1" && Cell(*history, 1, 9) == "66.67",
            "rows, failed, yield: " + Cell(*history, 1, 7) + " " + Cell(*history, 1, 8) + " " + Cell(*history, 1, 9));
        // Filters: a lot, a result, days.
        Field(*history, kHistoryLot)->setText("L1");
        Press(*history, kHistoryList);
        expect(history->Model().rowCount() == 1 && Cell(*history, 0, 3) == "L1", "lot L1");
        Field(*history, kHistoryLot)->clear();
        history->findChild<QComboBox*>(ControlName(kHistoryResult))->setCurrentIndex(1); // Passed
        Press(*history, kHistoryList);
        expect(history->Model().rowCount() == 1 && Cell(*history, 0, 3) == "L2", "passed only");
        history->findChild<QComboBox*>(ControlName(kHistoryResult))->setCurrentIndex(0);
        Field(*history, kHistorySince)->setText("2025-12-15");
        Press(*history, kHistoryList);
        expect(history->Model().rowCount() == 1 && Cell(*history, 0, 3) == "L2", "since a day");
        Field(*history, kHistorySince)->setText("2025-13-01");
        const size_t told = rig.Prompt.Texts.size();
        Press(*history, kHistoryList);
        expect(rig.Prompt.Texts.size() == told + 1 && rig.Prompt.Texts.back() == kEnterDate, "a bad date is told");
        Field(*history, kHistorySince)->clear();
        // A part's serial: every measurement of it, newest first, its retest counted.
        Field(*history, kHistorySerial)->setText("S1");
        Press(*history, kHistoryFind);
        expect(history->Model().ShowsParts() && history->Model().rowCount() == 2, "S1 measured twice");
        expect(Cell(*history, 0, 4) == "1" && Cell(*history, 1, 4) == "0", "retest counts newest first");
        Field(*history, kHistorySerial)->setText("S2");
        Press(*history, kHistoryFind);
        expect(Cell(*history, 0, 2) == "FAIL" && Cell(*history, 0, 3) == "CH2",
            "S2 failed on CH2: " + Cell(*history, 0, 3));
        // Its run is the one opened.
        history->Table().selectRow(0);
        history->accept();
        return history->result();
    };
    rig.Window->HistoryAction()->trigger();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(rig.Runner.Runs, 1);
    CLiveView& view = rig.Window->LiveView();
    QVERIFY(view.ShowingResults());
    QVERIFY(rig.Window->windowTitle().contains(UiText(kHistoryTitle)));
    QCOMPARE(view.ShownReadingRows(), int64_t { 3 });
    const std::vector<std::string> channels = view.Model().ChannelNames();
    QCOMPARE(channels, (std::vector<std::string> { "CH1", "CH2", "CH3" }));
    // The last part's scan fills the list, as the live run left it.
    QCOMPARE(rig.Window->StepList().item(1, 2)->text().trimmed().isEmpty(), false);
    QCOMPARE(rig.Text(1024), QStringLiteral("PASS"));
    CWindowRig::Shoot(*rig.Window, "history_run_shown.png");
}

void TestHistory::withoutAStoreHistorySaysSoAndMakesNone()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    std::string path;
    options.Configure = [&path](CSettingData& config) {
        path = config.DataFolder + "/none.sqlite";
        config.StorePath = path;
    };
    CWindowRig rig(options);
    rig.Window->HistoryAction()->trigger();
    QCOMPARE(rig.Runner.Runs, 0);
    QCOMPARE(rig.Prompt.CountHeaded("No results are stored yet."), 1);
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
}

QTEST_MAIN(TestHistory)
#include "test_history.moc"
