// Alarms in the main window against the in-process simulator: each kind raises the band above the
// live view and the status bar's entry, "Stop on alarm" stops the run with its rows kept, and the
// "Alarms" group of Capture Settings checks its fields and keeps them in the configuration.
#include <QAction>
#include <QCheckBox>

#include "ui/alarm_banner.h"
#include "ui/main_status_bar.h"
#include "ui/small_dialogs.h"
#include "window_rig.h"

namespace {

// A front-terminal run by interval whose readings are `readings` in turn (the last repeats),
// judged against 0.9 to 1.1 ohm by the instrument and by the window.
RigOptions FrontRun(std::vector<double> readings, int rows, std::function<void(AlarmSettings&)> alarms)
{
    RigOptions options;
    options.Sim.Model = "VX6207";
    options.Sim.ChannelLimits[0] = { 0.9, 1.1 };
    options.Sim.ChannelReadings[0] = std::move(readings);
    options.Method = 2;
    options.Configure = [rows, alarms](CSettingData& config) {
        config.LogInterval = 0;
        config.LogLimit = rows;
        alarms(config.Alarms);
    };
    return options;
}

void SetFrontLimits(MeasSetData& data)
{
    data.Front.Cond.CompOn = 1;
    data.Front.Cond.CompMode = CompareMode::Abs;
    data.Front.Cond.CompUpper = 1100000000;
    data.Front.Cond.CompLower = 900000000;
}

} // namespace

class TestAlarms : public QObject {
    Q_OBJECT

private slots:
    void eachKindRaisesTheBandAndTheStatusEntry();
    void stopOnAlarmStopsTheRunWithItsRowsKept();
    void theAlarmsGroupChecksItsFieldsAndIsKept();
};

void TestAlarms::eachKindRaisesTheBandAndTheStatusEntry()
{
    const std::vector<double> steady = { 1.001, 1.0, 1.001, 1.0, 1.001, 1.0, 1.001, 1.0, 1.001, 1.0, 1.01 };
    struct Case {
        const char* Text;
        std::vector<double> Readings;
        std::function<void(AlarmSettings&)> Alarms;
    };
    const std::vector<Case> cases = {
        { "FRONT 3 consecutive FAIL", { 1.0, 1.5, 1.5, 1.5 }, [](AlarmSettings& a) { a.ConsecutiveFail = 3; } },
        { "FRONT yield 50.0 % over the last 4 scans", { 1.0, 1.0, 1.5, 1.5 },
            [](AlarmSettings& a) {
                a.YieldScans = 4;
                a.YieldPercent = 75.0;
            } },
        { "FRONT run rule 1 broken", steady, [](AlarmSettings& a) { a.RunRules = 1; } },
        { "FRONT Cpk 0.56 below 1.33 after 4 readings", { 1.0, 1.05, 1.0, 1.05 },
            [](AlarmSettings& a) {
                a.CpkBelow = 1.33;
                a.CpkAfter = 4;
            } },
    };
    for (const Case& c : cases) {
        CWindowRig rig(FrontRun(c.Readings, static_cast<int>(c.Readings.size()), c.Alarms));
        SetFrontLimits(rig.Data);
        CAlarmBanner& banner = rig.Window->AlarmBanner();
        QVERIFY(banner.isHidden());
        rig.Click(1006);
        QVERIFY2(rig.WaitIdle(), c.Text);
        QCOMPARE(rig.Window->RowsShown(), static_cast<int>(c.Readings.size())); // the run went on
        QVERIFY2(banner.isVisible(), c.Text);
        QCOMPARE(banner.Text(), QStringLiteral("ALARM: ") + QString::fromUtf8(c.Text));
        QVERIFY(rig.Window->StatusBar().AlarmShown());
        QCOMPARE(rig.Window->StatusBar().AlarmText(), QStringLiteral("Alarm: ") + QString::fromUtf8(c.Text));
        if (c.Text == cases.front().Text)
            CWindowRig::Shoot(*rig.Window, "main_window_alarm.png");
        // Closed by the operator, the band goes; the status bar keeps the run's last alarm.
        QTest::mouseClick(banner.findChild<QWidget*>(QStringLiteral("alarmClose")), Qt::LeftButton);
        QVERIFY(banner.isHidden());
        QVERIFY(rig.Window->StatusBar().AlarmShown());
        QVERIFY2(rig.Prompt.Texts.empty(), c.Text);
    }
}

void TestAlarms::stopOnAlarmStopsTheRunWithItsRowsKept()
{
    CWindowRig rig(FrontRun({ 1.0, 1.5 }, 500, [](AlarmSettings& a) {
        a.ConsecutiveFail = 2;
        a.StopOnAlarm = 1;
    }));
    SetFrontLimits(rig.Data);
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    const int rows = rig.Window->RowsShown();
    QVERIFY2(rows >= 3 && rows < 500, qPrintable(QString::number(rows)));
    QCOMPARE(static_cast<int>(rig.FileLines().size()), rows + 1); // header and every row shown
    QCOMPARE(rig.Window->Controller().AlarmStop(), std::string("FRONT 2 consecutive FAIL"));
    QCOMPARE(rig.Window->AlarmBanner().Text(),
        QStringLiteral("ALARM: FRONT 2 consecutive FAIL") + QString::fromUtf8(kAlarmStoppedSuffix));
    QVERIFY(rig.Prompt.Texts.empty());
    // The next Start clears the band: its alarms are the last run's.
    rig.Window->Config().Alarms = AlarmSettings {};
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    QVERIFY(rig.Window->AlarmBanner().isHidden());
    QVERIFY(!rig.Window->StatusBar().AlarmShown());
}

void TestAlarms::theAlarmsGroupChecksItsFieldsAndIsKept()
{
    RigOptions options;
    options.Sim.Model = "VX6207";
    CWindowRig rig(options);
    struct Case {
        int Field; // index into kAlarmFieldIds
        const char* Text;
        const char* Told; // empty: accepted
    };
    const std::vector<Case> cases = {
        { 0, "-1", "Enter an integer between 0 and 1000000." }, { 2, "100.5", "Enter a number between 0 and 100." },
        { 3, "x", "Enter a number between 0 and 10." }, { 4, "1", "Enter an integer between 2 and 1000000." },
        { 2, "87,5", "" }, // a decimal comma as the operator's system writes it
    };
    for (const Case& c : cases) {
        rig.Prompt.Texts.clear();
        rig.Runner.Answer = [&c](QDialog& dialog) {
            const auto field = [&dialog](int id) { return dialog.findChild<QLineEdit*>(ControlName(id)); };
            const char* texts[] = { "4", "10", "90", "1.33", "30" };
            for (size_t i = 0; i < kAlarmFieldIds.size(); ++i)
                field(kAlarmFieldIds[i])->setText(QString::fromUtf8(texts[i]));
            field(kAlarmFieldIds[static_cast<size_t>(c.Field)])->setText(QString::fromUtf8(c.Text));
            dialog.findChild<QCheckBox*>(ControlName(kRunRulesId))->setChecked(true);
            dialog.findChild<QCheckBox*>(ControlName(kStopOnAlarmId))->setChecked(true);
            dialog.accept();
            return dialog.result();
        };
        rig.Window->MenuAction(kMenuCaptureSet)->trigger();
        const bool accepted = std::string(c.Told).empty();
        QCOMPARE(rig.Prompt.Texts, accepted ? std::vector<std::string> {} : std::vector<std::string> { c.Told });
        CSettingData kept(rig.Folder().toStdString());
        kept.Load();
        QCOMPARE(kept.Alarms.ConsecutiveFail, accepted ? 4 : 0);
        if (accepted) {
            QCOMPARE(kept.Alarms.YieldScans, 10);
            QCOMPARE(kept.Alarms.YieldPercent, 87.5);
            QCOMPARE(kept.Alarms.CpkBelow, 1.33);
            QCOMPARE(kept.Alarms.CpkAfter, 30);
            QCOMPARE(kept.Alarms.RunRules, 1);
            QCOMPARE(kept.Alarms.StopOnAlarm, 1);
            QVERIFY(kept.LoadWarnings.empty());
        }
    }
}

QTEST_MAIN(TestAlarms)
#include "test_alarms.moc"
