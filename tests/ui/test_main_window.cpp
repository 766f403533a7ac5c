// The main window end to end against the in-process simulator: captures, keys, closing, the
// enable rules, a recording failure during a message box, and pictures of its look.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QThread>
#include <filesystem>

#include "ui/small_dialogs.h"

#include "window_rig.h"

namespace {

// Drives the main window end to end through CWindowRig against an in-process simulator: tests
// click controls by numeric id, fill edit fields and trigger menu actions, then check the window
// state, which controls are enabled, the result file's lines and the messages the recording prompt
// collected in order. Every slot builds its own rig from RigOptions, starting from FrontOptions,
// so no state passes from one test to the next. Dialogs go through rig.Runner, whose Answer and
// Chosen stand in for the operator. Several tests also save screenshots of the window for review.
constexpr const char* kNoValue = "-----------";

// The options every test starts from: the simulator posing as a VX6207-02, with the method passed
// through unchanged; tests add configuration, MUX scripts or arguments on top.
RigOptions FrontOptions(int32_t method)
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Method = method;
    return options;
}

// The texts of every progress window shown while it lives.
class CProgressTexts final : public QObject {
public:
    // The filter is installed on the application, so it sees events for every object; the
    // destructor removes it, so only dialogs shown while this object is alive are recorded.
    CProgressTexts() { qApp->installEventFilter(this); }
    ~CProgressTexts() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Show events of CMessDlg are looked at, and the labels are read at that moment, so
        // text set on a label after the dialog appears is not captured.
        if (event->type() == QEvent::Show && qobject_cast<CMessDlg*>(watched) != nullptr) {
            for (const QLabel* label : static_cast<QWidget*>(watched)->findChildren<QLabel*>())
                Texts << label->text();
        }
        // Returning false lets the event go on to the dialog unchanged.
        return false;
    }
    // Grows with every progress dialog shown and is never cleared, so the same text can appear
    // more than once.
    QStringList Texts;
};

} // namespace

// QtTest runs each private slot as one test function, in declaration order, under the QTEST_MAIN
// below.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void idleWindowShowsTheModelAndTheChannelList();
    void anIntervalRunOfThreeEndsByItself();
    void enterRecordsOneRowPerPressAndTabStays();
    void escapeNeverClosesAndClosingWhileMeasuringIsRefused();
    void aWriteFailureIsToldOnceDuringTheMessageBox();
    void badFieldsAreRefusedWithTheirMessages();
    void aRunWithoutAResultFileIsRefusedBeforeTheInstrument();
    void aMuxScanShowsAFailingChannelInRed();
    void browseAndNoModelState();
    void aCommandLineSettingsFileIsCheckedAndSent();
    void closingKeepsTheWindowKeysAndTheConditions();
    void startFailuresAreToldAndLeaveTheWindowIdle();
    void anIntervalRunIntoAWorkbook();
    void captureSettingsAndHelpFromTheMenu();
};

void TestMainWindow::idleWindowShowsTheModelAndTheChannelList()
{
    RigOptions options = FrontOptions(2);
    options.MuxOnAtStart = true;
    CWindowRig rig(options);
    QVERIFY(rig.Started && rig.Saved);
    CVxSampleDlg& window = *rig.Window;
    QCOMPARE(window.windowTitle(), QString("VX6207App"));
    QCOMPARE(rig.Text(1169), QString("Model:VX6207-02"));
    QCOMPARE(rig.Text(1022), QString(kNoValue));
    // Forty-two step rows; the last row's first cell is its number, and untouched rows show dashes
    // in the value and judgement columns.
    QCOMPARE(window.StepList().rowCount(), 42);
    QCOMPARE(window.StepList().columnCount(), 5);
    QVERIFY(window.StepList().isEnabled());
    QCOMPARE(window.StepList().CellText(41, 0), QString("42"));
    QCOMPARE(window.StepList().CellText(0, 2), QString("--------"));
    QCOMPARE(window.StepList().CellText(0, 4), QString("----"));
    QCOMPARE(window.State(), MainWindowState::Idle);
    // As the tests use them, 1006 starts a run, 1009 captures and 1007 stops; when idle only
    // capture is disabled.
    QVERIFY(rig.Control(1006)->isEnabled());
    QVERIFY(!rig.Control(1009)->isEnabled());
    QVERIFY(rig.Control(1007)->isEnabled());
    // The manual channel serves the MUX without a scan only.
    QCOMPARE(rig.Control(1020)->isEnabled(), rig.Data.MuxOn != 0 && rig.Data.MuxScan == 0);
    QCOMPARE(rig.Data.MuxOn, 1);
    QVERIFY(rig.Control<QRadioButton>(1016)->isChecked());
    const char* captions[]
        = { "Model Set.", "Capture Set.", "Communication Set.", "Measurement Set.", "Self-check", "Help" };
    // The captions are compared with '&' removed because the menu texts carry accelerator marks;
    // kMenuCommandCount must not exceed the six captions listed.
    for (int i = 0; i < kMenuCommandCount; ++i)
        QCOMPARE(window.MenuAction(i)->text().remove(QLatin1Char('&')), QString(captions[i]));
    QVERIFY(rig.Text(1169).size() > 0);
    QVERIFY(rig.Prompt.Texts.empty());
    CWindowRig::Shoot(window, "main_window_idle_vx6207_02.png");
}

void TestMainWindow::anIntervalRunOfThreeEndsByItself()
{
    RigOptions options = FrontOptions(0);
    // With SaveSetup set, the instrument's conditions are read at Start, which the progress text
    // and the kept setup files below confirm.
    options.Configure = [](CSettingData& config) { config.SaveSetup = 1; };
    CWindowRig rig(options);
    rig.Click(1016);
    QVERIFY(rig.Control<QRadioButton>(1016)->isChecked());
    rig.SetEdit(1018, "0.0");
    rig.SetEdit(1019, "3");
    CProgressTexts progress;
    rig.Click(1006);
    // The instrument's conditions were read under the progress window and kept beside the file.
    QVERIFY2(progress.Texts.contains("Capturing settings from VX6207...."), qPrintable(progress.Texts.join('|')));
    const QFileInfo result(QString::fromStdString(rig.Window->Request().FilePath));
    const QStringList kept = result.dir().entryList({ result.completeBaseName() + ".setup-*" }, QDir::Files);
    // Two files share the result's base name plus ".setup-"; the one ending in .ini names the
    // program and the serial the simulator reports.
    QCOMPARE(kept.size(), 2);
    const QSettings run(result.dir().filePath(kept.filter(".ini").value(0)), QSettings::IniFormat);
    QVERIFY(run.value("RUN/Program").toString().startsWith("VX6207App "));
    QCOMPARE(run.value("RUN/Serial").toString(), QString("123456"));
    // Click returns while the run is still going: the worker exists, Start and the model menu are
    // disabled until WaitIdle sees the three rows done.
    QVERIFY(rig.Window->Controller().WorkerExists());
    QCOMPARE(rig.Window->State(), MainWindowState::Measuring);
    QVERIFY(!rig.Control(1006)->isEnabled());
    QVERIFY(!rig.Window->MenuAction(kMenuModelSet)->isEnabled());
    QVERIFY(rig.WaitIdle());
    QCOMPARE(rig.Window->State(), MainWindowState::Idle);
    QVERIFY(rig.Control(1006)->isEnabled());
    const std::vector<std::string> lines = rig.FileLines();
    QCOMPARE(lines.size(), size_t(4)); // the header and three rows
    // The first field of the last line is the row number, so three rows end with "3".
    QCOMPARE(QString::fromStdString(lines[3]).section(',', 0, 0), QString("3"));
    QVERIFY(rig.Text(1022) != kNoValue);
    QCOMPARE(rig.Text(1026), QString("---")); // the simulator's comparator is off
    QVERIFY(rig.Prompt.Texts.empty());
}

void TestMainWindow::enterRecordsOneRowPerPressAndTabStays()
{
    CWindowRig rig(FrontOptions(0));
    rig.Click(1006);
    QVERIFY(rig.Window->Controller().WorkerExists());
    QWidget* capture = rig.Control(1009);
    for (int press = 1; press <= 3; ++press) {
        // Each press waits until Capture is enabled again and a value is shown, so the key always
        // meets a ready capture.
        QVERIFY(QTest::qWaitFor([&] { return capture->isEnabled() && rig.Text(1022) != kNoValue; }, 10000));
        QTest::keyClick(rig.Window.get(), Qt::Key_Return);
        // The row count is checked right after the key, so a Return records its row before
        // keyClick returns.
        QCOMPARE(rig.Window->RowsShown(), press);
        // A second press while the capture is held records nothing.
        QTest::keyClick(rig.Window.get(), Qt::Key_Enter);
        QCOMPARE(rig.Window->RowsShown(), press);
    }
    // Capture is re-enabled before the focus check, since the serial field's focus is tested once
    // the last capture is done.
    QVERIFY(QTest::qWaitFor([&] { return capture->isEnabled(); }, 10000));
    // The part's serial field holds the focus Capture had: a scanner types into it, Tab stays.
    QWidget* serial = rig.Control(kSerialEdit);
    QCOMPARE(QApplication::focusWidget(), serial);
    QTest::keyClick(serial, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), serial);
    rig.Click(1007);
    QVERIFY(rig.WaitIdle());
    // The header line plus the three captured rows.
    QCOMPARE(rig.FileLines().size(), size_t(4));
}

void TestMainWindow::escapeNeverClosesAndClosingWhileMeasuringIsRefused()
{
    CWindowRig rig(FrontOptions(0));
    QTest::keyClick(rig.Window.get(), Qt::Key_Escape);
    QVERIFY(rig.Window->isVisible());
    rig.Click(1006);
    QVERIFY(rig.Window->Controller().WorkerExists());
    QTest::keyClick(rig.Window.get(), Qt::Key_Escape);
    QVERIFY(rig.Window->isVisible());
    // close() is refused while a worker exists and the refusal is told exactly once; after Stop
    // and idle the same call succeeds.
    QVERIFY(!rig.Window->close());
    QVERIFY(rig.Window->isVisible());
    QCOMPARE(rig.Prompt.Texts, std::vector<std::string> { kNotDuringMeasurement });
    QVERIFY(rig.Window->Controller().WorkerExists());
    rig.Click(1007);
    QVERIFY(rig.WaitIdle());
    QVERIFY(rig.Window->close());
    QVERIFY(!rig.Window->isVisible());
}

void TestMainWindow::aWriteFailureIsToldOnceDuringTheMessageBox()
{
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full to fail writes with");
    RigOptions options = FrontOptions(2);
    options.Configure = [](CSettingData& config) {
        config.LogInterval = 0;
        config.LogLimit = 50;
    };
    CWindowRig rig(options);
    rig.SetEdit(1005, "/dev/full"); // opens, but every write fails
    int handledWhileShown = 0;
    rig.Prompt.WhileShown = [&](const std::string& text) {
        // Only the save-failure message triggers the nested work; the prefix test uses rfind at
        // position 0, so other messages return at once.
        if (text.rfind(kFailedToSaveData, 0) != 0)
            return;
        // As a message box does: a nested loop in which worker messages keep arriving.
        const int before = rig.Window->NotifyWindow().Handled();
        // Two results and then the end of measurement are posted from another thread, as worker
        // messages arriving while the box is open would be.
        QThread* worker = QThread::create([&rig] {
            for (int i = 0; i < 3; ++i) {
                if (i == 2)
                    rig.Window->NotifyWindow().Post(MeasEndMsg {});
                else
                    rig.Window->NotifyWindow().Post(MeasResultMsg { "+1.00000E+00,IN", 9, true, false });
            }
        });
        worker->start();
        QEventLoop loop;
        // qWaitFor processes events while waiting, which plays the message box's nested loop until
        // all three posts have been handled.
        QVERIFY(QTest::qWaitFor([&] { return rig.Window->NotifyWindow().Handled() >= before + 3; }, 10000));
        worker->wait();
        delete worker;
        handledWhileShown = rig.Window->NotifyWindow().Handled() - before;
    };
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    QVERIFY(handledWhileShown >= 3);
    // Although more results arrived during the box, the save failure is told only once and is the
    // only message, and no rows were shown.
    QCOMPARE(rig.Prompt.CountHeaded(kFailedToSaveData), 1);
    QCOMPARE(rig.Prompt.Texts.size(), size_t(1));
    QCOMPARE(rig.Window->State(), MainWindowState::Idle);
    QCOMPARE(rig.Window->RowsShown(), 0);
}

void TestMainWindow::badFieldsAreRefusedWithTheirMessages()
{
    CWindowRig rig(FrontOptions(2));
    const struct {
        int Id;
        const char* Text;
        const char* Message;
    } cases[] = { { 1018, "fast", "Enter a number." }, { 1019, "3.5", "Enter an integer." } };
    for (const auto& c : cases) {
        // Each case first resets both fields to valid values, so the message and the focus belong
        // to the one field broken by the case.
        rig.Prompt.Texts.clear();
        rig.SetEdit(1018, "1.0");
        rig.SetEdit(1019, "2");
        rig.SetEdit(c.Id, c.Text);
        rig.Click(1006);
        QCOMPARE(rig.Prompt.Texts, std::vector<std::string> { c.Message });
        QVERIFY(!rig.Window->Controller().WorkerExists());
        QCOMPARE(QApplication::focusWidget(), rig.Control(c.Id));
    }
    // Out of range values are corrected and shown so.
    rig.Prompt.Texts.clear();
    // Too large an interval and too small a count do not stop the run: 5000 becomes 3600.0 and 0
    // becomes 1, and the run starts and is stopped.
    rig.SetEdit(1018, "5000");
    rig.SetEdit(1019, "0");
    rig.Click(1006);
    QCOMPARE(rig.Control<QLineEdit>(1018)->text(), QString("3600.0"));
    QCOMPARE(rig.Control<QLineEdit>(1019)->text(), QString("1"));
    rig.Click(1007);
    QVERIFY(rig.WaitIdle());
    QVERIFY(rig.Prompt.Texts.empty());
}

void TestMainWindow::aRunWithoutAResultFileIsRefusedBeforeTheInstrument()
{
    // The capture session's refusal, in the words the command line uses for the same request.
    CWindowRig rig(FrontOptions(2));
    // Comparing the simulator's received-line count shows the empty result path is refused before
    // anything is sent to the instrument.
    const size_t received = rig.Sim.ReceivedLines().size();
    rig.SetEdit(1005, "");
    rig.Click(1006);
    QCOMPARE(rig.Prompt.Texts, std::vector<std::string> { kNoResultFile });
    QVERIFY(!rig.Window->Controller().WorkerExists());
    QCOMPARE(rig.Sim.ReceivedLines().size(), received);
    QCOMPARE(rig.Window->State(), MainWindowState::Idle);
    QVERIFY(rig.Control(1006)->isEnabled());
}

void TestMainWindow::aMuxScanShowsAFailingChannelInRed()
{
    RigOptions options = FrontOptions(2);
    ScriptMuxScan(options.Sim, 6, 3);
    options.Configure = [](CSettingData& config) {
        config.LogInterval = 10;
        config.LogLimit = 100;
    };
    CWindowRig rig(options);
    rig.Click(1006);
    QVERIFY(rig.Window->Controller().WorkerExists());
    CListCtrlEx& list = rig.Window->StepList();
    // Waits until both the sixth row and the third row have a judgement in place of "----", since
    // rows fill as the scan reaches them.
    QVERIFY(QTest::qWaitFor([&] { return list.CellText(5, 4) != "----" && list.CellText(2, 4) != "----"; }, 20000));
    QCOMPARE(list.CellText(2, 4), QString("FAIL"));
    QCOMPARE(list.Logic().BackColour(2, 4), uint8_t(2)); // red
    QVERIFY(list.Logic().BackColour(0, 4) != 2);
    QVERIFY(QTest::qWaitFor([&] { return rig.Text(1024) == "FAIL"; }, 20000));
    CWindowRig::Shoot(*rig.Window, "main_window_mux_scan_failing_channel.png");
    rig.Click(1007);
    QVERIFY(rig.WaitIdle());
}

void TestMainWindow::browseAndNoModelState()
{
    RigOptions options = FrontOptions(0);
    options.Configure = [](CSettingData& config) { config.ModelCode = 0; };
    CWindowRig rig(options);
    QCOMPARE(rig.Window->State(), MainWindowState::NoModel);
    QVERIFY(!rig.Control(1006)->isEnabled());
    QVERIFY(!rig.Control(1009)->isEnabled());
    QVERIFY(!rig.Control(1007)->isEnabled());
    QVERIFY(rig.Window->MenuAction(kMenuModelSet)->isEnabled());
    QVERIFY(rig.Window->MenuAction(kMenuHelp)->isEnabled());
    QVERIFY(!rig.Window->MenuAction(kMenuCaptureSet)->isEnabled());
    // Choosing a model makes the window usable.
    rig.Runner.Answer = [](QDialog& dialog) {
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so
        // the test emits it to act as the operator.
        auto* list = dialog.findChild<QComboBox*>(ControlName(1168));
        list->setCurrentIndex(3);
        emit list->activated(3);
        dialog.accept();
        return QDialog::Accepted;
    };
    rig.Window->MenuAction(kMenuModelSet)->trigger();
    // Picking the fourth list entry gives model code 10, shown as "Model:VX6207-02", and the
    // window leaves the NoModel state.
    QCOMPARE(rig.Window->Config().ModelCode, 10);
    QCOMPARE(rig.Text(1169), QString("Model:VX6207-02"));
    QCOMPARE(rig.Window->State(), MainWindowState::Idle);
    QVERIFY(rig.Control(1006)->isEnabled());
    // Chosen is the path the runner answers the file dialog with; browsing (1013) puts it in the
    // path field and the request.
    rig.Runner.Chosen = rig.Folder() + "/chosen.csv";
    rig.Click(1013);
    QCOMPARE(rig.Control<QLineEdit>(1005)->text(), rig.Runner.Chosen);
    QCOMPARE(rig.Window->Request().FilePath, rig.Runner.Chosen.toStdString());
}

void TestMainWindow::aCommandLineSettingsFileIsCheckedAndSent()
{
    const auto settingsFile = [](const std::string& folder, const std::string& name) {
        CRecordingPrompt quiet;
        MeasSetData data;
        InitMeasSetData(data, kModelVx6207_02);
        data.ModelCode = kModelVx6207_02;
        CSettingData place(folder);
        (void)SaveStartupSettings(place, data, quiet); // the test checks the file
        const std::string path = folder + "/" + name;
        // The settings are written to the autosave path and then renamed, so the command line gets
        // a real settings file under the case's name.
        std::filesystem::rename(place.AutosavePath(), path);
        return path;
    };
    const struct {
        const char* Name;
        std::vector<std::string> Messages;
        bool Sent;
    } cases[] = { { "mine.vxf", {}, true }, { "mine.txt", { kNotVxfFile }, false },
        { "gone.vxf", { kFileNotFound }, false } };
    for (const auto& c : cases) {
        RigOptions options = FrontOptions(0);
        options.Arguments = [&](const std::string& folder) {
            const std::string path = settingsFile(folder, c.Name);
            // For "gone.vxf" the file is written and then deleted, so the path is well formed but
            // absent.
            if (std::string(c.Name) == "gone.vxf")
                std::filesystem::remove(path);
            return std::vector<std::string> { path };
        };
        CWindowRig rig(options);
        // A .vxf file is sent silently; a wrong extension or a missing file gives its single
        // message and nothing is sent.
        QCOMPARE(rig.Prompt.Texts, c.Messages);
        QCOMPARE(rig.Sim.ReceivedLines().size() > 20, c.Sent); // a whole set of conditions
        QCOMPARE(rig.Link.IsOpen, 0);
        QCOMPARE(rig.Window->State(), MainWindowState::Idle);
    }
}

void TestMainWindow::closingKeepsTheWindowKeysAndTheConditions()
{
    CWindowRig rig(FrontOptions(0));
    rig.Click(1016);
    rig.Click(1012);
    rig.SetEdit(1018, "2.57");
    rig.SetEdit(1019, "7");
    rig.SetEdit(1005, rig.Folder() + "/kept/results.txt");
    QVERIFY(rig.Window->close());
    rig.Window->Teardown();
    QFile ini(rig.Folder() + "/Vx6207App.ini");
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(ini.readAll());
    // The interval of 2.57 s is kept as LogInterval=25, so it is stored in tenths of a second with
    // the remainder dropped; the count is kept as 7.
    for (const char* key : { "LogType=2", "LogInterval=25", "LogLimit=7", "CsvEnable=1", "FileExtension=txt",
             "GetCompRes=1", "ModelCode=10" })
        QVERIFY2(text.contains(key), key);
    // The folder of the typed path is kept as FileDir and its extension as FileExtension.
    QVERIFY(text.contains("FileDir=" + rig.Folder() + "/kept"));
    QVERIFY(QFile::exists(rig.Folder() + "/MeasSetData.ini"));
    QVERIFY(rig.Prompt.Texts.empty());
}

void TestMainWindow::startFailuresAreToldAndLeaveTheWindowIdle()
{
    const struct {
        const char* Name;
        const char* Simulated;
        bool NobodyListens;
        bool FileIsAFolder;
        std::vector<std::string> Messages;
    } cases[] = {
        { "no instrument", "VX6207-02", true, false,
            { "Failed to open interface.\nNo connection at this address: check the address, the port and the cable.",
                kFailedToStart } },
        { "another model", "VX6208", false, false,
            { "The model setting and the model of the connection destination are different.", kFailedToStart } },
        // The recorder says why itself; the start is not reported as failed once more.
        { "unwritable file", "VX6207-02", false, true, { "Failed to open file.\n{folder}: is a folder" } },
    };
    for (const auto& c : cases) {
        RigOptions options = FrontOptions(2);
        options.Sim.Model = c.Simulated;
        options.Configure = [](CSettingData& config) { config.ModelCode = kModelVx6207_02; };
        CWindowRig rig(options);
        if (c.NobodyListens)
            rig.Link.TcpPort = 1;
        if (c.FileIsAFolder)
            rig.SetEdit(1005, rig.Folder());
        rig.Click(1006);
        QVERIFY(rig.WaitIdle());
        QVERIFY2(!rig.Window->Controller().WorkerExists(), c.Name);
        std::vector<std::string> expected = c.Messages;
        for (std::string& text : expected) {
            if (const size_t at = text.find("{folder}"); at != std::string::npos)
                text.replace(at, 8, rig.Folder().toStdString());
        }
        const auto joined = [](const std::vector<std::string>& texts) {
            std::string all;
            for (const std::string& text : texts)
                all += "[" + text + "]";
            return all;
        };
        // The messages are compared as an ordered list; the unwritable-file case expects the
        // recorder's message without kFailedToStart after it.
        QVERIFY2(rig.Prompt.Texts == expected,
            qPrintable(QString::fromStdString(
                std::string(c.Name) + ": told " + joined(rig.Prompt.Texts) + ", expected " + joined(expected))));
        QCOMPARE(rig.Window->State(), MainWindowState::Idle);
        QVERIFY(rig.Control(1006)->isEnabled());
        QCOMPARE(rig.Link.IsOpen, 0);
    }
}

void TestMainWindow::anIntervalRunIntoAWorkbook()
{
    RigOptions options = FrontOptions(2);
    options.Configure = [](CSettingData& config) {
        config.CsvEnable = 1;
        config.LogLimit = 2;
    };
    CWindowRig rig(options);
    // With method 2 the 1012 choice is already checked before anything is clicked.
    QVERIFY(rig.Control<QRadioButton>(1012)->isChecked());
    rig.SetEdit(1005, rig.Folder() + "/book.csv");
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    QCOMPARE(rig.Window->RowsShown(), 2);
    // With CsvEnable set, a run into book.csv leaves a non-empty book.xlsx beside it after its two
    // rows.
    QVERIFY(QFileInfo(rig.Folder() + "/book.xlsx").size() > 0);
    QVERIFY(rig.Prompt.Texts.empty());
}

void TestMainWindow::captureSettingsAndHelpFromTheMenu()
{
    CWindowRig rig(FrontOptions(0));
    QString opened;
    rig.Runner.Answer = [&](QDialog& dialog) {
        opened = dialog.windowTitle();
        // Only the capture settings dialog has a 1014 field; the help dialog is accepted
        // unchanged.
        if (auto* filter = dialog.findChild<QLineEdit*>(ControlName(1014)))
            filter->setText("500");
        dialog.accept();
        return dialog.result();
    };
    rig.Window->MenuAction(kMenuCaptureSet)->trigger();
    QCOMPARE(opened, QString("Capture Settings"));
    QCOMPARE(rig.Window->Config().FilterTime, 500);
    rig.Window->MenuAction(kMenuHelp)->trigger();
    QCOMPARE(opened, QString("Version Information"));
    // Runs counts the dialogs shown through the runner: one for capture settings and one for help.
    QCOMPARE(rig.Runner.Runs, 2);
    // "Measurement Set." waits for its dialog to be plugged in.
    QVERIFY(!rig.Window->MenuAction(kMenuMeasurementSet)->isEnabled());
    QVERIFY(rig.Window->MenuAction(kMenuSelfCheck)->isEnabled());
    QVERIFY(rig.Prompt.Texts.empty());
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
