// Stopping a transfer of the measurement settings dialog part-way, against the in-process simulator
// answering slowly: Stop, Escape and the progress window's close box each end a Load, a Send and a
// Compare cleanly, and the next transfer works.
#include <QPushButton>
#include <QTimer>

#include "host/settings_diff.h"
#include "ui/meas_set_dlg.h"
#include "ui/small_dialogs.h"
#include "window_rig.h"

namespace {

using namespace MeasSetControl;

// Lines of a transfer that have reached the instrument before the operator stops it: well inside
// a front list of more than a hundred lines, well past the connect.
constexpr size_t kLinesBeforeStop = 24;

enum class EStopBy { StopButton, Escape, CloseBox };

// The dialog over the application's record, a simulator that takes its time behind the link.
struct SSlowDialog {
    SSlowDialog()
    {
        Started = Sim.StartTcp(0);
        Link.Interface = InterfaceKind::Lan;
        Link.IpAddress = 0x7F000001;
        Link.TcpPort = Sim.TcpPort();
        Link.PausePercent = 0;
        InitMeasSetData(App, kModelVx6207A_2);
        App.ModelCode = kModelVx6207A_2;
        // Pages that differ from what the instrument holds: a Load that went through would change them.
        App.Front.Cond.AutoRange = 0;
        App.Front.Cond.Range = 3;
        App.Front.Cond.ScalingOn = 1;
        Dialog = std::make_unique<CMeasSetDlg>(kModelVx6207A_2, &App, Link, Prompt, Runner);
        Dialog->show();
        Exposed = QTest::qWaitForWindowExposed(Dialog.get());
    }
    size_t Received(const std::string& line) const
    {
        const std::vector<std::string> lines = Sim.ReceivedLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    SimOptions Options = [] {
        SimOptions options;
        options.Model = "VX6207A-2";
        options.FrontCable = false;
        options.LatencyMs = 15; // every line waits for its reply: the transfer takes over a second
        return options;
    }();
    CSimulator Sim { Options };
    bool Started = false;
    bool Exposed = false;
    CInstrumentLink Link;
    MeasSetData App;
    CTestPrompt Prompt;
    CScriptedRunner Runner;
    std::unique_ptr<CMeasSetDlg> Dialog;
};

CMessDlg* ShownProgressWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<CMessDlg*>(window); progress != nullptr && progress->isVisible())
            return progress;
    }
    return nullptr;
}

// Once the transfer is under way (its window shown, lines past the connect received), stops it the
// way the operator chose; looks again at every turn of the transfer's event processing.
class CStopper final : public QObject {
public:
    CStopper(SSlowDialog& rig, EStopBy how)
        : m_rig(rig)
        , m_how(how)
        , m_before(rig.Sim.ReceivedLines().size())
    {
        m_timer.setInterval(0);
        QObject::connect(
            &m_timer, &QTimer::timeout, this, [this] { Look(); }, Qt::DirectConnection);
        m_timer.start();
    }
    bool Stopped() const { return m_stopped; }
    size_t LinesAtStop() const { return m_linesAtStop; }

private:
    void Look()
    {
        CMessDlg* window = ShownProgressWindow();
        if (m_stopped)
            return;
        m_linesAtStop = m_rig.Sim.ReceivedLines().size();
        if (window == nullptr || m_linesAtStop < m_before + kLinesBeforeStop)
            return;
        m_stopped = true;
        m_timer.stop();
        switch (m_how) {
        case EStopBy::StopButton:
            QTest::mouseClick(window->findChild<QPushButton*>(ControlName(kProgressStopControl)), Qt::LeftButton);
            break;
        case EStopBy::Escape:
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        case EStopBy::CloseBox:
            window->close();
            break;
        }
    }

    SSlowDialog& m_rig;
    EStopBy m_how;
    size_t m_before;
    QTimer m_timer;
    bool m_stopped = false;
    size_t m_linesAtStop = 0;
};

QByteArray Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += "[" + text + "]";
    return QByteArray::fromStdString(joined);
}

} // namespace

class TestMeasSetStop : public QObject {
    Q_OBJECT

private slots:
    void aStoppedTransferEndsCleanlyAndTheNextOneWorks_data();
    void aStoppedTransferEndsCleanlyAndTheNextOneWorks();
};

void TestMeasSetStop::aStoppedTransferEndsCleanlyAndTheNextOneWorks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("message");
    const struct {
        const char* Name;
        int Button;
        EStopBy How;
        const char* Message;
    } cases[] = {
        { "load, Stop", kLoadFromInstrument, EStopBy::StopButton, kLoadStopped },
        { "load, Escape", kLoadFromInstrument, EStopBy::Escape, kLoadStopped },
        { "load, close box", kLoadFromInstrument, EStopBy::CloseBox, kLoadStopped },
        { "send, Escape", kSendToInstrument, EStopBy::Escape, kSendStopped },
        { "send, close box", kSendToInstrument, EStopBy::CloseBox, kSendStopped },
        { "compare, Escape", kCompareWithInstrument, EStopBy::Escape, kCompareStopped },
        { "compare, close box", kCompareWithInstrument, EStopBy::CloseBox, kCompareStopped },
    };
    for (const auto& c : cases)
        QTest::newRow(c.Name) << c.Button << static_cast<int>(c.How) << QString::fromLatin1(c.Message);
}

void TestMeasSetStop::aStoppedTransferEndsCleanlyAndTheNextOneWorks()
{
    QFETCH(int, button);
    QFETCH(int, how);
    QFETCH(QString, message);
    SSlowDialog rig;
    QVERIFY(rig.Started && rig.Exposed);
    const MeasSetData pagesBefore = rig.Dialog->SettingsBlock();
    const size_t identitiesBefore = rig.Received("*idn?");
    size_t linesAtStop = 0;
    {
        const CStopper stopper(rig, static_cast<EStopBy>(how));
        ClickControl(rig.Dialog->Control(button)); // returns when the transfer has ended
        QVERIFY(stopper.Stopped());
        linesAtStop = stopper.LinesAtStop();
    }
    // One message, saying it was stopped; nothing ran to the end, and the window has gone.
    QCOMPARE(QString::fromStdString(Joined(rig.Prompt.Texts).toStdString()), "[" + message + "]");
    // After the stop only the resynchronisation and the tidy-up went out (a command may finish the
    // query it was in).
    QVERIFY(rig.Sim.ReceivedLines().size() <= linesAtStop + 8);
    QVERIFY(ShownProgressWindow() == nullptr);
    QVERIFY(rig.Dialog->isVisible());
    QCOMPARE(rig.Runner.Runs, 0); // no comparison was shown
    // The line was confirmed in step before the tidy-up: an identity query beyond the two connects.
    QCOMPARE(rig.Received("*idn?"), identitiesBefore + 3);
    QCOMPARE(rig.Link.IsOpen, 0);
    // A stopped Load leaves the pages as they were.
    QVERIFY(CompareSettings(pagesBefore, rig.Dialog->SettingsBlock()).empty());

    // The next transfer runs to its end over the same link: a Load brings what the instrument holds.
    rig.Prompt.Texts.clear();
    ClickControl(rig.Dialog->Control(kLoadFromInstrument));
    QVERIFY2(rig.Prompt.Texts.empty(), Joined(rig.Prompt.Texts));
    if (button != kSendToInstrument) // a stopped Send may have left part of the pages in the instrument
        QVERIFY(!CompareSettings(pagesBefore, rig.Dialog->SettingsBlock()).empty());
}

QTEST_MAIN(TestMeasSetStop)
#include "test_meas_set_stop.moc"
