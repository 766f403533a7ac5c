// The main window and the communication dialog as an operator uses them: the port in use stays
// chosen, the menu bar answers the keyboard, the path field names the file written, the
// communication settings keep their place, and the status bar, the statistics and the live view
// follow a run against the simulator.
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "host/run_statistics.h"
#include "ui/channel_map.h"
#include "ui/com_test_dlg.h"
#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "ui/single_instance.h"
#include "ui/statistics_table.h"
#include "ui/ui_common.h"
#include "window_rig.h"

namespace {

// Builds the rig options shared by most tests here: the simulated model and serial, the method,
// and a run limited to count rows with LogInterval 0; theStatusBarFollowsARun shows the effect,
// where Front(2, 3) ends with "Rows: 3 / 3".
RigOptions Front(int32_t method, int32_t count)
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Sim.Serial = "ST31";
    options.Method = method;
    options.Configure = [count](CSettingData& config) {
        config.LogLimit = count;
        config.LogInterval = 0;
    };
    return options;
}

// A scan of six channels over Front's four rows, which statisticsAndLiveViewFollowEveryScan relies
// on: it checks tiles CH1 to CH6, six statistics rows and four recorded scans.
RigOptions MuxScan()
{
    RigOptions options = Front(2, 4);
    ScriptMuxScan(options.Sim, 6, 3);
    return options;
}

// Drops the mnemonic markers so a caption compares as shown, for example "&Help" gives "Help"; a
// doubled "&&" loses both signs as well.
QString Stripped(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

} // namespace

// Qt Test runs each private slot below as one test case, in the order declared, under the
// application made by QTEST_MAIN.
class TestWindowFaults : public QObject {
    Q_OBJECT

private slots:
    void theCommunicationDialogKeepsThePortInUse();
    void switchingTheInterfaceMovesNothing();
    void theMenuBarAnswersAltLettersAndF10();
    void f10AndTheArrowsWalkTheMenuBarAsShown();
    void thePathFieldNamesTheWorkbookWritten();
    void theStatusBarFollowsARun();
    void statisticsAndLiveViewFollowEveryScan();
    void aSecondStartBringsTheFirstToTheFront();
    void theInstanceMarkIsTheUsersOwnAndAMarkNotMadeIsTold();
    void eachStartTakesANewFileWhenAsked();
    void theStatusBarSaysWhileALostLinkIsTriedAgain();
    void startAtAnInstrumentHeldElsewhereSaysSo();
};

// The port list is filled from the port source's names, but the link holds a path, so the dialog
// must find "Simulated" by matching the path; a second opening then shows whether OK wrote back a
// value that picks the same entry again.
void TestWindowFaults::theCommunicationDialogKeepsThePortInUse()
{
#ifdef _WIN32
    QSKIP("no pseudo-terminals on Windows; this needs a real COM port");
#endif
    SimOptions options;
    options.Model = "VX6207-02";
    CSimulator sim(options);
    QVERIFY(sim.StartPty());
    const std::string pty = sim.PtyPath();
    // The simulated port sits between two other entries, so a dialog that fell back to the first
    // or last entry would fail the comparison below.
    CFixedPortSource ports({ { "ttyS0", "/dev/ttyS0", "" }, { "Simulated", pty, "" }, { "ttyS1", "/dev/ttyS1", "" } });
    CInstrumentLink link;
    link.ComPort = pty; // as the configuration's ComNo gives it
    link.BaudRate = 19200;
    CTestPrompt prompt;
    // Each opening builds a new dialog over the same link, so the second opening reads whatever
    // the first one's OK left in the link.
    for (int opening = 0; opening < 2; ++opening) {
        CComTestDlg dialog(link, ports, prompt);
        dialog.show();
        auto* portList = dialog.findChild<QComboBox*>(ControlName(1041));
        QCOMPARE(portList->currentText(), QString("Simulated"));
        QCOMPARE(dialog.findChild<QComboBox*>(ControlName(1006))->currentText(), QString("19200"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(ControlName(1)), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(link.ComPort, pty); // OK on an untouched dialog changes nothing
        QCOMPARE(link.BaudRate, 19200u);
    }
    // No message was raised on any opening.
    QVERIFY(prompt.Texts.empty());
}

// The five controls and the dialog's own frame must keep their geometry when the interface choice
// swaps which controls are shown.
void TestWindowFaults::switchingTheInterfaceMovesNothing()
{
    CInstrumentLink link;
    CFixedPortSource ports({ { "ttyS0", "/dev/ttyS0", "" } });
    CTestPrompt prompt;
    CComTestDlg dialog(link, ports, prompt);
    dialog.show();
    // Geometry is read only after the window is exposed, so the rectangles come from a laid-out
    // dialog rather than from defaults.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto places = [&] {
        std::vector<QRect> rects;
        for (const int id : { 1161, 1030, 1032, 1, 1040 })
            rects.push_back(dialog.Control(id)->geometry());
        rects.push_back(dialog.geometry());
        return rects;
    };
    const std::vector<QRect> com = places();
    ClickControl(dialog.Control(1163));
    // Lets the pending layout and show/hide events run before the places are measured again.
    QCoreApplication::processEvents();
    // The click really switched pages: control 1164 is now shown and the port list hidden.
    QVERIFY(dialog.Control(1164)->isVisible() && !dialog.Control(1041)->isVisible());
    QCOMPARE(places(), com);
    // Switching back must restore the same places too, not just leave the second page's.
    ClickControl(dialog.Control(1162));
    QCoreApplication::processEvents();
    QCOMPARE(places(), com);
}

// Each top-level entry needs its own Alt letter, the captions must read as listed, and keyboard
// use must run commands exactly once.
void TestWindowFaults::theMenuBarAnswersAltLettersAndF10()
{
    CWindowRig rig(Front(0, 3));
    CVxSampleDlg& window = *rig.Window;
    // Indexed by MenuAction's index, so this array needs at least kMenuCommandCount entries in
    // that order.
    const char* captions[]
        = { "Model Set.", "Capture Set.", "Communication Set.", "Measurement Set.", "Self-check", "Help" };
    QSet<QKeySequence> keys;
    auto* bar = window.findChild<QMenuBar*>();
    for (QAction* action : bar->actions()) {
        // mnemonic gives Alt plus the letter after '&' in the caption, or an empty sequence when
        // the caption has none.
        const QKeySequence key = QKeySequence::mnemonic(action->text());
        QVERIFY2(!key.isEmpty(), qPrintable(action->text()));
        QVERIFY2(!keys.contains(key), qPrintable(action->text())); // one letter each
        keys.insert(key);
    }
    for (int i = 0; i < kMenuCommandCount; ++i)
        QCOMPARE(Stripped(window.MenuAction(i)->text()), QString(captions[i]));

    // Alt and the letter run the command (Capture Set. opens its dialog, answered at once).
    QSignalSpy capture(window.MenuAction(kMenuCaptureSet), &QAction::triggered);
    const QKeySequence captureKey = QKeySequence::mnemonic(window.MenuAction(kMenuCaptureSet)->text());
    // The key part of the Alt sequence is sent with Alt added back, as an operator would press it.
    QTest::keyClick(&window, static_cast<Qt::Key>(captureKey[0].key()), Qt::AltModifier);
    QCOMPARE(capture.count(), 1);
    // The rig's runner answers the opened dialog at once and counts it as one run.
    QCOMPARE(rig.Runner.Runs, 1);

    // F10 marks the first entry; Right moves on; Enter runs it; Escape gives the keyboard back.
    QSignalSpy help(window.MenuAction(kMenuHelp), &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_F10);
    QCOMPARE(bar->activeAction(), window.MenuAction(kMenuModelSet));
    // Escape is sent to the bar, which holds the keyboard while an entry is marked.
    QTest::keyClick(bar, Qt::Key_Escape);
    QCOMPARE(bar->activeAction(), nullptr);
    QTest::keyClick(&window, Qt::Key_F10);
    // The walk is bounded by kMenuHelp presses, so a bar that never reaches Help ends the loop and
    // fails the comparison instead of spinning.
    for (int i = 0; i < kMenuHelp && bar->activeAction() != window.MenuAction(kMenuHelp); ++i)
        QTest::keyClick(bar, Qt::Key_Right); // a disabled entry is passed over
    QCOMPARE(bar->activeAction(), window.MenuAction(kMenuHelp));
    QTest::keyClick(bar, Qt::Key_Return);
    QCOMPARE(help.count(), 1);
    // Help's dialog is the second one the runner has answered.
    QCOMPARE(rig.Runner.Runs, 2);
    QVERIFY(rig.Prompt.Texts.empty());
}

void TestWindowFaults::f10AndTheArrowsWalkTheMenuBarAsShown()
{
    CWindowRig rig(Front(0, 3));
    CVxSampleDlg& window = *rig.Window;
    auto* bar = window.findChild<QMenuBar*>();
    // The View entry is a submenu, unlike the command entries, so Return on it must open it rather
    // than run anything.
    auto* view = window.findChild<QMenu*>(QStringLiteral("menuView"));
    QVERIFY(bar != nullptr && view != nullptr);
    // Keys go where the operator's keys go: to an open menu, else to the focused control.
    const auto press = [&](Qt::Key key) {
        // An open popup takes keys first; without one, the focused widget; without either, the
        // window itself.
        QWidget* target = QApplication::activePopupWidget();
        if (target == nullptr)
            target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : &window, key);
    };
    // Only enabled, visible entries are reachable by arrows, so only these form the expected
    // order.
    QList<QAction*> shown;
    for (QAction* action : bar->actions()) {
        if (action->isEnabled() && action->isVisible())
            shown << action;
    }
    QVERIFY(shown.contains(view->menuAction()));
    QSignalSpy modelSet(window.MenuAction(kMenuModelSet), &QAction::triggered);

    press(Qt::Key_F10);
    QList<QAction*> walked { bar->activeAction() };
    // One Right per shown entry wraps back to the start: with 4 shown entries F10 marks entry 0
    // and four Rights give 1, 2, 3, 0, so walked holds 5 actions.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        press(Qt::Key_Right);
        walked << bar->activeAction();
    }
    QCOMPARE(walked.mid(0, shown.size()), shown); // every entry, in the order shown
    QCOMPARE(walked.last(), shown.first()); // and round again
    // After the wrap the mark is on shown[0], so the first Left must land on the last entry, then
    // each earlier one, stopping at View.
    for (qsizetype i = shown.size() - 1; i >= 0; --i) {
        press(Qt::Key_Left);
        QCOMPARE(bar->activeAction(), shown[i]);
        if (shown[i] == view->menuAction())
            break;
    }
    // Enter on "View" works in its menu and runs nothing of another entry.
    press(Qt::Key_Return);
    // The menu opens asynchronously, so the check polls until it shows.
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(modelSet.count(), 0);
    press(Qt::Key_Escape);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(modelSet.count(), 0);
    QVERIFY(rig.Prompt.Texts.empty());
}

// The path field must always name the file the run writes, switching its extension with the chosen
// format.
void TestWindowFaults::thePathFieldNamesTheWorkbookWritten()
{
    RigOptions options = Front(2, 2);
    CWindowRig rig(options);
    rig.SetEdit(1005, rig.Folder() + "/run.csv");
    // Choosing the workbook format rewrites the field's extension at once, before any run.
    rig.Click(1012); // Save to Excel
    auto* field = rig.Control<QLineEdit>(1005);
    QCOMPARE(field->text(), rig.Folder() + "/run.xlsx");
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    // Front(2, 2) limits the run to two rows.
    QCOMPARE(rig.Window->RowsShown(), 2);
    QCOMPARE(field->text(), rig.Folder() + "/run.xlsx");
    // The workbook was written and is not empty, and no text file was made under the old name.
    QVERIFY(QFileInfo(field->text()).size() > 0);
    QVERIFY(!QFile::exists(rig.Folder() + "/run.csv"));
    // The status bar's last text, the file it reports, matches the field.
    QCOMPARE(rig.Window->StatusBar().Texts().last(), field->text());
    rig.Click(1011); // back to the text file, with its own extension
    QCOMPARE(field->text(), rig.Folder() + "/run.csv");
    QVERIFY(rig.Prompt.Texts.empty());
}

void TestWindowFaults::theStatusBarFollowsARun()
{
    CWindowRig rig(Front(2, 3));
    CMainStatusBar& bar = rig.Window->StatusBar();
    // The first text starts with the simulator's address and the model; the serial joins it only
    // once Start has identified the instrument.
    const QString address = QStringLiteral("LAN 127.0.0.1:%1").arg(rig.Sim.TcpPort());
    QVERIFY2(bar.Texts()[0].startsWith(address + "  VX6207-02"), qPrintable(bar.Texts()[0]));
    QCOMPARE(bar.Texts()[1], QString("Idle"));
    rig.SetEdit(1005, rig.Folder() + "/status.csv");
    rig.Click(1006);
    QVERIFY(rig.Window->Controller().WorkerExists());
    // The state reads Measuring straight after the click, while the worker exists.
    QCOMPARE(bar.Texts()[1], QString("Measuring"));
    QVERIFY(bar.Texts()[0].endsWith("S/N ST31")); // identified at Start
    QVERIFY(QTest::qWaitFor([&] { return rig.Window->RowsShown() >= 1; }, 20000));
    // The picture is taken only if the run is still going, since three rows may end before the
    // first row is seen.
    if (rig.Window->Controller().WorkerExists())
        CWindowRig::Shoot(bar, "status_bar_measuring.png");
    QVERIFY(rig.WaitIdle());
    const QStringList texts = bar.Texts();
    QCOMPARE(texts[1], QString("Idle"));
    // The texts read in order: connection, state, rows shown against the limit, elapsed time as
    // hh:mm:ss, reading rate, and file.
    QCOMPARE(texts[2], QString("Rows: 3 / 3"));
    QVERIFY2(texts[3].contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")), qPrintable(texts[3]));
    // A rate that failed to compute would show a leading minus.
    QVERIFY2(texts[4].endsWith(" readings/s") && !texts[4].startsWith("-"), qPrintable(texts[4]));
    QCOMPARE(texts[5], rig.Folder() + "/status.csv");
    // Three rows plus one header line, so the figures shown agree with what was written.
    QCOMPARE(rig.FileLines().size(), size_t(4)); // the header and three rows: the figures are the file's
}

void TestWindowFaults::statisticsAndLiveViewFollowEveryScan()
{
    CWindowRig rig(MuxScan());
    CVxSampleDlg& window = *rig.Window;
    rig.Click(1006);
    QVERIFY(window.Controller().WorkerExists());
    CListCtrlEx& list = window.StepList();
    // Holds the row count last compared, so each new scan is checked once.
    int sampled = 0;
    QStringList differences;
    // After each recorded scan the map and the list hold the same values.
    const bool ended = QTest::qWaitFor(
        [&] {
            // With no new row since the last poll there is nothing to compare; polling ends only
            // when the worker is gone.
            if (window.RowsShown() == sampled)
                return !window.Controller().WorkerExists();
            sampled = window.RowsShown();
            for (int channel = 1; channel <= 6; ++channel) {
                const QString tile = QString::fromStdString(window.LiveView().Map().Tile(channel).Value);
                // List row channel minus one holds channel's reading in column 2, the column the
                // tile's value is compared with.
                if (tile != list.CellText(channel - 1, 2))
                    differences << QStringLiteral("scan %1 CH%2: map %3, list %4")
                                       .arg(sampled)
                                       .arg(channel)
                                       .arg(tile, list.CellText(channel - 1, 2));
            }
            // The last scan is compared before the end is reported, since the worker may finish in
            // the same poll.
            return !window.Controller().WorkerExists();
        },
        30000);
    QVERIFY(ended);
    QVERIFY(rig.WaitIdle());
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    // Four scans seen, one per row of Front's limit.
    QCOMPARE(sampled, 4);

    // The table shows the summary the command line writes, row by row, and exports it.
    const CRunStatistics& statistics = window.LiveView().Model().Statistics();
    CStatisticsTable& table = window.Statistics();
    // The table's CSV and the statistics' CSV are the same text, so both exports agree.
    QCOMPARE(table.Csv(), statistics.FormatCsv());
    QCOMPARE(table.rowCount(), static_cast<int>(statistics.Channels().size()));
    QCOMPARE(table.rowCount(), 6);
    for (int row = 0; row < table.rowCount(); ++row) {
        const ChannelStatistics& channel = statistics.Channels()[static_cast<size_t>(row)];
        QCOMPARE(table.item(row, 0)->text(), QString::fromStdString(channel.Name));
        QCOMPARE(table.item(row, 1)->text().toLongLong(), channel.Readings);
        QCOMPARE(table.item(row, 2)->text().toLongLong(), channel.Passed);
        QCOMPARE(table.item(row, 3)->text().toLongLong(), channel.Failed);
    }
    // Row 2 is CH3: its failed column reads 4, one for each of the four scans.
    QCOMPARE(table.item(2, 3)->text(), QString("4")); // CH3 fails every scan
    QCOMPARE(table.item(2, 4)->text().toDouble(), 0.0);
    const QString exported = rig.Folder() + "/summary.csv";
    QVERIFY(table.ExportCsv(exported));
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The exported file holds exactly the statistics' CSV bytes.
    QCOMPARE(file.readAll().toStdString(), statistics.FormatCsv());
    CWindowRig::Shoot(window, "main_window_mux_scan_statistics.png");
}

void TestWindowFaults::aSecondStartBringsTheFirstToTheFront()
{
#ifdef _WIN32
    // The wake is a window message broadcast to top-level windows, of which offscreen has none;
    // the application's end-to-end test under Wine starts a second instance on real windows.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QSKIP("no native windows on the offscreen platform to receive the wake message");
#endif
    // A mark of this test's own, apart from any application running beside the suite.
    QTemporaryDir folder;
    // Both variables are saved first, then pointed at the test's folder, so the mark lands there
    // and not beside a running application's mark.
    const QByteArray earlier = qgetenv("TMPDIR");
    const QByteArray earlierRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", folder.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
    // The guard restores both on every exit, including a failed QVERIFY that returns early.
    const auto restore = qScopeGuard([&] {
        qputenv("TMPDIR", earlier);
        qputenv("XDG_RUNTIME_DIR", earlierRuntime);
    });
    QWidget window;
    window.show();
    // Counts wakes; the callback also raises the window so its state can be checked.
    int woken = 0;
    {
        CSingleInstance first;
        QVERIFY(first.Acquire());
        first.ListenForWake([&] {
            ++woken;
            BringToFront(window);
        });
        // Minimized before the second start, so only the wake can bring it back.
        window.showMinimized();
        CSingleInstance second;
        QVERIFY(!second.Acquire()); // still one instance only
        // The second start cannot take the mark, so it asks the holder to come forward instead.
        second.WakeHolder();
        // The wake arrives through the event loop, so it is waited for, up to ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return woken > 0; }, 10000));
        QVERIFY(!window.isMinimized() && window.isVisible());
    }
    // The mark goes with its holder: the next start runs.
    CSingleInstance next;
    // first was destroyed at the end of the block above, which gives its mark back for this start.
    QVERIFY(next.Acquire());
}

void TestWindowFaults::theInstanceMarkIsTheUsersOwnAndAMarkNotMadeIsTold()
{
#ifdef _WIN32
    QSKIP("the Windows mark is a named mutex");
#else
    QTemporaryDir folder;
    const QString shared = folder.filePath("shared");
    const QString runtime = folder.filePath("runtime");
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(runtime));
    const QByteArray earlier = qgetenv("TMPDIR");
    const QByteArray earlierRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] {
        qputenv("TMPDIR", earlier);
        qputenv("XDG_RUNTIME_DIR", earlierRuntime);
    });
    // TMPDIR now names the shared folder for every case below; XDG_RUNTIME_DIR changes per case.
    qputenv("TMPDIR", shared.toLocal8Bit());
    const QString lockName = QStringLiteral("/h_VX6207SAMPLE_Instance.lock");
    // Another user's mark, left in the folder every user shares, stands in no one's way.
    {
        // A mark left in the shared folder under the plain lock name; its first line is this
        // process's own pid, one that is surely alive.
        QFile stale(shared + lockName);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(QCoreApplication::applicationPid()) + "\nvx6207-app\nother\n");
    }
    // One way the runtime folder can be set, where the held mark should lie, and whether Acquire
    // reports a problem.
    struct SCase {
        const char* Name;
        QString Runtime; // empty: no runtime folder
        QString LockFile; // where the mark lies while held; empty: nowhere
        bool Told;
    };
    // A plain file given as the runtime folder, so nothing can be made inside it.
    const QString notAFolder = folder.filePath("file");
    {
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // With a runtime folder the mark lies there; without one it lies in the shared folder under a
    // name carrying the user id, clear of the stale mark; with an unusable one Acquire still
    // succeeds but reports the path.
    const SCase cases[] = {
        { "runtime folder", runtime, runtime + lockName, false },
        { "no runtime folder", QString(), shared + QStringLiteral("/h_VX6207SAMPLE_Instance-%1.lock").arg(getuid()),
            false },
        { "runtime folder unusable", notAFolder, QString(), true },
    };
    for (const SCase& test : cases) {
        // An empty Runtime removes the variable entirely rather than setting it empty.
        if (test.Runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", test.Runtime.toLocal8Bit());
        {
            // The block ends each case with first destroyed, so the next case starts with no mark
            // held.
            CSingleInstance first;
            QVERIFY2(first.Acquire(), test.Name);
            // A problem is reported exactly in the case marked Told.
            QCOMPARE(first.Problem().empty(), !test.Told);
            if (test.Told)
                QVERIFY2(QString::fromStdString(first.Problem()).contains(notAFolder), first.Problem().c_str());
            if (!test.LockFile.isEmpty()) {
                QVERIFY2(QFile::exists(test.LockFile), test.Name);
                // A second holder in the same process is refused, so the mark is exclusive and not
                // just per process; a refusal is not a problem.
                CSingleInstance second;
                QVERIFY2(!second.Acquire(), test.Name);
                QVERIFY(second.Problem().empty());
            }
        }
        // The file must be gone once its holder is destroyed.
        if (!test.LockFile.isEmpty())
            QVERIFY2(!QFile::exists(test.LockFile), test.Name); // given back at the end
    }
#endif
}

// Run twice with the same path: without NewFilePerRun the second run appends to the first file;
// with it, the second run picks a new file.
void TestWindowFaults::eachStartTakesANewFileWhenAsked()
{
    for (const bool fresh : { false, true }) {
        RigOptions options = Front(2, 2);
        // Replaces Front's whole Configure, so its limit and interval are repeated here.
        options.Configure = [fresh](CSettingData& config) {
            config.LogLimit = 2;
            config.LogInterval = 0;
            config.NewFilePerRun = fresh ? 1 : 0;
        };
        CWindowRig rig(options);
        const QString first = rig.Folder() + "/first.csv";
        rig.SetEdit(1005, first);
        QStringList written;
        for (int run = 0; run < 2; ++run) {
            rig.Click(1006);
            QVERIFY(rig.WaitIdle());
            // The field is read after each run, since a new file per run is shown there.
            written << rig.Control<QLineEdit>(1005)->text();
        }
        QCOMPARE(written[0], first);
        // Counts header lines by the "MeasValue" column name; -1 when the file cannot be opened.
        const auto headers = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).count(QStringLiteral("MeasValue"))
                                                  : -1;
        };
        if (!fresh) { // today's behaviour: the second run appends a second header
            QCOMPARE(written[1], first);
            QCOMPARE(headers(first), 2);
            continue;
        }
        // The new file keeps the .csv extension and the first file's folder.
        QVERIFY2(written[1] != first && written[1].endsWith(".csv"), qPrintable(written[1]));
        QCOMPARE(QFileInfo(written[1]).absolutePath(), rig.Folder());
        QCOMPARE(headers(first), 1);
        QCOMPARE(headers(written[1]), 1);
        // The status bar reports the new file, not the first one.
        QCOMPARE(rig.Window->StatusBar().Texts().last(), written[1]);
    }
}

void TestWindowFaults::theStatusBarSaysWhileALostLinkIsTriedAgain()
{
    // A limit of 1000 rows keeps the run going long enough to lose the link mid-run.
    RigOptions options = Front(2, 1000);
    // Front's Configure is kept and called first, then the reconnect time is added on top.
    const auto configure = options.Configure;
    options.Configure = [configure](CSettingData& config) {
        configure(config);
        config.ReconnectSeconds = 60;
    };
    CWindowRig rig(options);
    CMainStatusBar& bar = rig.Window->StatusBar();
    rig.SetEdit(1005, rig.Folder() + "/reconnect.csv");
    rig.Click(1006);
    QVERIFY(QTest::qWaitFor([&] { return rig.Window->RowsShown() >= 1; }, 20000));
    // Stopping the simulator drops the link while the worker still runs.
    rig.Sim.Stop();
    QVERIFY(QTest::qWaitFor(
        [&] { return bar.Texts()[1].startsWith(QString::fromUtf8("Reconnecting\u2026 (attempt ")); }, 20000));
    QVERIFY2(
        bar.Texts()[1].contains(QRegularExpression(", since \\d\\d:\\d\\d:\\d\\d\\)$")), qPrintable(bar.Texts()[1]));
    rig.Click(1007); // Stop works at once while the link is away
    QVERIFY(rig.WaitIdle());
    QCOMPARE(bar.Texts()[1], QString("Idle"));
    // Losing the link and stopping raised no message box.
    QVERIFY(rig.Prompt.Texts.empty());
}

void TestWindowFaults::startAtAnInstrumentHeldElsewhereSaysSo()
{
    RigOptions options = Front(2, 3);
    // The simulator accepts the connection but never answers.
    options.Sim.NeverAnswer = true; // another program holds the meter's one LAN session
    CWindowRig rig(options);
    // Anything prompted while building the rig is cleared, so only Start's messages are compared.
    rig.Prompt.Texts.clear();
    rig.SetEdit(1005, rig.Folder() + "/held.csv");
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    // The cause comes first, then the general failure, exactly these two messages in this order.
    QCOMPARE(rig.Prompt.Texts,
        (std::vector<std::string> { "No response.\nThe instrument accepted the connection but did not answer: another "
                                    "program may hold its session.",
            "Failed to start measurement." }));
}

QTEST_MAIN(TestWindowFaults)
#include "test_window_faults.moc"
