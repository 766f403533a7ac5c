// View > Open Results... and "--view": a past MUX run read back from its workbook shows the very
// map, yields and statistics the live run showed; a file of three runs offers them newest first;
// a foreign file leaves the view as it was; Start returns to the live run.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
#include <qcustomplot.h>

#include "acquisition/reply_processing.h"
#include "recording/save_file.h"
#include "ui/channel_map.h"
#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "ui/run_chooser_dlg.h"
#include "uilogic/app_command_line.h"
#include "window_rig.h"

namespace {

// Starts a run by key, checks that `command` is refused during it with the message that says so
// (before any file is chosen), and stops the run.
void RefusedDuringARun(CWindowRig& rig, QAction* command)
{
    rig.Click(1006);
    QVERIFY(rig.Window->Controller().WorkerExists());
    const qsizetype asked = rig.Runner.Starts.size();
    rig.Runner.Chosen.clear(); // a file dialog would be cancelled
    rig.Prompt.Texts.clear();
    command->trigger();
    QCOMPARE(rig.Prompt.Texts, std::vector<std::string> { kNotDuringMeasurement });
    QCOMPARE(rig.Runner.Starts.size(), asked);
    rig.Click(1007);
    QVERIFY(rig.WaitIdle());
}

} // namespace

class TestResultsView : public QObject {
    Q_OBJECT

private slots:
    void aPastMuxRunFromItsWorkbookShowsAsTheLiveRunDid();
    void aFileOfThreeRunsOffersThemNewestFirst();
    void aPastRunShowsItsOwnLastScanInTheBoxesAndTheList();
    void aLongFileShowsItsProgressWithCancel();
    void aGapRowIsNoRowAndOpenResultsIsRefusedFirstDuringARun();
    void saveReportWritesTheRunShownAndIsRefusedDuringARun();
};

void TestResultsView::aPastMuxRunFromItsWorkbookShowsAsTheLiveRunDid()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    ScriptMuxScan(options.Sim, 6, 4);
    options.Configure = [](CSettingData& config) {
        config.LogInterval = 0;
        config.LogLimit = 12;
        config.CsvEnable = 1; // into a workbook
        config.SaveSetup = 1; // its snapshot gives the limit lines
        config.SaveDate = 1;
        config.SaveTime = 1;
        config.SaveTimeMs = 1;
        config.SaveJudge = 1;
        config.SaveMuxJudge = 1;
    };
    options.Method = 2;
    CWindowRig rig(options);
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    CLiveView& view = rig.Window->LiveView();
    view.Refresh();
    const std::string liveTable = view.Model().Statistics().FormatTable();
    const std::string workbook = rig.Window->Controller().KeptIn;
    QVERIFY2(workbook.size() > 5 && workbook.substr(workbook.size() - 5) == ".xlsx", workbook.c_str());

    // Opened as "vx6207-app --view FILE" opens it.
    AppCommandLine commandLine;
    std::string error;
    QVERIFY(ParseAppCommandLine({ "--view", workbook }, commandLine, error));
    QCOMPARE(commandLine.View, workbook);
    QVERIFY(rig.Window->OpenResults(commandLine.View, true));
    QVERIFY(view.ShowingResults());
    QCOMPARE(view.Model().Statistics().FormatTable(), liveTable);
    QVERIFY(rig.Window->windowTitle().contains(QStringLiteral("run 1 of 1")));
    QVERIFY(rig.Window->windowTitle().contains(QFileInfo(QString::fromStdString(workbook)).fileName()));
    CChannelMap& map = view.Map();
    QCOMPARE(map.Tile(4).State, TileState::Failed);
    QCOMPARE(map.Tile(4).Yield, std::string("0.0 %"));
    QCOMPARE(map.Tile(1).Yield, std::string("100.0 %"));
    QCOMPARE(map.Tile(7).State, TileState::Waiting);
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.TileRect(4).center());
    QCOMPARE(view.SelectedChannel(), 4);
    QVERIFY(view.PlottedPoints() >= 24); // twelve values, each failing
    QVERIFY2(view.TitleText().find("lower 500 mΩ, upper 1.5 Ω") != std::string::npos, view.TitleText().c_str());
    CWindowRig::Shoot(*rig.Window, "results_mux_workbook.png");

    // The chosen channel's readings, one line each.
    const QString csv = rig.Folder() + "/ch4.csv";
    rig.Runner.Chosen = csv;
    auto* save = view.PlotView().findChild<QAction*>(QStringLiteral("saveReadings"));
    QVERIFY(save != nullptr && save->isVisible());
    save->trigger();
    QFile readings(csv);
    QVERIFY(readings.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = readings.readAll().split('\n');
    QCOMPARE(lines.size(), 14); // the header, twelve readings and the end
    QVERIFY(lines[1].endsWith(",FAIL\r"));

    // A foreign file says so and leaves the run shown.
    const QString foreign = rig.Folder() + "/people.csv";
    QFile people(foreign);
    QVERIFY(people.open(QIODevice::WriteOnly));
    people.write("Name,Age\r\nBob,3\r\n");
    people.close();
    rig.Runner.Chosen = foreign;
    rig.Window->OpenResultsAction()->trigger();
    QVERIFY(!rig.Prompt.Texts.empty() && rig.Prompt.Texts.back().find("is not a result file") != std::string::npos);
    QCOMPARE(view.Model().Statistics().FormatTable(), liveTable);
    QCOMPARE(map.Tile(4).State, TileState::Failed);

    // Start returns to the live run.
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    QVERIFY(!view.ShowingResults());
    QCOMPARE(rig.Window->windowTitle(), QString::fromUtf8(kAppTitle));
    QVERIFY(!save->isVisible());
}

void TestResultsView::aFileOfThreeRunsOffersThemNewestFirst()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    CWindowRig rig(options);
    const std::string path = (rig.Folder() + "/three.csv").toStdString();
    CSettingData config(rig.Folder().toStdString());
    config.SaveDate = config.SaveTime = config.SaveJudge = config.SaveMuxJudge = 1;
    config.Separator = 1;
    config.Decimal = 1;
    CRecordingPrompt prompt;
    for (int run = 0; run < 3; ++run) {
        CSaveFileMuxScan recorder(config, 2, prompt);
        QVERIFY(recorder.Open(path));
        StepArrays steps;
        steps.Names[0] = "CH1";
        steps.Names[1] = "CH2";
        for (int row = 0; row < 3 + run; ++row) {
            steps.Values[0] = steps.Values[1] = "1.00000E+00";
            steps.Comps[0] = steps.Comps[1] = "IN";
            steps.Judges[0] = steps.Judges[1] = "PASS";
            QVERIFY(recorder.Record(row, steps.Values, steps.Comps, steps.Judges, steps.Names, "PASS", ""));
        }
        QVERIFY(recorder.Finish());
    }
    QStringList offered;
    rig.Runner.Answer = [&](QDialog& dialog) {
        auto* chooser = qobject_cast<CRunChooserDlg*>(&dialog);
        if (chooser == nullptr)
            return int(QDialog::Rejected);
        dialog.show();
        CWindowRig::Shoot(dialog, "results_run_chooser.png");
        for (int i = 0; i < chooser->List().count(); ++i)
            offered << chooser->List().item(i)->text();
        chooser->List().setCurrentRow(2); // the oldest
        return int(QDialog::Accepted);
    };
    rig.Runner.Chosen = QString::fromStdString(path);
    rig.Window->OpenResultsAction()->trigger();
    QCOMPARE(offered.size(), 3);
    QVERIFY2(offered[0].startsWith("Run 3: ") && offered[0].endsWith(", 5 rows"), qPrintable(offered[0]));
    QVERIFY2(offered[2].startsWith("Run 1: ") && offered[2].endsWith(", 3 rows"), qPrintable(offered[2]));
    CLiveView& view = rig.Window->LiveView();
    QVERIFY(view.ShowingResults());
    QVERIFY(rig.Window->windowTitle().contains(QStringLiteral("run 1 of 3")));
    QCOMPARE(view.Model().Statistics().Channels().front().Readings, int64_t(3));
}

namespace {

// What the window's boxes and channel list show: value, total, comparator, channel, then the
// value, comparator and judgement of the first rows of the list.
QStringList ShownFigures(CWindowRig& rig, int rows)
{
    QStringList figures;
    for (const int id : { 1022, 1024, 1026, 1028 })
        figures << rig.Text(id);
    CListCtrlEx& list = rig.Window->StepList();
    for (int row = 0; row < rows; ++row)
        for (int column = 2; column <= 4; ++column)
            figures << (list.item(row, column) != nullptr ? list.item(row, column)->text() : QString());
    return figures;
}

} // namespace

void TestResultsView::aPastRunShowsItsOwnLastScanInTheBoxesAndTheList()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    ScriptMuxScan(options.Sim, 6, 4);
    options.Configure = [](CSettingData& config) {
        config.LogInterval = 0;
        config.LogLimit = 3;
        config.SaveJudge = 1;
        config.SaveMuxJudge = 1;
    };
    options.Method = 2;
    CWindowRig rig(options);
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    const QStringList past = ShownFigures(rig, 6);
    QCOMPARE(past[1], QStringLiteral("FAIL"));
    const QString kept = rig.Folder() + "/past.csv";
    QVERIFY(QFile::copy(QString::fromStdString(rig.Window->Request().FilePath), kept));

    // Another run where every channel passes, at other values.
    for (int channel = 1; channel <= 6; ++channel)
        rig.Sim.SetChannelResistance(channel, 1.25);
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    const QStringList live = ShownFigures(rig, 6);
    QCOMPARE(live[1], QStringLiteral("PASS"));

    QVERIFY(rig.Window->OpenResults(kept.toStdString(), false));
    QCOMPARE(ShownFigures(rig, 6), past);
    CWindowRig::Shoot(*rig.Window, "results_past_run_last_scan.png");
    // Start brings the live run back, with nothing of the past run in the boxes.
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    QCOMPARE(ShownFigures(rig, 6)[1], QStringLiteral("PASS"));
}

void TestResultsView::aLongFileShowsItsProgressWithCancel()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    CWindowRig rig(options);
    const std::string path = (rig.Folder() + "/long.csv").toStdString();
    constexpr int kRows = 60000; // several blocks of rows between two looks at the window
    {
        CSettingData config(rig.Folder().toStdString());
        config.SaveDate = config.SaveTime = config.SaveJudge = 1;
        CRecordingPrompt prompt;
        CSaveFileMuxScan recorder(config, 1, prompt);
        QVERIFY(recorder.Open(path));
        StepArrays steps;
        steps.Names[0] = "CH1";
        steps.Comps[0] = "IN";
        steps.Judges[0] = "PASS";
        for (int row = 0; row < kRows; ++row) {
            steps.Values[0] = row % 2 == 0 ? "1.00000E+00" : "1.00100E+00";
            QVERIFY(recorder.Record(row, steps.Values, steps.Comps, steps.Judges, steps.Names, "PASS", ""));
        }
        QVERIFY(recorder.Finish());
    }
    // Shown at once here; the window answers while the file is read, and Cancel stops the reading.
    rig.Window->SetProgressDelay(0);
    bool seen = false;
    int ticks = 0;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
        ++ticks;
        auto* progress = rig.Window->findChild<QProgressDialog*>(QStringLiteral("readingProgress"));
        if (progress == nullptr || !progress->isVisible() || seen)
            return;
        seen = true;
        progress->resize(progress->sizeHint());
        CWindowRig::Shoot(*progress, "results_reading_progress.png");
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr && cancel->text() == QStringLiteral("Cancel"));
        cancel->click();
    });
    watch.start();
    QVERIFY(rig.Window->OpenResults(path, false));
    watch.stop();
    QVERIFY(seen); // the window's own events ran while the file was read
    QVERIFY(ticks >= 1);
    const int64_t readings = rig.Window->LiveView().Model().Statistics().Channels().front().Readings;
    QVERIFY2(readings > 0 && readings < kRows, qPrintable(QString::number(readings)));
    QVERIFY(!rig.Prompt.Texts.empty() && rig.Prompt.Texts.back().find("cancelled") != std::string::npos);
}

void TestResultsView::aGapRowIsNoRowAndOpenResultsIsRefusedFirstDuringARun()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Method = 0; // by key: the run lasts until Stop
    CWindowRig rig(options);
    const std::string path = (rig.Folder() + "/gap.csv").toStdString();
    QVERIFY(WriteFrontRun(
        rig.Folder(), path, { "1.00000E+00", "1.00000E+00", "1.00000E+00", "1.00000E+00", "1.00000E+00" }, 3));
    QVERIFY(rig.Window->OpenResults(path, false));
    QCOMPARE(rig.Window->StatusBar().Texts().value(2), QStringLiteral("Rows: 5"));
    QCOMPARE(rig.Text(1046), QString::fromStdString(ValueBoxTitle(4)));

    RefusedDuringARun(rig, rig.Window->OpenResultsAction());
}

void TestResultsView::saveReportWritesTheRunShownAndIsRefusedDuringARun()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Method = 0; // by key: the run lasts until Stop
    CWindowRig rig(options);
    const std::string path = (rig.Folder() + "/shown.csv").toStdString();
    QVERIFY(WriteFrontRun(rig.Folder(), path, { "1.00000E+00", "1.00000E+00", "1.20000E+00", "1.00000E+00" }));
    QVERIFY(rig.Window->OpenResults(path, false));
    const QString report = rig.Folder() + "/report.html";
    rig.Runner.Chosen = report;
    rig.Prompt.Texts.clear();
    rig.Window->SaveReportAction()->trigger();
    QVERIFY(rig.Prompt.Texts.empty());
    QFile written(report);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray html = written.readAll();
    for (const char* text :
        { "<h1>Run report</h1>", "shown.csv", "<td>FRONT</td><td class=\"fail\">FAIL</td>", "VX6207App" })
        QVERIFY2(html.contains(text), text);

    // A folder that is not there: the operator is told, with the file and the reason.
    rig.Runner.Chosen = rig.Folder() + "/no-such-folder/report.html";
    rig.Window->SaveReportAction()->trigger();
    QCOMPARE(rig.Prompt.Texts.size(), size_t { 1 });
    QVERIFY(QString::fromStdString(rig.Prompt.Texts[0]).startsWith(QStringLiteral("Failed to save data.\n")));

    RefusedDuringARun(rig, rig.Window->SaveReportAction());
}

QTEST_MAIN(TestResultsView)
#include "test_results_view.moc"
