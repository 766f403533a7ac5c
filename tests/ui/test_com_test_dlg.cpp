// "Communication Settings" against the simulator on a pseudo-terminal and on loopback TCP, and
// "Panel Name Set" against the simulator, with pictures of both.
#include <QTimer>
#include <memory>

#include "ui/com_test_dlg.h"
#include "ui/ip_address_edit.h"
#include "ui/panel_name_set_dlg.h"
#include "ui/small_dialogs.h"
#include "window_rig.h"

namespace {

// A search probes a port at several rates, so waits for it get a long limit, which only stops a
// broken test.
constexpr int kSearchWaitMs = 30000;

// A link to a simulator on loopback TCP.
struct SLanSim {
    // The options are built in a lambda that is called at once, since Sim is made from them in the
    // member initializer list.
    explicit SLanSim(const std::string& model)
        : Sim([&] {
            SimOptions options;
            options.Model = model;
            options.Serial = "LAN1";
            return options;
        }())
    {
        // The TCP port actually used is read back with TcpPort() just below.
        Started = Sim.StartTcp(0);
        // A link preset to LAN at the loopback address makes the dialog open in LAN mode.
        Link.Interface = InterfaceKind::Lan;
        Link.IpAddress = 0x7F000001;
        Link.TcpPort = Sim.TcpPort();
    }
    CSimulator Sim;
    bool Started = false;
    CInstrumentLink Link;
    // Tests compare its Texts with the messages the dialog is expected to show.
    CTestPrompt Prompt;
};

// Finds a dialog's control by its id through ControlName, as QWidget unless a type is given; null
// when absent.
template <typename T = QWidget> T* ControlOf(QDialog& dialog, int id)
{
    return dialog.findChild<T*>(ControlName(id));
}

// Focus is given first so Return is handled as if typed in that control.
void PressEnterIn(QWidget* widget)
{
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Return);
}

} // namespace

// Qt Test runs each private slot as a test of its own.
class TestComTestDlg : public QObject {
    Q_OBJECT

private slots:
    void aSearchFindsThePtyInstrumentAtItsRate();
    void lanModeRefusesBadTcpPortsAndTalks();
    void panelDialogPerModel();
    void savingAPanelNamesIt();
};

void TestComTestDlg::aSearchFindsThePtyInstrumentAtItsRate()
{
#ifdef _WIN32
    QSKIP("no pseudo-terminals on Windows; this needs a real COM port");
#endif
    SimOptions options;
    options.Model = "VX6207-02";
    options.Serial = "PTY7";
    // The dialog starts at 9600, so the search has to try other rates to find this one.
    options.BaudRate = 38400; // the instrument answers at this rate only
    CSimulator sim(options);
    QVERIFY(sim.StartPty());
    // The only port listed is the pseudo-terminal, named "Simulated".
    CFixedPortSource ports({ { "Simulated", sim.PtyPath(), "" } });
    CInstrumentLink link;
    CTestPrompt prompt;
    CComTestDlg dialog(link, ports, prompt);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Communication Settings"));
    // The dialog opens in COM mode: the port list shows and the IP address field is hidden.
    QVERIFY(ControlOf<QRadioButton>(dialog, 1162)->isChecked());
    QVERIFY(ControlOf(dialog, 1041)->isVisible());
    QVERIFY(!ControlOf(dialog, 1164)->isVisible());
    QCOMPARE(ControlOf<QComboBox>(dialog, 1041)->currentText(), QString("Simulated"));
    QCOMPARE(ControlOf<QComboBox>(dialog, 1006)->currentText(), QString("9600"));

    // The search asks first; the question is recorded and the search goes on, so the prompt
    // accepted it.
    QTest::mouseClick(ControlOf(dialog, 6), Qt::LeftButton);
    QCOMPARE(prompt.Texts, std::vector<std::string> { "Send [*idn?] to all ports?" });
    QVERIFY(dialog.Searching());
    auto* progress = dialog.findChild<CMessDlg*>();
    QVERIFY(progress != nullptr && progress->isVisible());
    // The progress label names the port and rate being probed, starting at 9600.
    QCOMPARE(progress->findChild<QLabel*>(ControlName(1136))->text(), QString("Searching Simulated at 9600 baud..."));
    // The window stays responsive: its events are served between the probes.
    bool served = false;
    // A zero-delay timer runs only when the event loop serves events; if it runs while the search
    // is on, served becomes true.
    QTimer::singleShot(0, &dialog, [&] { served = dialog.Searching(); });
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Searching(), kSearchWaitMs);
    QVERIFY(served);
    QVERIFY(!progress->isVisible());
    // The found row is renamed with the fields of the instrument's reply, and its rate is
    // selected.
    QCOMPARE(ControlOf<QComboBox>(dialog, 1041)->currentText(), QString("Simulated-ZORVI-VX6207-02-PTY7"));
    QCOMPARE(ControlOf<QComboBox>(dialog, 1006)->currentText(), QString("38400"));
    CWindowRig::Shoot(dialog, "com_test_after_search.png");

    // Enter sends from the command box only; the 50 ms poll shows the reply.
    ControlOf<QLineEdit>(dialog, 1005)->setText("*idn?");
    // Return in the port list must neither close the dialog nor open the link.
    PressEnterIn(ControlOf(dialog, 1041));
    QVERIFY(dialog.isVisible());
    QVERIFY(!link.IsOpen);
    // Return in the command box opens the link at the found rate and starts polling.
    PressEnterIn(ControlOf(dialog, 1005));
    QVERIFY(link.IsOpen && dialog.Polling());
    QCOMPARE(link.BaudRate, 38400U);
    QTRY_VERIFY(ControlOf<QLineEdit>(dialog, 1037)->text().startsWith("ZORVI,VX6207-02,PTY7,"));
    QVERIFY(dialog.isVisible());

    // Another rate closes the test connection; choosing the row again brings back the found rate.
    ControlOf<QComboBox>(dialog, 1006)->setCurrentIndex(0);
    QVERIFY(!link.IsOpen && !dialog.Polling());
    // Going through -1 makes choosing row 0 a real change, although row 0 was already selected.
    ControlOf<QComboBox>(dialog, 1041)->setCurrentIndex(-1);
    ControlOf<QComboBox>(dialog, 1041)->setCurrentIndex(0);
    QCOMPARE(ControlOf<QComboBox>(dialog, 1006)->currentText(), QString("38400"));
    PressEnterIn(ControlOf(dialog, 1005));
    QVERIFY(link.IsOpen);

    // Every way out but OK puts the link back as it was: the next measurement talks to the
    // instrument it talked to before, and nothing of the search is kept to be saved at exit.
    using CloseDialog = void (*)(CComTestDlg&);
    // Three ways to close without OK, each checked for the same outcome.
    const std::pair<const char*, CloseDialog> ways[] = {
        { "Cancel", [](CComTestDlg& d) { QTest::mouseClick(ControlOf(d, 1040), Qt::LeftButton); } },
        { "Escape", [](CComTestDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); } },
        { "close box", [](CComTestDlg& d) { d.close(); } },
    };
    // The first way closes the dialog above, which is still open; each later one opens a new
    // dialog, searches and sends so the link is open at the found port and rate before closing.
    for (const auto& [name, close] : ways) {
        // Each opening is a dialog of its own, as from the menu; the first is the one above.
        std::unique_ptr<CComTestDlg> opened;
        CComTestDlg* shown = &dialog;
        if (!dialog.isVisible()) {
            opened = std::make_unique<CComTestDlg>(link, ports, prompt);
            shown = opened.get();
            shown->show();
            QTest::mouseClick(ControlOf(*shown, 6), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!shown->Searching(), kSearchWaitMs);
            ControlOf<QLineEdit>(*shown, 1005)->setText("*idn?");
            PressEnterIn(ControlOf(*shown, 1005));
            QVERIFY2(link.IsOpen && link.ComPort == sim.PtyPath() && link.BaudRate == 38400U, name);
        }
        // After any of these the link is closed and back to its starting state: no port, 9600
        // baud, no search done and an empty port table.
        close(*shown);
        QVERIFY2(!shown->isVisible(), name);
        QCOMPARE(shown->result(), int(QDialog::Rejected));
        QVERIFY(!link.IsOpen);
        QVERIFY2(link.ComPort.empty(), name);
        QCOMPARE(link.BaudRate, 9600U);
        QCOMPARE(link.SearchDone, 0);
        QVERIFY2(link.PortTable.Size() == 0, name);
    }

    // OK keeps the instrument found.
    CComTestDlg again(link, ports, prompt);
    again.show();
    QTest::mouseClick(ControlOf(again, 6), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!again.Searching(), kSearchWaitMs);
    QTest::mouseClick(ControlOf(again, 1), Qt::LeftButton);
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QVERIFY(!link.IsOpen);
    QCOMPARE(link.ComPort, sim.PtyPath());
    QCOMPARE(link.BaudRate, 38400U);
    QCOMPARE(link.SearchDone, 1);
}

void TestComTestDlg::lanModeRefusesBadTcpPortsAndTalks()
{
    SLanSim lan("VX6208");
    QVERIFY(lan.Started);
    // No COM ports are listed, so COM mode has nothing to send to.
    CFixedPortSource none({});
    CComTestDlg dialog(lan.Link, none, lan.Prompt);
    dialog.show();
    QVERIFY(ControlOf<QRadioButton>(dialog, 1163)->isChecked());
    // The LAN controls show; the COM controls and the search button are hidden.
    for (const int id : { 1029, 1164, 1028, 1165 })
        QVERIFY(ControlOf(dialog, id)->isVisible());
    for (const int id : { 1027, 1031, 1041, 1006, 7, 6 })
        QVERIFY(!ControlOf(dialog, id)->isVisible());
    QCOMPARE(ControlOf<QLineEdit>(dialog, 1165)->text(), QString::number(lan.Sim.TcpPort()));
    QCOMPARE(static_cast<CIpAddressEdit*>(ControlOf(dialog, 1164))->Address(), 0x7F000001U);
    CWindowRig::Shoot(dialog, "com_test_lan.png");

    auto* port = ControlOf<QLineEdit>(dialog, 1165);
    // Too large, not digits, empty and zero are each refused with the same message and the dialog
    // stays open.
    for (const char* bad : { "70000", "8a", "", "0" }) {
        port->setText(bad);
        QTest::mouseClick(ControlOf(dialog, 1), Qt::LeftButton);
        QVERIFY2(dialog.isVisible(), bad);
        QCOMPARE(lan.Prompt.Texts.back(), std::string("Failed to Port no."));
    }
    // Exactly one message per bad port, and the link keeps the port it had.
    QCOMPARE(lan.Prompt.Texts.size(), size_t { 4 });
    QCOMPARE(lan.Link.TcpPort, int32_t { lan.Sim.TcpPort() }); // never saved as 0

    port->setText(QString::number(lan.Sim.TcpPort()));
    ControlOf<QLineEdit>(dialog, 1005)->setText(QString::fromUtf8("*idn?"));
    // Send with a valid port sends the command and the reply appears in the reply box.
    QTest::mouseClick(ControlOf(dialog, 3), Qt::LeftButton);
    QTRY_VERIFY(ControlOf<QLineEdit>(dialog, 1037)->text().startsWith("ZORVI,VX6208,LAN1,"));
    // Editing the address closes the test connection.
    auto* address = static_cast<CIpAddressEdit*>(ControlOf(dialog, 1164));
    // Deleting a character in the address's last field counts as an edit.
    QTest::keyClick(address->Field(3), Qt::Key_Backspace);
    QVERIFY(!lan.Link.IsOpen && !dialog.Polling());

    // COM without ports: Send does nothing and says nothing.
    QTest::mouseClick(ControlOf(dialog, 1162), Qt::LeftButton, {}, QPoint(8, ControlOf(dialog, 1162)->height() / 2));
    QTest::mouseClick(ControlOf(dialog, 3), Qt::LeftButton);
    // Still four messages: Send in COM with no ports adds none.
    QCOMPARE(lan.Prompt.Texts.size(), size_t { 4 });
    QVERIFY(!lan.Link.IsOpen);
    QCOMPARE(lan.Link.Interface, InterfaceKind::Com);
}

void TestComTestDlg::panelDialogPerModel()
{
    // Each case gives the dialog a model and MUX flag; when Message is empty the list is expected
    // to have Count entries starting at First, e.g. MUX on VX6207-02 gives 8 panels from 31,
    // without MUX 30 from 1.
    const struct {
        const char* Sim;
        int32_t Model;
        bool Mux;
        const char* Message; // empty: the names are read
        int Count;
        const char* First;
    } cases[] = {
        { "VX6207-02", 10, true, "", 8, "31" },
        { "VX6207-02", 10, false, "", 30, "1" },
        { "VX6207", 8, true, "MUX is unsupported.", 0, "" },
        { "VX6207", 10, false, "The model setting and the model of the connection destination are different.", 0, "" },
    };
    for (const auto& c : cases) {
        SLanSim lan(c.Sim);
        QVERIFY(lan.Started);
        CPanelNameSetDlg dialog(c.Model, c.Mux, lan.Link, lan.Prompt);
        // ReadNames succeeds only when the names were read; either way the link is closed
        // afterwards.
        QCOMPARE(dialog.ReadNames(), c.Message[0] == '\0');
        QVERIFY(!lan.Link.IsOpen);
        if (c.Message[0] != '\0') {
            QCOMPARE(lan.Prompt.Texts, std::vector<std::string> { c.Message });
            continue;
        }
        auto* numbers = ControlOf<QComboBox>(dialog, 1000);
        QCOMPARE(numbers->count(), c.Count);
        QCOMPARE(numbers->itemText(0), QString(c.First));
        // The status field shows "-" for the first entry, which is unused here.
        QCOMPARE(ControlOf<QLineEdit>(dialog, 1006)->text(), QString("-"));
    }
}

void TestComTestDlg::savingAPanelNamesIt()
{
    SLanSim lan("VX6207-02");
    QVERIFY(lan.Started);
    CRecordingPrompt quiet;
    // Panel 31 is named beforehand through a separate prompt, so its messages are not counted in
    // lan.Prompt.
    QVERIFY(SavePanel(lan.Link, 31, "Oven_1", quiet));
    CScriptedRunner runner;
    std::vector<std::string> refusals;
    // The runner answers the dialog for the operator; any unexpected state returns Rejected, which
    // makes SaveToPanel fail below.
    runner.Answer = [&](QDialog& dialog) {
        // It opens on the first unused panel; the used one shows its name and "Saved".
        auto* numbers = ControlOf<QComboBox>(dialog, 1000);
        auto* name = ControlOf<QLineEdit>(dialog, 1005);
        // Panel 31 is used, so the dialog must open on 32.
        if (numbers->currentText() != "32")
            return int(QDialog::Rejected);
        numbers->setCurrentIndex(0);
        if (name->text() != "Oven_1" || ControlOf<QLineEdit>(dialog, 1006)->text() != "Saved")
            return int(QDialog::Rejected);
        // Index 1 is panel 32, since the MUX list starts at 31.
        numbers->setCurrentIndex(1);
        dialog.show();
        CWindowRig::Shoot(dialog, "panel_name_set.png");
        // "bad-name" holds a character that is not allowed and "" is empty; if either were taken,
        // the dialog would close and the message check below would fail.
        for (const char* bad : { "bad-name", "" }) {
            name->setText(bad);
            QTest::mouseClick(ControlOf(dialog, 1), Qt::LeftButton);
            if (!dialog.isVisible())
                return int(QDialog::Accepted);
        }
        name->setText("Line_3");
        QTest::mouseClick(ControlOf(dialog, 1), Qt::LeftButton);
        return dialog.result();
    };
    QVERIFY(SaveToPanel(nullptr, runner, lan.Link, lan.Prompt, 10, true));
    QCOMPARE(lan.Prompt.Texts, (std::vector<std::string> { "Please use 0-9 or A-z.", "Panel name not entered." }));
    // The simulator reads the last line on its own thread, after the link has closed: wait for it.
    const auto received = [&lan](const char* line) {
        const std::vector<std::string> lines = lan.Sim.ReceivedLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), std::string(line)));
    };
    QTRY_COMPARE(received(":SYSTem:PANel:NAME 32,\"Line_3\""), 1);
    QCOMPARE(received(":SYSTem:PANel:SAVE 32"), 1);
    QVERIFY(!lan.Link.IsOpen);
    // Model 8 refuses MUX panels before anything is shown.
    runner.Runs = 0;
    // Model 8 with MUX fails without showing the dialog.
    QVERIFY(!SaveToPanel(nullptr, runner, lan.Link, lan.Prompt, 8, true));
    QCOMPARE(runner.Runs, 0);
}

QTEST_MAIN(TestComTestDlg)
#include "test_com_test_dlg.moc"
