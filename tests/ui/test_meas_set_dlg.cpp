// The measurement settings dialog against the in-process simulator: sending, files, the page
// switch, the keyboard and the zero adjustment, driven through its buttons; pictures of its pages
// and of the zero adjustment's progress window.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "host/settings_diff.h"
#include "host/zero_adjust_run.h"
#include "settings/file_manager.h"
#include "ui/meas_set_dlg.h"
#include "ui/mux_set_dlg.h"
#include "ui/normal_set_dlg.h"
#include "ui/small_dialogs.h"
#include "uilogic/front_page_logic.h"
#include "uilogic/meas_set_logic.h"
#include "uilogic/mux_page_logic.h"
#include "window_rig.h"

namespace {

using namespace MeasSetControl;

// Looks up a control by the object name that ControlName gives its id; findChild returns null when
// no child has that name.
template <typename T> T* Child(QWidget& parent, int id)
{
    return parent.findChild<T*>(ControlName(id));
}

// The dialog of a model over the application's record, the simulator behind the link.
struct SDialog {
    // The prepare callback runs after the record is initialised and before the dialog is built, so
    // the dialog opens its pages on the changed record. Started and Exposed are not asserted here;
    // each test checks them itself.
    SDialog(int32_t model, SimOptions sim, const std::function<void(MeasSetData&)>& prepare = {})
        : Sim(std::move(sim))
    {
        // The simulator is asked for port 0, and the link reads its port back from TcpPort() below
        // rather than using a fixed number.
        Started = Sim.StartTcp(0);
        Link.Interface = InterfaceKind::Lan;
        Link.IpAddress = 0x7F000001;
        Link.TcpPort = Sim.TcpPort();
        Link.PausePercent = 0;
        InitMeasSetData(App, model);
        // ModelCode is set after InitMeasSetData so that prepare callbacks can already branch on
        // it, as the file test does with IsMuxModel(record.ModelCode).
        App.ModelCode = model;
        if (prepare)
            prepare(App);
        Dialog = std::make_unique<CMeasSetDlg>(model, &App, Link, Prompt, Runner);
        Dialog->show();
        Exposed = QTest::qWaitForWindowExposed(Dialog.get());
    }
    // Presses a dialog control by its id through ClickControl, as an operator would.
    void Click(int id) { ClickControl(Dialog->Control(id)); }
    // Counts exact matches among every line the simulator has received so far; the list is fetched
    // afresh on each call, so repeated calls see new traffic.
    size_t Received(const std::string& line) const
    {
        const std::vector<std::string> lines = Sim.ReceivedLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Transfers can finish after the click returns, so this polls for up to 10 seconds until the
    // line has arrived at least count times; on timeout it returns false and the caller's QVERIFY
    // fails.
    bool WaitReceived(const std::string& line, size_t count = 1)
    {
        return QTest::qWaitFor([&] { return Received(line) >= count; }, 10000);
    }

    // Members are destroyed in reverse order, so Dialog, declared last, goes first, before the
    // record, link, prompt and runner it was built on.
    CSimulator Sim;
    bool Started = false;
    bool Exposed = false;
    CInstrumentLink Link;
    MeasSetData App;
    CTestPrompt Prompt;
    CScriptedRunner Runner;
    std::unique_ptr<CMeasSetDlg> Dialog;
};

// Simulator options for the named instrument model.
SimOptions Meter(const char* model = "VX6207A-2")
{
    SimOptions options;
    options.Model = model;
    options.FrontCable = false; // the MUX answers
    return options;
}

// Turns auto range off at range 3 on the front terminals and on the first channel of the record's
// current MUX method, and enables that channel's first pin; the zero adjustment tests then read
// element 3 of the adjusted values.
void FixedRangeThree(MeasSetData& record)
{
    record.Front.Cond.AutoRange = 0;
    record.Front.Cond.Range = 3;
    record.Channels(record.MuxMeasMethod)[0].AutoRange = 0;
    record.Channels(record.MuxMeasMethod)[0].Range = 3;
    record.Pins(record.MuxMeasMethod)[0].Enable = 1;
}

// The messages shown, for the failure report.
QByteArray Joined(const std::vector<std::string>& texts)
{
    // Brackets each message so boundaries and empty messages stay visible: {"a", "b"} gives
    // "[a][b]".
    std::string joined;
    for (const std::string& text : texts)
        joined += "[" + text + "]";
    return QByteArray::fromStdString(joined);
}

// Asks the dialog to close the moment a progress window appears: a close request of the window
// system in the middle of a transfer.
class CCloseOnProgress final : public QObject {
public:
    // The filter is installed on the whole application because the progress window is created
    // during the click, after this object exists, and only an application-wide filter sees its
    // Show event.
    explicit CCloseOnProgress(QDialog& target)
        : m_target(target)
    {
        qApp->installEventFilter(this);
    }
    // Removing the filter on destruction limits the close request to the scope the test gives this
    // object.
    ~CCloseOnProgress() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the Show of a CMessDlg triggers the close; returning false lets every event, that
        // one included, carry on as usual.
        if (event->type() == QEvent::Show && qobject_cast<CMessDlg*>(watched) != nullptr)
            m_target.close();
        return false;
    }

private:
    // Held by reference: the dialog must outlive this filter.
    QDialog& m_target;
};

// What the dialog says beside its buttons about the last transfer.
QString DoneText(CMeasSetDlg& dialog)
{
    // A missing label yields a fixed text instead of a null pointer, so a failing comparison
    // prints something readable.
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("transferDone"));
    return label != nullptr ? label->text() : QStringLiteral("(no label)");
}

void Shoot(QWidget& widget, const QString& name)
{
    // Pictures go to the working directory under the given name; a failed save is not reported.
    widget.grab().save(QDir::currentPath() + QLatin1Char('/') + name);
}

} // namespace

// Each slot builds its own dialog and simulator, so no state carries from one test to the next.
class TestMeasSetDlg : public QObject {
    Q_OBJECT

private slots:
    void sendThenCancelKeepsTheConditionsApplied();
    void filesLoadOnlyForTheModelFamily();
    void aFileCutShortIsRefusedWithTheLineItLacks();
    void aTypedBinCellIsCommittedBySaveToFile();
    void saveToFileShowsThePagesErrorAndWritesNothing();
    void enterAndEscapeDoNotCloseTheDialog();
    void theMuxChoiceIsOfferedToMuxModelsOnly();
    void aPageSwitchKeepsAFailingPageAndCarriesTheSharedValues();
    void loadFromTheInstrumentRefillsThePages();
    void saveToPanelSendsFirstThenSavesTheChosenPanel();
    void zeroAdjustmentEndsByAnswerStopOrCloseBox();
    void theZeroAdjustWindowStaysInFrontOfTheDialog();
    void aFailedZeroAdjustIsToldAfterItsWindowCloses();
    void closeFromTheMenuRefreshesTheMainWindow();
    void anInstrumentOfAnotherModelIsRefusedByEveryTransfer();
    void compareListsWhatDiffersFromTheInstrument();
};

void TestMeasSetDlg::sendThenCancelKeepsTheConditionsApplied()
{
    SDialog rig(kModelVx6207A_2, Meter());
    QVERIFY(rig.Started && rig.Exposed);
    auto* range = Child<QComboBox>(rig.Dialog->FrontPage(), kFcRange);
    range->setCurrentIndex(5); // a fixed range
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as an operator's
    // choice would emit it.
    emit range->activated(5);
    {
        // The closer exists only for the duration of this click, so no later progress window
        // closes the dialog.
        const CCloseOnProgress closer(*rig.Dialog);
        rig.Click(kSendToInstrument);
    }
    QVERIFY(rig.Dialog->isVisible()); // not while the transfer used it
    QVERIFY2(rig.Prompt.Texts.empty(), Joined(rig.Prompt.Texts));
    QCOMPARE(rig.App.Front.Cond.AutoRange, 0);
    // Index 5 of the list is stored in the record as range 4.
    QCOMPARE(rig.App.Front.Cond.Range, 4);
    QVERIFY(rig.WaitReceived(":MUX:VAR:SET:END")); // the whole transfer ran
    // The link is closed again once the transfer ends.
    QCOMPARE(rig.Link.IsOpen, 0);
    // After this button the dialog's result is Rejected, yet the record still holds the range,
    // because sending had already applied it.
    rig.Click(2);
    QCOMPARE(rig.Dialog->result(), int(QDialog::Rejected));
    QCOMPARE(rig.App.Front.Cond.Range, 4);
}

void TestMeasSetDlg::filesLoadOnlyForTheModelFamily()
{
    // Each case saves a file from one model and loads it into a dialog of another; a null Refusal
    // means the load must be taken.
    struct SCase {
        int32_t Saved;
        int32_t Loading;
        const char* Refusal; // null: taken
    };
    const SCase cases[] = {
        { kModelVx6207A_2, kModelVx6207A_2, nullptr },
        { kModelVx6207A_1, kModelVx6207A_2, nullptr }, // same family: taken over
        { kModelVx6207A_2, kModelVx6207, kSettingFileModelDiffers },
        { kModelVx6207_02, kModelVx6208, kSettingFileModelDiffers },
        { kModelVx6208, kModelVx6207A_2, kSettingFileModelDiffers }, // stops at a key the A-2 does not know
    };
    QTemporaryDir folder;
    for (const SCase& test : cases) {
        // The same path is reused for every case and removed at the end of the loop, so each load
        // reads only that case's file.
        const QString path = folder.filePath(QStringLiteral("saved.vxf"));
        SDialog saver(test.Saved, Meter(), [](MeasSetData& record) {
            // MuxOn follows whether the saving model has a MUX, so the loader's MuxShown can be
            // checked against the file.
            record.MuxOn = IsMuxModel(record.ModelCode) ? 1 : 0;
            record.MuxScan = 0;
            record.Front.Cond.AutoRange = 0;
            record.Front.Cond.Range = 2;
            record.Front.AutoHold = 1;
        });
        saver.Runner.Chosen = path;
        saver.Click(kSaveToFile);
        QVERIFY2(saver.Prompt.Texts.empty(), Joined(saver.Prompt.Texts));
        QVERIFY(QFile::exists(path));

        SDialog loader(test.Loading, Meter());
        // Taken before the load so that a refusal can be shown to leave the pages exactly as they
        // were.
        const MeasSetData before = loader.Dialog->SettingsBlock();
        loader.Runner.Chosen = path;
        loader.Click(kLoadFromFile);
        const bool taken = test.Refusal == nullptr;
        MeasSetData expected = taken ? saver.Dialog->SettingsBlock() : before;
        // The loader keeps its own model code whatever the file says, so that field is overwritten
        // before comparing.
        expected.ModelCode = test.Loading;
        QVERIFY(loader.Dialog->SettingsBlock() == expected);
        QCOMPARE(loader.Dialog->MuxShown(), expected.MuxOn != 0);
        // A taken file must raise no message; a refused one exactly the one refusal text.
        std::vector<std::string> messages
            = taken ? std::vector<std::string> {} : std::vector<std::string> { test.Refusal };
        QVERIFY2(loader.Prompt.Texts == messages, Joined(loader.Prompt.Texts));
        QFile::remove(path);
    }
}

// A file cut at a line boundary would fill the pages with defaults for what it lacks, and a Send
// would then send them: it is refused with the first line it lacks, and the pages stay.
void TestMeasSetDlg::aFileCutShortIsRefusedWithTheLineItLacks()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cut.vxf"));
    SDialog saver(kModelVx6207_02, Meter());
    saver.Runner.Chosen = path;
    saver.Click(kSaveToFile);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // With more than 200 lines, keeping the first 100 surely drops real content rather than a
    // trailing blank line.
    QVERIFY(lines.size() > 200);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // split removed the newlines, so each kept line gets its own back and the file ends exactly at
    // a line boundary.
    for (int i = 0; i < 100; ++i)
        file.write(lines[i] + '\n');
    file.close();

    // The loader gets a speed of its own, so a load that overwrote the pages would show in the
    // comparison.
    SDialog loader(kModelVx6207_02, Meter(), [](MeasSetData& record) { record.Front.Cond.Speed = MeasSpeed::Fast; });
    const MeasSetData before = loader.Dialog->SettingsBlock();
    loader.Runner.Chosen = path;
    loader.Click(kLoadFromFile);
    QVERIFY(loader.Dialog->SettingsBlock() == before);
    QCOMPARE(loader.Prompt.Texts.size(), size_t { 1 });
    // Only the start is checked: the failure text, a newline, the path and ": ". The reason after
    // that is left free.
    QVERIFY2(loader.Prompt.Texts[0].starts_with(std::string(kFailedToLoadSettings) + "\n" + path.toStdString() + ": "),
        loader.Prompt.Texts[0].c_str());
}

void TestMeasSetDlg::aTypedBinCellIsCommittedBySaveToFile()
{
    QTemporaryDir folder;
    SDialog rig(kModelVx6207A_2, Meter(), [](MeasSetData& record) {
        record.Front.Cond.AutoRange = 0;
        record.Front.Cond.Range = 4;
        record.Front.BinOn = 1;
    });
    auto* bin = Child<CListCtrlEx>(rig.Dialog->FrontPage(), kFcBinList);
    QVERIFY(bin->isEnabled());
    // The centre of row 2, column 3; the first click selects the cell and the second opens its
    // editor, which the test then requires to be a QLineEdit.
    const QPoint centre = bin->visualRect(bin->model()->index(2, 3)).center();
    QTest::mouseClick(bin->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseClick(bin->viewport(), Qt::LeftButton, {}, centre);
    auto* edit = qobject_cast<QLineEdit*>(bin->Editor());
    QVERIFY(edit != nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "5.5"); // left open
    rig.Runner.Chosen = folder.filePath(QStringLiteral("bin.vxf"));
    // QPushButton::click() moves no focus, so the editor is never closed by losing focus and only
    // the save itself can commit the typed text.
    qobject_cast<QPushButton*>(rig.Dialog->Control(kSaveToFile))->click(); // a click that takes no focus
    QVERIFY2(rig.Prompt.Texts.empty(), Joined(rig.Prompt.Texts));
    // Reads the written file back independently of the dialog, for the same model.
    CFileManager file(rig.Prompt);
    QVERIFY(file.Load(rig.Runner.Chosen.toStdString(), kModelVx6207A_2));
    // The typed 5.5 is stored as 5500000000, that is 10^9 units per 1.
    QCOMPARE(file.Data.Front.BinBit[2].Upper, int64_t(5500000000));
    // The file dialog proposed a name of the model, never the filter as a name.
    QCOMPARE(rig.Runner.Starts, QStringList { QString::fromStdString(ModelNameOfCode(kModelVx6207A_2)) + ".vxf" });
}

void TestMeasSetDlg::saveToFileShowsThePagesErrorAndWritesNothing()
{
    QTemporaryDir folder;
    SDialog rig(kModelVx6207A_2, Meter(), [](MeasSetData& record) { record.Front.Cond.ScalingOn = 1; });
    auto* scaling = Child<QLineEdit>(rig.Dialog->FrontPage(), kFcScalingA);
    QVERIFY(scaling->isEnabled());
    scaling->selectAll();
    // 65537 is above the upper limit named in the expected message below.
    QTest::keyClicks(scaling, "65537");
    rig.Runner.Chosen = folder.filePath(QStringLiteral("refused.vxf"));
    rig.Click(kSaveToFile);
    // The message names the field and its limits, and it is the only message raised; the missing
    // file below shows nothing was written.
    QCOMPARE(rig.Prompt.Texts,
        std::vector<std::string> {
            "Scaling-A The set value is out of range. Please set at [2.000000e-04 <= x <= 1.999900e+03]" });
    QVERIFY(!QFile::exists(rig.Runner.Chosen));
    QCOMPARE(scaling->selectedText(), scaling->text()); // the offending field is shown to the operator
}

void TestMeasSetDlg::enterAndEscapeDoNotCloseTheDialog()
{
    SDialog rig(kModelVx6207A_2, Meter(), [](MeasSetData& record) { record.Front.Cond.TcOn = 1; });
    auto* edit = Child<QLineEdit>(rig.Dialog->FrontPage(), kFcTcT0);
    edit->setFocus();
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape })
        QTest::keyClick(edit, key);
    // Return is also sent to the send button itself; the count of :MUX:VAR:SET:END below shows no
    // transfer started.
    QTest::keyClick(rig.Dialog->Control(kSendToInstrument), Qt::Key_Return);
    QVERIFY(rig.Dialog->isVisible());
    QCOMPARE(rig.Dialog->result(), 0);
    QCOMPARE(rig.Received(":MUX:VAR:SET:END"), size_t(0)); // no button was pressed by Enter
}

void TestMeasSetDlg::theMuxChoiceIsOfferedToMuxModelsOnly()
{
    // Covers every model code except the unset one: the MUX radio must be enabled exactly for MUX
    // models, and both transfer captions carry the model's family name.
    for (const int32_t model : ModelCodes()) {
        if (model == kModelUnset)
            continue;
        SDialog rig(model, Meter());
        QCOMPARE(rig.Dialog->Control(kMuxRadio)->isEnabled(), IsMuxModel(model));
        const QString family = QString::fromStdString(ModelFamilyName(model));
        QCOMPARE(qobject_cast<QPushButton*>(rig.Dialog->Control(kSendToInstrument))->text(), "Send to " + family);
        QCOMPARE(qobject_cast<QPushButton*>(rig.Dialog->Control(kLoadFromInstrument))->text(), "Load from " + family);
    }
}

void TestMeasSetDlg::aPageSwitchKeepsAFailingPageAndCarriesTheSharedValues()
{
    SDialog rig(kModelVx6207A_2, Meter(), [](MeasSetData& record) { record.Front.Cond.ScalingOn = 1; });
    QVERIFY(!rig.Dialog->MuxShown());
    Shoot(*rig.Dialog, QStringLiteral("meas_set_front_vx6207a2.png"));
    auto* scaling = Child<QLineEdit>(rig.Dialog->FrontPage(), kFcScalingA);
    scaling->selectAll();
    QTest::keyClicks(scaling, "65537");
    // With an out-of-range scaling value, the switch is refused: the front page stays shown, its
    // radio stays checked and one message is raised.
    rig.Click(kMuxRadio);
    QVERIFY(!rig.Dialog->MuxShown());
    QVERIFY(Child<QRadioButton>(*rig.Dialog, kFrontRadio)->isChecked());
    QCOMPARE(rig.Prompt.Texts.size(), size_t(1));
    scaling->selectAll();
    // A value inside the limits, so the next switch can go through.
    QTest::keyClicks(scaling, "0.5");

    auto* frontOverRange = Child<QCheckBox>(rig.Dialog->FrontPage(), kFcOverRangeError);
    QVERIFY(!frontOverRange->isChecked());
    // A point near the left edge and vertically centred, so the click lands on the box itself
    // rather than beside its label.
    QTest::mouseClick(frontOverRange, Qt::LeftButton, {}, QPoint(6, frontOverRange->height() / 2));
    rig.Click(kMuxRadio);
    QVERIFY(rig.Dialog->MuxShown());
    QCOMPARE(rig.Dialog->MuxSelected(), 1);
    // The over-range choice made on the front page is carried to the MUX page by the switch.
    QVERIFY(Child<QCheckBox>(rig.Dialog->MuxPage(), kMcOverRangeError)->isChecked());
    Shoot(*rig.Dialog, QStringLiteral("meas_set_mux_vx6207a2.png"));
    auto* muxOverRange = Child<QCheckBox>(rig.Dialog->MuxPage(), kMcOverRangeError);
    QTest::mouseClick(muxOverRange, Qt::LeftButton, {}, QPoint(6, muxOverRange->height() / 2));
    const MeasSetData block = rig.Dialog->SettingsBlock();
    // The MUX box was just cleared, and the block follows the MUX page, now shown, rather than the
    // front page that still holds the checked box.
    QCOMPARE(block.Front.OverRangeError, 0); // the page shown decides
    rig.Click(kFrontRadio);
    // Switching back carries the cleared value to the front page, and no further message was
    // raised.
    QVERIFY(!frontOverRange->isChecked());
    QCOMPARE(rig.Prompt.Texts.size(), size_t(1));
}

void TestMeasSetDlg::loadFromTheInstrumentRefillsThePages()
{
    SDialog sender(kModelVx6207A_2, Meter(), [](MeasSetData& record) {
        record.MuxOn = 1;
        record.MuxMeasMethod = 1;
        record.Channels(1)[0].AutoRange = 0;
        // A fixed range on channel 0 of method 1, read back and compared below.
        record.Channels(1)[0].Range = LowestTwoWireRange(kModelVx6207A_2) + 1;
    });
    // The transfer label is empty until a transfer has run.
    QVERIFY(DoneText(*sender.Dialog).isEmpty());
    sender.Click(kSendToInstrument);
    QVERIFY2(sender.Prompt.Texts.empty(), Joined(sender.Prompt.Texts));
    QVERIFY2(
        DoneText(*sender.Dialog).startsWith(QString::fromLatin1(kSettingsSent)), qPrintable(DoneText(*sender.Dialog)));
    // A second dialog over another record reads what the instrument holds now.
    SDialog reader(kModelVx6207A_2, Meter());
    // Points the reader's link at the sender's simulator, so both dialogs work with one instrument
    // state.
    reader.Link.TcpPort = sender.Sim.TcpPort();
    QVERIFY(!reader.Dialog->MuxShown());
    reader.Click(kLoadFromInstrument);
    QVERIFY2(reader.Prompt.Texts.empty(), Joined(reader.Prompt.Texts));
    QVERIFY(reader.Dialog->MuxShown());
    const MeasSetData read = reader.Dialog->SettingsBlock();
    QCOMPARE(read.MuxMeasMethod, 1);
    QCOMPARE(read.Channels(1)[0].AutoRange, 0);
    QCOMPARE(read.Channels(1)[0].Range, LowestTwoWireRange(kModelVx6207A_2) + 1);
    // The reader's dialog shows the MUX page, yet the application record it was opened on keeps
    // MuxOn at 0.
    QCOMPARE(reader.App.MuxOn, 0); // reading changes only the dialog's copy
}

void TestMeasSetDlg::saveToPanelSendsFirstThenSavesTheChosenPanel()
{
    SDialog rig(kModelVx6207A_2, Meter(), [](MeasSetData& record) {
        record.MuxOn = 1;
        record.MuxFailStop = 1;
    });
    // Stands in for the operator in the panel dialog: it picks the first entry, types a name and
    // accepts.
    rig.Runner.Answer = [](QDialog& dialog) {
        dialog.findChild<QComboBox*>(ControlName(1000))->setCurrentIndex(0);
        dialog.findChild<QLineEdit*>(ControlName(1005))->setText("Jig_1");
        return int(QDialog::Accepted);
    };
    rig.Click(1121);
    QVERIFY2(rig.Prompt.Texts.empty(), Joined(rig.Prompt.Texts));
    const std::string name = ":SYSTem:PANel:NAME 31,\"Jig_1\"";
    QVERIFY(rig.WaitReceived(name)); // the last line: the instrument may still be reading it
    const std::vector<std::string> lines = rig.Sim.ReceivedLines();
    // If the SAVE line is missing, save is lines.end(): the first search then runs over every
    // line, but the second search finds nothing and the test fails.
    const auto save = std::find(lines.begin(), lines.end(), ":SYSTem:PANel:SAVE 31");
    QVERIFY(std::find(lines.begin(), save, ":MUX:VAR:SET:END") != save); // the conditions went first
    QVERIFY(std::find(save, lines.end(), name) != lines.end());
    QCOMPARE(rig.App.MuxFailStop, 1); // sending applied them
    QCOMPARE(rig.Link.IsOpen, 0);
    QVERIFY2(DoneText(*rig.Dialog).startsWith(QString::fromLatin1(kPanelSaved)), qPrintable(DoneText(*rig.Dialog)));
}

void TestMeasSetDlg::zeroAdjustmentEndsByAnswerStopOrCloseBox()
{
    // Each case ends a zero adjustment in one way. Aborts counts ":ABORt" lines after the start,
    // and Messages lists what must follow the mirror question.
    enum class EEnd { Answer, Failure, Stop, CloseBox, WindowClosed, Declined };
    struct SCase {
        const char* Name;
        bool Mux;
        EEnd End;
        size_t Aborts; // ":ABORt" after the start
        std::vector<std::string> Messages; // after the mirror question
    };
    const std::vector<SCase> cases = {
        { "front answer", false, EEnd::Answer, 0, {} },
        { "mux answer", true, EEnd::Answer, 0, {} },
        { "mux failure", true, EEnd::Failure, 0, { kFailedToCompleteZeroAdjust } },
        { "front stop", false, EEnd::Stop, 0, {} },
        { "mux stop", true, EEnd::Stop, 1, {} },
        { "mux close box", true, EEnd::CloseBox, 1, {} },
        { "mux progress window closed", true, EEnd::WindowClosed, 1, {} },
        { "declined", false, EEnd::Declined, 0, { kZeroAdjustNotExecuted } },
    };
    for (const SCase& test : cases) {
        SimOptions sim = Meter();
        // A 50 ms run ends by itself with an answer or a failure; a 600000 ms run is still going
        // when the test stops it or closes a window.
        sim.ZeroAdjustMs = test.End == EEnd::Answer || test.End == EEnd::Failure ? 50 : 600000;
        sim.ZeroAdjustFails = test.End == EEnd::Failure;
        SDialog rig(kModelVx6207A_2, sim, [&](MeasSetData& record) {
            record.MuxOn = test.Mux ? 1 : 0;
            FixedRangeThree(record);
        });
        // The mirror question is answered yes in every case but Declined.
        rig.Prompt.Answer = test.End != EEnd::Declined;
        rig.Click(kExecuteZeroAdjust);
        std::vector<std::string> messages { MirrorQuestionOf(kModelVx6207A_2) };
        messages.insert(messages.end(), test.Messages.begin(), test.Messages.end());
        if (test.End == EEnd::Declined) {
            QCOMPARE(rig.Prompt.Texts, messages);
            // Declining sends no :ADJust? at all.
            QCOMPARE(rig.Received(":ADJust?"), size_t(0));
            continue;
        }
        QVERIFY2(rig.Dialog->ZeroAdjustRunning(), test.Name);
        // While the adjustment runs, Save to file is disabled; it is enabled again once the run
        // ends.
        QVERIFY(!rig.Dialog->Control(kSaveToFile)->isEnabled());
        QVERIFY(rig.WaitReceived(":ADJust?"));
        // Cleared after :ADJust? arrives, so the abort count below sees only what the ending
        // sends.
        rig.Sim.ClearReceivedLines(); // the connect sequences have aborts of their own
        CMessDlg* window = rig.Dialog->ZeroAdjustWindow();
        QVERIFY(window != nullptr && window->isVisible());
        if (test.End == EEnd::Stop) {
            Shoot(*window, QStringLiteral("meas_set_zero_adjusting.png"));
            QTest::mouseClick(Child<QPushButton>(*window, kProgressStopControl), Qt::LeftButton);
        } else if (test.End == EEnd::CloseBox) {
            // Closing the dialog stands for its close box; this is the one case in which the
            // dialog ends hidden.
            rig.Dialog->close();
        } else if (test.End == EEnd::WindowClosed) {
            window->close();
        }
        QVERIFY2(QTest::qWaitFor([&] { return !rig.Dialog->ZeroAdjustRunning(); }, 10000), test.Name);
        QVERIFY(!window->isVisible());
        QCOMPARE(rig.Dialog->Control(kSaveToFile)->isEnabled(), true);
        QCOMPARE(rig.Prompt.Texts, messages);
        if (test.End == EEnd::Answer) {
            const MeasSetData values = rig.Dialog->SettingsBlock();
            const MeasCondition& adjusted = test.Mux ? values.Channels(values.MuxMeasMethod)[0] : values.Front.Cond;
            QCOMPARE(adjusted.ZeroAdjValue[3], int64_t(test.Mux ? 101 : 12)); // the simulator's offset
            QVERIFY2(DoneText(*rig.Dialog).startsWith(QString::fromLatin1(kZeroAdjustDone)), test.Name);
            continue;
        }
        QVERIFY2(!DoneText(*rig.Dialog).contains(QString::fromLatin1(kZeroAdjustDone)), test.Name);
        // The line that ends the transfer; an abort comes before it.
        QVERIFY2(rig.WaitReceived(test.Aborts > 0 ? ":ABORt" : ":MUX:VAR:SET:END"), test.Name);
        // An exact count: the table expects one abort for MUX stop and both MUX closes, none for
        // the front stop.
        QVERIFY2(rig.Received(":ABORt") == test.Aborts, test.Name);
        QCOMPARE(rig.Dialog->isVisible(), test.End != EEnd::CloseBox);
    }
}

void TestMeasSetDlg::theZeroAdjustWindowStaysInFrontOfTheDialog()
{
    SimOptions sim = Meter();
    // Long enough that the run is still going while window activation is checked.
    sim.ZeroAdjustMs = 600000;
    SDialog rig(kModelVx6207A_2, sim, [](MeasSetData& record) { FixedRangeThree(record); });
    rig.Click(kExecuteZeroAdjust);
    QVERIFY(rig.Dialog->ZeroAdjustRunning());
    CMessDlg* window = rig.Dialog->ZeroAdjustWindow();
    QVERIFY(window != nullptr && window->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A click on the disabled dialog activates it: the progress window comes back in front.
    rig.Dialog->activateWindow();
    // Waits up to 5 seconds for the progress window to take activation back from the dialog.
    QVERIFY(QTest::qWaitFor([&] { return window->isActiveWindow(); }, 5000));
    // Stops the run so the rig is torn down with no adjustment left running.
    QTest::mouseClick(Child<QPushButton>(*window, kProgressStopControl), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !rig.Dialog->ZeroAdjustRunning(); }, 10000));
}

void TestMeasSetDlg::aFailedZeroAdjustIsToldAfterItsWindowCloses()
{
    SimOptions sim = Meter();
    sim.ZeroAdjustMs = 50;
    sim.ZeroAdjustFails = true;
    SDialog rig(kModelVx6207A_2, sim, [](MeasSetData& record) { FixedRangeThree(record); });
    // Both flags start at the opposite of the expected result, so a callback that never ran fails
    // the test.
    bool windowShown = true;
    bool controlsEnabled = false;
    // Runs while a message is on screen; for the failure message it records whether the progress
    // window was still visible and whether the dialog's controls were enabled.
    rig.Prompt.WhileShown = [&](const std::string& text) {
        if (text != kFailedToCompleteZeroAdjust)
            return;
        const CMessDlg* window = rig.Dialog->ZeroAdjustWindow();
        windowShown = window != nullptr && window->isVisible();
        controlsEnabled = rig.Dialog->Control(kSaveToFile)->isEnabled();
    };
    rig.Click(kExecuteZeroAdjust);
    QVERIFY(QTest::qWaitFor([&] { return !rig.Dialog->ZeroAdjustRunning(); }, 10000));
    // The failure is told exactly once.
    QCOMPARE(rig.Prompt.Count(kFailedToCompleteZeroAdjust), 1);
    QVERIFY(!windowShown);
    QVERIFY(controlsEnabled);
}

void TestMeasSetDlg::closeFromTheMenuRefreshesTheMainWindow()
{
    RigOptions options;
    options.Sim = Meter("VX6207-02");
    CWindowRig rig(options);
    CVxSampleDlg& window = *rig.Window;
    // Menu actions now open the settings dialog on the rig's record, link, prompt and runner.
    rig.Window->SetMeasSetOpener(MeasSetOpener(rig.Data, rig.Link, rig.Prompt, rig.Runner));
    QCOMPARE(window.StepList().rowCount(), 0);
    struct SEnd {
        int Button;
        int RowsAfter;
    };
    // Cancel leaves the window as it was; Close applies the MUX choice and the list follows it.
    for (const SEnd end : { SEnd { 2, 0 }, SEnd { 1, 42 } }) {
        // Runs the dialog opened from the menu: it shows the dialog, chooses the MUX page, presses
        // the case's button and returns the dialog's result to the main window.
        rig.Runner.Answer = [&](QDialog& dialog) {
            auto& settings = static_cast<CMeasSetDlg&>(dialog);
            settings.show();
            // A dialog that never shows is returned as Rejected, which fails the row count
            // whenever the case expects rows.
            if (!QTest::qWaitForWindowExposed(&settings))
                return int(QDialog::Rejected);
            ClickControl(settings.Control(kMuxRadio));
            QTest::mouseClick(settings.Control(end.Button), Qt::LeftButton);
            return settings.result();
        };
        window.MenuAction(kMenuMeasurementSet)->trigger();
        QCOMPARE(window.StepList().rowCount(), end.RowsAfter);
        // The record's MUX flag is set only when the row count shows the dialog's choice was
        // applied.
        QCOMPARE(rig.Data.MuxOn, end.RowsAfter != 0 ? 1 : 0);
    }
    QVERIFY2(rig.Prompt.Texts.empty(), Joined(rig.Prompt.Texts));
}

void TestMeasSetDlg::anInstrumentOfAnotherModelIsRefusedByEveryTransfer()
{
    // Each button reaches a VX6208 simulator from a VX6207A-2 dialog. Each must raise only
    // kModelMismatch, leave the pages as they were and keep the dialog open.
    for (const int button : { kSendToInstrument, kLoadFromInstrument, kExecuteZeroAdjust, 3, kCompareWithInstrument }) {
        SDialog rig(kModelVx6207A_2, Meter("VX6208"));
        const MeasSetData before = rig.Dialog->SettingsBlock();
        rig.Click(button);
        QVERIFY2(rig.Prompt.Texts == std::vector<std::string> { kModelMismatch }, Joined(rig.Prompt.Texts));
        QVERIFY(rig.Dialog->SettingsBlock() == before);
        QVERIFY(rig.Dialog->isVisible());
        QCOMPARE(rig.Received(":MUX:VAR:SET:START"), size_t(0)); // nothing was sent or read
    }
}

void TestMeasSetDlg::compareListsWhatDiffersFromTheInstrument()
{
    SDialog sender(kModelVx6207A_2, Meter(), FixedRangeThree);
    QCOMPARE(qobject_cast<QPushButton*>(sender.Dialog->Control(kCompareWithInstrument))->text(),
        QString::fromStdString(CompareButtonCaption(kModelVx6207A_2)));
    QVERIFY(DoneText(*sender.Dialog).isEmpty());
    sender.Click(kSendToInstrument);
    QVERIFY2(sender.Prompt.Texts.empty(), Joined(sender.Prompt.Texts));
    QVERIFY2(
        DoneText(*sender.Dialog).startsWith(QString::fromLatin1(kSettingsSent)), qPrintable(DoneText(*sender.Dialog)));
    QStringList shown;
    // Records the window's title and its text, takes a picture and rejects. It relies on the
    // window holding a plain text edit.
    const auto capture = [&shown](QDialog& window) {
        shown << window.windowTitle() << window.findChild<QPlainTextEdit*>()->toPlainText();
        Shoot(window, "dialog_compare_with_instrument.png");
        return int(QDialog::Rejected);
    };
    sender.Runner.Answer = capture;
    sender.Click(kCompareWithInstrument);
    // The instrument measures on its front terminals: the MUX page was not compared, and it says so.
    const QString notCompared = "\n" + QString::fromLatin1(kMuxNotCompared) + "\n";
    // The text is kSettingsEqual, a newline, then the not-compared note, which is itself framed by
    // newlines.
    QCOMPARE(shown,
        QStringList({ QString::fromStdString(CompareButtonCaption(kModelVx6207A_2)),
            QString::fromLatin1(kSettingsEqual) + "\n" + notCompared }));

    // A dialog over other conditions lists each item that differs, in the pages' words.
    SDialog other(kModelVx6207A_2, Meter(), [](MeasSetData& record) {
        FixedRangeThree(record);
        record.Front.Cond.Speed = MeasSpeed::Fast;
        record.Front.Cond.AvgOn = 1;
    });
    // This dialog compares against the simulator that holds the sender's conditions.
    other.Link.TcpPort = sender.Sim.TcpPort();
    other.Runner.Answer = capture;
    shown.clear();
    other.Click(kCompareWithInstrument);
    QVERIFY2(other.Prompt.Texts.empty(), Joined(other.Prompt.Texts));
    QCOMPARE(shown.value(1),
        QString("Speed: FAST (settings) / SLOW2 (instrument)\nAverage: ON (settings) / OFF (instrument)\n")
            + notCompared);
    QCOMPARE(other.App.Front.Cond.Speed, MeasSpeed::Fast); // comparing changes nothing

    // An instrument that does not answer is told, and no list is shown.
    sender.Sim.Stop();
    // Reset so Runs counts only the windows shown by this last click.
    other.Runner.Runs = 0;
    other.Click(kCompareWithInstrument);
    // No list window was run, and at least one message was raised instead.
    QCOMPARE(other.Runner.Runs, 0);
    QVERIFY2(!other.Prompt.Texts.empty(), Joined(other.Prompt.Texts));
}

// QTEST_MAIN supplies main with the application object the widgets need. The moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMeasSetDlg)
#include "test_meas_set_dlg.moc"
