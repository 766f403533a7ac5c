// The status bar's field for the line server: each state of the forwarder in its words, followed
// as it changes, in red while the server cannot be reached, and no field without a server.
#include <QLabel>
#include <cstdlib>
#include <ctime>

#include "ui/main_status_bar.h"
#include "window_rig.h"

class TestServerStatus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachStateOfTheForwarderReadsInItsWords();
    void withoutAServerThereIsNoField();
};

void TestServerStatus::initTestCase()
{
    // The time of an outage reads on the station's clock: make that clock UTC for the texts below.
    QVERIFY(qputenv("TZ", "UTC0")); // setenv is not in the Windows runtime
    tzset();
}

void TestServerStatus::eachStateOfTheForwarderReadsInItsWords()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    CWindowRig rig(options);
    QVERIFY(rig.Started && rig.Saved);
    ForwardStatus now;
    rig.Window->SetServerStatusSource([&now] { return now; });
    const struct {
        ForwardStatus Status;
        const char* Text;
        bool Red;
    } cases[] = {
        { { ForwardState::InSync, 0, 0, "" }, "Server: in sync", false },
        { { ForwardState::Waiting, 1234, 0, "" }, "Server: 1234 rows waiting", false },
        { { ForwardState::Unreachable, 1234, 1796112000000 + 7 * 60000, "connection refused" },
            "Server: unreachable since 08:07 (connection refused)", true },
        { { ForwardState::InSync, 0, 0, "" }, "Server: in sync", false }, // back in sync: red no more
    };
    const auto* field = rig.Window->StatusBar().findChild<QLabel*>(QStringLiteral("statusServer"));
    QVERIFY(field != nullptr);
    for (const auto& c : cases) {
        now = c.Status;
        // The field follows on its own, at the next look at the forwarder.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Window->StatusBar().ServerText(), QString::fromLatin1(c.Text), 10000);
        QVERIFY(rig.Window->StatusBar().ServerShown());
        QCOMPARE(field->styleSheet().contains(QStringLiteral("red")), c.Red);
    }
    // A forwarder that stops being configured takes its field with it.
    now = ForwardStatus {};
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Window->StatusBar().ServerShown(), 10000);
    CWindowRig::Shoot(*rig.Window, "server_status_hidden.png");
}

void TestServerStatus::withoutAServerThereIsNoField()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    CWindowRig rig(options);
    QVERIFY(rig.Started && rig.Saved);
    QVERIFY(!rig.Window->StatusBar().ServerShown());
    QVERIFY(rig.Window->StatusBar().ServerText().isEmpty());
}

QTEST_MAIN(TestServerStatus)
#include "test_server_status.moc"
