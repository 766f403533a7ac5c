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

// What of the status bar does not lay out: a field outside the bar, over another, or a plain text
// cut short (a long text shows elided, whole in its tool tip).
QStringList StatusBarMisfits(const CMainStatusBar& bar)
{
    QStringList misfits;
    QList<const QLabel*> fields;
    for (const QLabel* label : bar.findChildren<const QLabel*>()) {
        if (label->isVisible())
            fields << label;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QLabel& field = *fields[i];
        const QRect placed = field.geometry();
        if (!bar.rect().contains(placed))
            misfits << QStringLiteral("%1 outside the bar").arg(field.objectName());
        if (field.textFormat() != Qt::RichText
            && field.fontMetrics().horizontalAdvance(field.text()) > field.contentsRect().width())
            misfits << QStringLiteral("%1 cuts \"%2\"").arg(field.objectName(), field.text());
        for (qsizetype j = i + 1; j < fields.size(); ++j) {
            if (placed.intersects(fields[j]->geometry()))
                misfits << QStringLiteral("%1 over %2").arg(field.objectName(), fields[j]->objectName());
        }
    }
    return misfits;
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void aStoredRunOpensInTheResultsView();
    void withoutAStoreHistorySaysSoAndMakesNone();
    void theStatusBarOfAStoredRunFitsAtEveryWidth();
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

void TestHistory::theStatusBarOfAStoredRunFitsAtEveryWidth()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Configure = [](CSettingData& config) {
        config.StorePath = config.DataFolder + "/station.sqlite";
        (void)WriteStoredRuns(config.StorePath); // a store that failed shows as no run opened
    };
    CWindowRig rig(options);
    rig.Runner.Answer = [](QDialog& dialog) {
        auto* history = qobject_cast<CHistoryDlg*>(&dialog);
        if (history == nullptr || history->Model().rowCount() == 0)
            return static_cast<int>(QDialog::Rejected);
        history->Table().selectRow(0);
        history->accept();
        return history->result();
    };
    rig.Window->HistoryAction()->trigger();
    QVERIFY(rig.Window->LiveView().ShowingResults());
    CMainStatusBar& bar = rig.Window->StatusBar();
    // The run shown, "History", beside the connection with the model's name and a result file.
    QCOMPARE(bar.Texts()[1], UiText(kHistoryTitle));
    QVERIFY2(bar.Texts()[0].contains("VX6207-02"), qPrintable(bar.Texts()[0]));
    // The address and the file name of a station on a plant's network are longer than the loopback's:
    // with them the fields once asked for more room than 800 px, and the window would not narrow.
    bar.SetConnection(
        QStringLiteral("LAN 192.168.100.200:10001  VX6207-02  S/N 12345678 (firmware 1.02.0003 build 7)"));
    bar.SetResultFile(QStringLiteral("/data/results/LINE-2-STATION-4-harness-lot-2026-12-14-morning-shift.csv"));
    rig.Window->show();
    for (const int width : { 800, 1024, 1600 }) {
        rig.Window->resize(width, rig.Window->height());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(rig.Window->width(), width);
        const QStringList misfits = StatusBarMisfits(bar);
        if (!misfits.isEmpty())
            CWindowRig::Shoot(bar, QStringLiteral("status_bar_%1.png").arg(width));
        QVERIFY2(misfits.isEmpty(), qPrintable(QStringLiteral("%1 px: ").arg(width) + misfits.join(", ")));
    }
}

QTEST_MAIN(TestHistory)
#include "test_history.moc"
