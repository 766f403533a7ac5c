// The small dialogs: their captions, checks and results, and pictures of their look.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "link/instrument_link.h"
#include "ui/small_dialogs.h"
#include "ui/ui_common.h"

namespace {

// Shows the widget before grabbing it, so the picture is taken at its laid-out size, and saves it
// as a PNG in the current working directory, replacing any file of that name.
void Shoot(QWidget& widget, const QString& name)
{
    widget.show();
    widget.grab().save(QDir::currentPath() + QLatin1Char('/') + name);
}

// Finds a dialog's control by the object name ControlName gives its numeric id. It returns null
// when nothing matches, and the callers below use the result directly, so every id they pass must
// exist in the dialog.
template <typename T> T* Child(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(ControlName(id));
}

// Replaces the link's port table with one entry per name and keeps its five parallel vectors the
// same length. Each port gets "Serial (name)" as its friendly name, an empty serial number and
// label, and 9600 baud. That baud rate is why the capture settings later return 9600 instead of
// 4800.
void FillPorts(CInstrumentLink& link, std::vector<std::string> names)
{
    link.PortTable.Clear();
    for (const std::string& name : names) {
        link.PortTable.FriendlyNames.push_back("Serial (" + name + ")");
        link.PortTable.PortNames.push_back(name);
        link.PortTable.SerialNumbers.emplace_back();
        link.PortTable.Labels.emplace_back();
        link.PortTable.BaudRates.push_back(9600);
    }
}

} // namespace

// Each slot builds its dialog on its own, without a main window. It sets controls by id, clicks OK
// (id 1), and compares the dialog's result and values.
class TestSmallDialogs : public QObject {
    Q_OBJECT

private slots:
    void modelSettingReturnsTheChoiceOrTheModelItWasOpenedWith();
    void captureSettingsCheckTheFilterTimeBeforeChangingThePort();
    void captureSettingsKeepWhoMeasuresWhat();
    void messageWindowSendsStopOnlyWithItsButton();
    void versionInformation();
};

// Each case gives the model code the dialog opens with, the text shown for it, the list index
// chosen (-1 for none) and the code returned. For example, opening with 12 shows "Unset" and
// returns 12 when nothing is chosen, while choosing index 6 returns 2048.
void TestSmallDialogs::modelSettingReturnsTheChoiceOrTheModelItWasOpenedWith()
{
    const struct {
        int32_t OpenedWith;
        QString Shown;
        int Choice;
        int32_t Returned;
    } cases[]
        = { { 12, "Unset", -1, 12 }, { 10, "VX6207-02", -1, 10 }, { 12, "Unset", 6, 2048 }, { 8, "VX6207", 0, 0 } };
    for (const auto& c : cases) {
        CModelSetDlg dialog(c.OpenedWith);
        QCOMPARE(dialog.windowTitle(), QString("Model Setting"));
        auto* list = Child<QComboBox>(dialog, 1168);
        QCOMPARE(list->count(), 7);
        QCOMPARE(list->currentText(), c.Shown);
        QCOMPARE(Child<QPushButton>(dialog, 2)->text(), QString("Cancel"));
        // setCurrentIndex does not emit activated, which Qt emits only on a user's choice, so the
        // signal is emitted by hand to reach the dialog's handler.
        if (c.Choice >= 0) {
            list->setCurrentIndex(c.Choice);
            emit list->activated(c.Choice);
        }
        QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.ModelCode(), c.Returned);
        // Only the case opened with 10, which shows "VX6207-02", is photographed.
        if (c.OpenedWith == 10)
            Shoot(dialog, "dialog_model_setting.png");
    }
}

void TestSmallDialogs::captureSettingsCheckTheFilterTimeBeforeChangingThePort()
{
    CInstrumentLink link;
    FillPorts(link, { "/dev/ttyS0", "/dev/ttyUSB0" });
    link.ComPort = "/dev/ttyS0";
    CSettingData values("/nonexistent");
    values.ComNo = "/dev/ttyS0";
    values.BaudRate = 4800;
    values.Separator = 2;
    CRecordingPrompt prompt;
    CSetDialog dialog(values, link, prompt);
    QCOMPARE(dialog.windowTitle(), QString("Capture Settings"));
    // The port list stays hidden even with two ports, yet setting its index below is what later
    // moves ComNo and the link to /dev/ttyUSB0.
    QVERIFY(!Child<QComboBox>(dialog, 1000)->isVisibleTo(&dialog));
    QCOMPARE(Child<QComboBox>(dialog, 1007)->currentText(), QString("Tab"));
    QCOMPARE(Child<QCheckBox>(dialog, 1009)->text(), QString("MUX Judgment(at MUX-ON)"));
    Shoot(dialog, "dialog_capture_settings.png");
    Child<QComboBox>(dialog, 1000)->setCurrentIndex(1);
    Child<QCheckBox>(dialog, 1002)->setChecked(false);
    Child<QCheckBox>(dialog, 1050)->setChecked(true); // New file at each Start
    // "Time (ms)" refines the time field: it can be chosen only while "Time" is on.
    QCOMPARE(Child<QCheckBox>(dialog, 1052)->text(), QString("Time (ms)"));
    // Turning "Time" off after checking "Time (ms)" disables the box without unchecking it, which
    // is why SaveTimeMs reads 1 at the end.
    Child<QCheckBox>(dialog, 1052)->setChecked(true);
    Child<QCheckBox>(dialog, 1003)->setChecked(false);
    QVERIFY(!Child<QCheckBox>(dialog, 1052)->isEnabled());
    Child<QCheckBox>(dialog, 1003)->setChecked(true);
    QVERIFY(Child<QCheckBox>(dialog, 1052)->isEnabled());
    QCOMPARE(Child<QCheckBox>(dialog, 1053)->text(), QString("Save the measurement conditions with the results"));
    QVERIFY(Child<QCheckBox>(dialog, 1053)->isChecked()); // on by default
    Child<QCheckBox>(dialog, 1053)->setChecked(false);
    // Each case pairs a filter time with a reconnect time in seconds. 1001, -1, 86401, -1 and an
    // empty field are each refused with one prompt. The accepted pair is last, so OK is clicked
    // repeatedly on the same dialog and the values are read only after it.
    const struct {
        const char* Filter;
        const char* Reconnect;
        bool Accepted;
    } cases[] = { { "1001", "0", false }, { "-1", "0", false }, { "1000", "86401", false }, { "1000", "-1", false },
        { "1000", "", false }, { "1000", "60", true } };
    for (const auto& c : cases) {
        prompt.Texts.clear();
        Child<QLineEdit>(dialog, 1014)->setText(c.Filter);
        Child<QLineEdit>(dialog, 1051)->setText(c.Reconnect);
        QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
        QCOMPARE(dialog.result(), c.Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(prompt.Texts.size(), c.Accepted ? size_t(0) : size_t(1));
        // Nothing changes on a refused OK, not even the link's port.
        QCOMPARE(link.ComPort, std::string(c.Accepted ? "/dev/ttyUSB0" : "/dev/ttyS0"));
    }
    // Texts is cleared on each pass, so this holds only what the accepted OK added: nothing.
    QCOMPARE(prompt.Texts.size(), size_t(0));
    QCOMPARE(dialog.Values().FilterTime, 1000);
    QCOMPARE(dialog.Values().ReconnectSeconds, 60);
    QCOMPARE(dialog.Values().NewFilePerRun, 1);
    QCOMPARE(dialog.Values().SaveTimeMs, 1);
    QCOMPARE(dialog.Values().SaveSetup, 0);
    QCOMPARE(dialog.Values().ComNo, std::string("/dev/ttyUSB0"));
    QCOMPARE(dialog.Values().BaudRate, 9600); // 4800 is not offered
    QCOMPARE(dialog.Values().SaveDate, 0);
    QCOMPARE(dialog.Values().Separator, 2);

    // Without ports the port name stays as it was.
    CInstrumentLink bare;
    // With an empty port table, OK keeps COM7 in both the values and the link. values is reused
    // here and still carries the earlier settings apart from ComNo.
    bare.ComPort = "COM7";
    values.ComNo = "COM7";
    CSetDialog portless(values, bare, prompt);
    QTest::mouseClick(Child<QPushButton>(portless, 1), Qt::LeftButton);
    QCOMPARE(portless.Values().ComNo, std::string("COM7"));
    QCOMPARE(bare.ComPort, std::string("COM7"));
}

void TestSmallDialogs::captureSettingsKeepWhoMeasuresWhat()
{
    CInstrumentLink link;
    CSettingData values("/nonexistent");
    values.Operator = "Ann";
    values.Lot = "L1";
    values.PartNo = "P-100";
    CRecordingPrompt prompt;
    CSetDialog dialog(values, link, prompt);
    QCOMPARE(Child<QLineEdit>(dialog, kSetTraceIds[0])->text(), QString("Ann"));
    QCOMPARE(Child<QLineEdit>(dialog, kSetTraceIds[1])->text(), QString("L1"));
    QCOMPARE(Child<QLineEdit>(dialog, kSetTraceIds[2])->text(), QString("P-100"));
    // Field is an index into kSetTraceIds. On each pass the other two fields are set to "X", so
    // only one field can cause the refusal. The 64-character operator is accepted, so the limit
    // includes 64.
    const struct {
        int Field;
        QString Text;
        const char* Told; // empty: accepted
    } cases[] = {
        { 1, QString(65, QLatin1Char('L')), "Enter no more than 64 characters." },
        { 2, QStringLiteral("P\n1"), "Enter no control characters." },
        { 0, QString(64, QLatin1Char('A')), "" },
    };
    for (const auto& c : cases) {
        prompt.Texts.clear();
        for (size_t i = 0; i < kSetTraceIds.size(); ++i)
            Child<QLineEdit>(dialog, kSetTraceIds[i])->setText(i == static_cast<size_t>(c.Field) ? c.Text : "X");
        QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
        // An empty Told marks a case that must be accepted.
        const bool accepted = *c.Told == '\0';
        QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(prompt.Texts, accepted ? std::vector<std::string> {} : std::vector<std::string> { c.Told });
        // A refused OK changes nothing.
        QCOMPARE(dialog.Values().Lot, std::string(accepted ? "X" : "L1"));
    }
    // These values come from the last case, the only accepted one: 64 'A's for the operator and
    // "X" for the part number.
    QCOMPARE(dialog.Values().Operator, std::string(64, 'A'));
    QCOMPARE(dialog.Values().PartNo, std::string("X"));
}

void TestSmallDialogs::messageWindowSendsStopOnlyWithItsButton()
{
    // The dialog is run once without its Stop button and once with it.
    for (const bool withStop : { false, true }) {
        CMessDlg dialog(nullptr, withStop);
        QSignalSpy stops(&dialog, &CMessDlg::StopRequested);
        dialog.ShowProgress("Transferring settings to VX6207....");
        QCOMPARE(dialog.windowTitle(), QString("VX6207App message"));
        QCOMPARE(Child<QLabel>(dialog, 1136)->text(), QString("Transferring settings to VX6207...."));
        auto* stop = Child<QPushButton>(dialog, kProgressStopControl);
        // isVisible is true only because ShowProgress has shown the dialog; when the button is
        // left hidden it reads false.
        QCOMPARE(stop->isVisible(), withStop);
        if (withStop) {
            Shoot(dialog, "dialog_message_with_stop.png");
            QTest::mouseClick(stop, Qt::LeftButton);
        }
        // StopRequested fires only on the click; showing or closing the dialog emits nothing.
        QCOMPARE(stops.count(), withStop ? 1 : 0);
        QVERIFY(dialog.isVisible()); // its owner closes it
        dialog.CloseProgress();
        QVERIFY(!dialog.isVisible());
    }
}

void TestSmallDialogs::versionInformation()
{
    CAboutDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("Version Information"));
    QCOMPARE(Child<QLabel>(dialog, 1172)->text(), QString("VX6207 Sample Software"));
    QCOMPARE(Child<QLabel>(dialog, 1036)->text(), QString("Version 1.0.0.6"));
    // The licence label is found by its object name, not through ControlName.
    const auto* licence = dialog.findChild<QLabel*>(QStringLiteral("licence"));
    QVERIFY(licence != nullptr);
    QCOMPARE(licence->text(), QString("Licensed under the GNU General Public License, version 3 or later"));
    // Wide enough for the whole title in a bold title-bar font beside the icon and the buttons.
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPointSizeF(11.0);
    // Shooting first shows the dialog, so the width checked next is the laid-out one.
    Shoot(dialog, "dialog_version_information.png");
    QVERIFY(dialog.width() >= QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 120);
}

// QTEST_MAIN creates the application object and runs each private slot in the order they are
// declared.
QTEST_MAIN(TestSmallDialogs)
#include "test_small_dialogs.moc"
