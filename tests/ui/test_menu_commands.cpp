// The main window's menu commands: their enable rules, the model change, the communication
// dialog's port written back, the measurement settings hook and the self-check.
#include <QAction>

#include "uilogic/small_dialog_logic.h"
#include "window_rig.h"

namespace {

// Builds rig options that set only the simulator's model string and leave every other option at
// its RigOptions default.
RigOptions ModelOptions(const char* model)
{
    RigOptions options;
    options.Sim.Model = model;
    return options;
}

// Answers "Model Setting" with the entry of a model.
std::function<int(QDialog&)> ChooseModel(int32_t code)
{
    // The combo is found by its control id and the entry is picked by its item data, not its
    // position, so list order does not matter; a code absent from the list gives index -1, which
    // clears the selection.
    return [code](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>(ControlName(1168));
        const int index = list->findData(code);
        list->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated in Qt, and activated is the operator's
        // signal, so it is emitted by hand.
        emit list->activated(index);
        dialog.accept();
        return int(QDialog::Accepted);
    };
}

} // namespace

class TestMenuCommands : public QObject {
    Q_OBJECT

private slots:
    void enablesFollowTheStateAndTheSettingsHook();
    void theModelComesBackThroughUnsetWithItsConditions();
    void communicationSetWritesThePortBack();
    void selfCheckResults();
    void aConfirmedDialogIsOnDiskBeforeTheWindowCloses();
};

void TestMenuCommands::enablesFollowTheStateAndTheSettingsHook()
{
    // Model VX6207-02 has no measurement-settings opener yet, so that command starts disabled
    // while the other five listed ones are enabled.
    CWindowRig rig(ModelOptions("VX6207-02"));
    CVxSampleDlg& window = *rig.Window;
    for (const int command : { kMenuModelSet, kMenuCaptureSet, kMenuCommunicationSet, kMenuSelfCheck, kMenuHelp })
        QVERIFY(window.MenuAction(command)->isEnabled());
    QVERIFY(!window.MenuAction(kMenuMeasurementSet)->isEnabled());
    QCOMPARE(window.StepList().rowCount(), 0);
    std::vector<int32_t> opened;
    // The opener records the model only when the window passes itself as parent (-1 otherwise),
    // then turns the MUX on without a scan to see the steps rebuilt.
    window.SetMeasSetOpener([&](QWidget* parent, int32_t model) {
        opened.push_back(parent == &window ? model : -1);
        rig.Data.MuxOn = 1; // the operator switched the MUX on, without a scan
        rig.Data.MuxScan = 0;
        return true;
    });
    QVERIFY(window.MenuAction(kMenuMeasurementSet)->isEnabled());
    window.MenuAction(kMenuMeasurementSet)->trigger();
    // Expecting {10} pins both the parent check and the model code the window passes for
    // VX6207-02.
    QCOMPARE(opened, std::vector<int32_t> { 10 });
    QCOMPARE(window.StepList().rowCount(), 42); // rebuilt for the MUX
    QVERIFY(rig.Control(1020)->isEnabled());

    // Choosing code 0 leaves the window with no model, so the loop checks every command index and
    // only Model Setting and Help stay enabled.
    rig.Runner.Answer = ChooseModel(0);
    window.MenuAction(kMenuModelSet)->trigger();
    QCOMPARE(window.State(), MainWindowState::NoModel);
    for (int command = 0; command < kMenuCommandCount; ++command)
        QCOMPARE(window.MenuAction(command)->isEnabled(), command == kMenuModelSet || command == kMenuHelp);
}

void TestMenuCommands::theModelComesBackThroughUnsetWithItsConditions()
{
    CWindowRig rig(ModelOptions("VX6207"));
    // Speed is set before the model changes so the loop can show that switching among codes 0, 8
    // and 9 keeps the conditions and asks nothing.
    rig.Data.Front.Cond.Speed = MeasSpeed::Fast;
    for (const int32_t code : { 0, 8, 9 }) {
        rig.Runner.Answer = ChooseModel(code);
        rig.Window->MenuAction(kMenuModelSet)->trigger();
        QCOMPARE(rig.Window->Config().ModelCode, code);
    }
    QCOMPARE(rig.Data.Front.Cond.Speed, MeasSpeed::Fast);
    QVERIFY(rig.Prompt.Texts.empty());
    QCOMPARE(rig.Text(1169), QString("Model:VX6207-01"));
    // Code 144 is the one change in this test that asks to initialise the settings, and afterwards
    // the record carries the new code.
    rig.Runner.Answer = ChooseModel(144);
    rig.Window->MenuAction(kMenuModelSet)->trigger();
    QCOMPARE(rig.Prompt.Texts, std::vector<std::string> { "Initialize the measurement settings." });
    QCOMPARE(rig.Data.ModelCode, 144);
}

void TestMenuCommands::communicationSetWritesThePortBack()
{
    RigOptions options = ModelOptions("VX6207-02");
    // With the link settings not kept, the dialog's choice is written back to the configuration
    // and applied to the rig's link.
    options.KeepLinkSettings = false;
    options.Ports = { { "Bench", "/dev/ttyVXBENCH0", "" }, { "Spare", "/dev/ttyVXBENCH1", "" } };
    CWindowRig rig(options);
    QCOMPARE(rig.Link.Interface, InterfaceKind::Lan);
    QString title;
    rig.Runner.Answer = [&](QDialog& dialog) {
        title = dialog.windowTitle();
        auto* com = dialog.findChild<QRadioButton*>(ControlName(1162));
        com->click();
        // Index 1 of the port list is the second port, "/dev/ttyVXBENCH1", as the asserts below
        // confirm; index 2 of the other list yields 38400.
        dialog.findChild<QComboBox*>(ControlName(1041))->setCurrentIndex(1);
        dialog.findChild<QComboBox*>(ControlName(1006))->setCurrentIndex(2);
        dialog.accept();
        return dialog.result();
    };
    rig.Window->MenuAction(kMenuCommunicationSet)->trigger();
    QCOMPARE(title, QString("Communication Settings"));
    QCOMPARE(rig.Window->Config().ComNo, std::string("/dev/ttyVXBENCH1"));
    QCOMPARE(rig.Window->Config().BaudRate, 38400);
    QCOMPARE(rig.Link.Interface, InterfaceKind::Com);
    QVERIFY(!rig.Link.IsOpen);
    // A run on a link of its own (the simulator) keeps the configured port.
    CWindowRig kept(ModelOptions("VX6207-02"));
    const std::string before = kept.Window->Config().ComNo;
    kept.Link.ComPort = "/dev/ttyVXOTHER";
    kept.Runner.Answer = [](QDialog&) { return int(QDialog::Rejected); };
    kept.Window->MenuAction(kMenuCommunicationSet)->trigger();
    QCOMPARE(kept.Window->Config().ComNo, before);
}

void TestMenuCommands::selfCheckResults()
{
    const char* header = "Self check result : ERROR\n Detail:\n";
    const struct {
        int Result;
        // The query whose reply the simulator garbles; an empty string garbles nothing.
        const char* Garble;
        bool Yes;
        std::string Text; // empty: nothing shown after the question
    } cases[] = {
        { 0, "", true, "Self check result : PASS\n" },
        { 5, "", true, std::string(header) + "  /CPU ROM Error\n  /Memory Error\n" },
        { 0, "*TST?", true, "Failed to execute Self-Check." },
        { 0, "", false, "" },
    };
    for (const auto& c : cases) {
        RigOptions options = ModelOptions("VX6207");
        options.Sim.SelfTestResult = c.Result;
        options.Sim.GarbleReplyTo = c.Garble;
        CWindowRig rig(options);
        rig.Prompt.Answer = c.Yes;
        MainWindowState shownIn = MainWindowState::NoModel;
        // Each prompt overwrites shownIn, so it ends up holding the window state during the last
        // message, which is the result when the operator said yes.
        rig.Prompt.WhileShown = [&](const std::string&) { shownIn = rig.Window->State(); };
        rig.Window->MenuAction(kMenuSelfCheck)->trigger();
        std::vector<std::string> expected { "Execute self-check?" };
        if (!c.Text.empty())
            expected.push_back(c.Text);
        QCOMPARE(rig.Prompt.Texts, expected);
        const std::vector<std::string> lines = rig.Sim.ReceivedLines();
        // *TST? goes out exactly once on yes; on no, not a single line reaches the simulator.
        QCOMPARE(std::count(lines.begin(), lines.end(), "*TST?"), c.Yes ? 1 : 0);
        if (!c.Yes)
            QVERIFY(lines.empty());
        else
            QCOMPARE(shownIn, MainWindowState::Idle); // the result comes after the busy state
        // Whatever the case, the window returns to Idle, the link is closed and the command can
        // run again.
        QCOMPARE(rig.Window->State(), MainWindowState::Idle);
        QVERIFY(!rig.Link.IsOpen);
        QVERIFY(rig.Window->MenuAction(kMenuSelfCheck)->isEnabled());
    }
}

void TestMenuCommands::aConfirmedDialogIsOnDiskBeforeTheWindowCloses()
{
    // What the configuration and the conditions on disk hold while the window is still open, as
    // a crash would leave them.
    struct Case {
        const char* Name;
        int Command;
        std::function<int(QDialog&)> Answer;
        // Checks one value as reloaded from disk, not as held in memory.
        std::function<bool(const CSettingData& config, const MeasSetData& data)> Kept;
    };
    const std::vector<Case> cases = {
        { "model", kMenuModelSet, ChooseModel(9),
            [](const CSettingData& config, const MeasSetData&) { return config.ModelCode == 9; } },
        { "capture", kMenuCaptureSet,
            [](QDialog& dialog) {
                dialog.findChild<QLineEdit*>(ControlName(1051))->setText(QStringLiteral("45"));
                dialog.accept();
                return dialog.result();
            },
            [](const CSettingData& config, const MeasSetData&) { return config.ReconnectSeconds == 45; } },
        { "communication", kMenuCommunicationSet,
            [](QDialog& dialog) {
                dialog.findChild<QRadioButton*>(ControlName(1162))->click();
                dialog.findChild<QComboBox*>(ControlName(1041))->setCurrentIndex(1);
                dialog.accept();
                return dialog.result();
            },
            [](const CSettingData& config, const MeasSetData&) { return config.ComNo == "/dev/ttyVXBENCH1"; } },
        { "measurement", kMenuMeasurementSet, {},
            [](const CSettingData&, const MeasSetData& data) { return data.Front.Cond.Speed == MeasSpeed::Fast; } },
    };
    for (const Case& c : cases) {
        RigOptions options = ModelOptions("VX6207");
        options.KeepLinkSettings = false;
        options.Ports = { { "Bench", "/dev/ttyVXBENCH0", "" }, { "Spare", "/dev/ttyVXBENCH1", "" } };
        CWindowRig rig(options);
        rig.Window->SetMeasSetOpener([&](QWidget*, int32_t) {
            rig.Data.Front.Cond.Speed = MeasSpeed::Fast;
            return true;
        });
        rig.Runner.Answer = c.Answer;
        rig.Window->MenuAction(c.Command)->trigger();
        // A fresh configuration and record are read back from the rig's folder while the window is
        // still open; a separate quiet prompt keeps the loader's messages out of rig.Prompt, and
        // its result is not used.
        CSettingData config(rig.Folder().toStdString());
        config.Load();
        MeasSetData data;
        CTestPrompt quiet;
        (void)LoadStartupSettings(config, {}, data, quiet);
        QVERIFY2(c.Kept(config, data), c.Name);
        QVERIFY2(rig.Prompt.Texts.empty(), c.Name);
    }
}

QTEST_MAIN(TestMenuCommands)
#include "test_menu_commands.moc"
