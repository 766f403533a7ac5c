// The alarm monitor: each kind raised by the reading that makes its condition true, not by the one
// before it, once per occurrence, and again after the condition has cleared.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric_locale.h"
#include "base/user_prompt.h"
#include "host/alarm_monitor.h"
#include "settings/meas_set_data.h"
#include "temp_folder.h"

namespace {

// Integers multiply before dividing, so 11 * kOhm / 10 is exactly 1100000000, that is 1.1 ohm.
constexpr int64_t kOhm = 1000000000; // comparator values count nano-ohms

// The front terminals judged against 0.9 to 1.1 ohm.
MeasSetData FrontWindow()
{
    MeasSetData data;
    InitMeasSetData(data, 10);
    // Absolute mode: the window is the two values themselves, 0.9 to 1.1 ohm, matching the
    // judgements Feed writes.
    data.Front.Cond.CompOn = 1;
    data.Front.Cond.CompMode = CompareMode::Abs;
    data.Front.Cond.CompUpper = 11 * kOhm / 10;
    data.Front.Cond.CompLower = 9 * kOhm / 10;
    return data;
}

// Readings of the front terminals, each judged by the comparator as the instrument would.
std::vector<std::pair<size_t, std::string>> Feed(CAlarmMonitor& monitor, const std::vector<double>& readings)
{
    std::vector<std::pair<size_t, std::string>> texts;
    StepArrays steps;
    for (size_t i = 0; i < readings.size(); ++i) {
        // Readings reach the monitor as text in the exponent form, e.g. 1.5 as 1.50000E+00.
        steps.Values[0] = FormatC("%.5E", readings[i]);
        // Below 0: the comparator judged nothing (OFF).
        steps.Comps[0] = readings[i] < 0.0 ? "OFF" : readings[i] > 1.1 ? "HI" : readings[i] < 0.9 ? "LO" : "IN";
        // Only channel 0 is in the row. Every alarm is paired with the index of the reading that
        // raised it, which is what the cases compare.
        for (const RaisedAlarm& alarm : monitor.AddRow(steps, { 0 }, false, false)) {
            EXPECT_EQ(alarm.Channel, 0);
            EXPECT_EQ(alarm.Name, kFrontChannelName);
            texts.emplace_back(i, alarm.Text);
        }
    }
    return texts;
}

// 1.001 and 1.0 in turn: a steady process without a rule broken.
std::vector<double> Steady(size_t count, std::vector<double> then = {})
{
    std::vector<double> readings;
    for (size_t i = 0; i < count; ++i)
        readings.push_back(i % 2 == 0 ? 1.001 : 1.0);
    readings.insert(readings.end(), then.begin(), then.end());
    return readings;
}

// Starts from the defaults, under which no kind is on (the last case), and applies one change.
AlarmSettings With(void (*set)(AlarmSettings&))
{
    AlarmSettings settings;
    set(settings);
    return settings;
}

} // namespace

TEST(AlarmMonitor, EachKindIsRaisedByTheReadingThatMakesItTrueOncePerOccurrence)
{
    constexpr double F = 1.5; // fails (HI)
    constexpr double P = 1.0; // passes
    struct Case {
        const char* Label;
        AlarmSettings Settings;
        std::vector<double> Readings;
        std::vector<std::pair<size_t, std::string>> Expected; // reading index, text
    };
    const auto fail3 = With([](AlarmSettings& s) { s.ConsecutiveFail = 3; });
    const auto yield4 = With([](AlarmSettings& s) {
        s.YieldScans = 4;
        s.YieldPercent = 75.0;
    });
    const auto rules = With([](AlarmSettings& s) { s.RunRules = 1; });
    const auto cpk4 = With([](AlarmSettings& s) {
        s.CpkBelow = 1.33;
        s.CpkAfter = 4;
    });
    // fail3: readings 1 to 3 fail, so index 3 raises, and index 4 continues the run silently. The
    // pass at 5 clears it, and 6 to 8 raise again at 8. yield4: at index 3 the last four hold 3 of
    // 4, exactly 75 %, not below. Index 4 drops to 2 of 4 and raises. The yield stays below until
    // index 8 (3 of 4), and index 11 falls to 2 of 4 again.
    const std::vector<Case> cases = {
        { "three fails in a row, then again after a pass", fail3, { P, F, F, F, F, P, F, F, F },
            { { 3, "FRONT 3 consecutive FAIL" }, { 8, "FRONT 3 consecutive FAIL" } } },
        { "two fails in a row are not three", fail3, { F, F, P, F, F }, {} },
        { "75 % is not below 75 %", yield4, { P, P, P, F }, {} },
        { "below 75 % once, until it is back up", yield4, { P, P, P, F, F, F, P, P, P, P, F, F },
            { { 4, "FRONT yield 50.0 % over the last 4 scans" }, { 11, "FRONT yield 50.0 % over the last 4 scans" } } },
        { "readings judged neither way do not count", yield4, { P, P, P, -1.0, F }, {} },
        { "a jump beyond 3 sigma breaks rule 1", rules, Steady(16, { 1.01 }), { { 16, "FRONT run rule 1 broken" } } },
        { "a step within 3 sigma breaks nothing", rules, Steady(16, { 1.002 }), {} },
        { "a drift breaks rule 4 once", rules, Steady(16, std::vector<double>(10, 1.0008)),
            { { 23, "FRONT run rule 4 broken" } } },
        { "a capable process raises nothing", cpk4, Steady(4, {}), {} },
        { "Cpk 0.56 after four", cpk4, { 1.0, 1.05, 1.0, 1.05 },
            { { 3, "FRONT Cpk 0.56 below 1.33 after 4 readings" } } },
        { "not before the fourth", cpk4, { 1.0, 1.05, 1.0 }, {} },
        { "every kind off", AlarmSettings {}, { F, F, F, F, 1.2, 0.8 }, {} },
    };
    // In the Cpk case the window is 0.9 to 1.1 and the mean 1.025, 0.075 from the nearer upper
    // limit. With the moving-range sigma of the capability tests, 0.05 / 1.128 ≈ 0.0443, so Cpk =
    // 0.075 / 0.133 ≈ 0.56, raised at the fourth reading, index 3.
    const MeasSetData conditions = FrontWindow();
    // In the drift case ten readings at 1.0008 follow sixteen steady ones; only the eighth of
    // them, index 23, raises rule 4, and the two after it do not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        CAlarmMonitor monitor;
        // A fresh monitor for each case, started with that case's settings and the window it
        // judges against.
        monitor.Start(c.Settings, &conditions);
        EXPECT_EQ(Feed(monitor, c.Readings), c.Expected);
    }
}

// Each bad value is refused, left at its default and noted once under its own key.
TEST(AlarmMonitor, TheSettingsAreReadFromTheConfigurationAndWrittenBack)
{
    const CScopedTempFolder folder("vx-alarms");
    const std::string path = folder / "Vx6207App.ini";
    struct Case {
        const char* Line;
        const char* Key; // noted when not empty
        std::function<bool(const AlarmSettings&)> Read;
    };
    // YieldScans or StopOnAlarm alone leave Any() false, so neither turns monitoring on; CpkAfter
    // 1 and 12x are both refused and leave CpkAfter at 30.
    const std::vector<Case> cases = {
        { "ConsecutiveFail=4", "", [](const AlarmSettings& a) { return a.ConsecutiveFail == 4 && a.Any(); } },
        { "ConsecutiveFail=-4", "ConsecutiveFail", [](const AlarmSettings& a) { return a == AlarmSettings {}; } },
        { "YieldScans=10\nYieldPercent=87.5", "",
            [](const AlarmSettings& a) { return a.YieldScans == 10 && a.YieldPercent == 87.5 && a.Any(); } },
        { "YieldScans=10", "", [](const AlarmSettings& a) { return a.YieldScans == 10 && !a.Any(); } },
        { "YieldPercent=101", "YieldPercent", [](const AlarmSettings& a) { return a == AlarmSettings {}; } },
        { "RunRules=2", "RunRules", [](const AlarmSettings& a) { return a.RunRules == 0; } },
        { "CpkBelow=1.33\nCpkAfter=2", "",
            [](const AlarmSettings& a) { return a.CpkBelow == 1.33 && a.CpkAfter == 2; } },
        { "CpkAfter=1", "CpkAfter", [](const AlarmSettings& a) { return a.CpkAfter == 30; } },
        { "CpkAfter=12x", "CpkAfter", [](const AlarmSettings& a) { return a.CpkAfter == 30; } },
        { "StopOnAlarm=1", "", [](const AlarmSettings& a) { return a.StopOnAlarm == 1 && !a.Any(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // Rewritten from scratch for each case, so a key from an earlier case cannot carry over.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "[ALARM]\n" << c.Line << "\n";
        CSettingData config;
        config.IniFile = path;
        config.Load();
        EXPECT_TRUE(c.Read(config.Alarms));
        EXPECT_EQ(config.LoadWarnings.size(), std::string(c.Key).empty() ? 0U : 1U);
        // Exactly one warning, filed under the bad key; a good file gives none.
        EXPECT_EQ(config.LoadWarnings.count(c.Key), std::string(c.Key).empty() ? 0U : 1U);
    }
    // Every key written back as set, and read again the same.
    CSettingData config;
    config.IniFile = path;
    // Every field is given a value, so a key that Save left out would show as a difference after
    // loading.
    config.Alarms = AlarmSettings { 4, 10, 87.5, 1, 1.33, 25, 1 };
    CRecordingPrompt prompt;
    ASSERT_TRUE(config.Save(prompt));
    CSettingData again;
    again.IniFile = path;
    again.Load();
    EXPECT_EQ(again.Alarms, config.Alarms);
    // No warnings: everything Save wrote is accepted on reading.
    EXPECT_TRUE(again.LoadWarnings.empty());
}
