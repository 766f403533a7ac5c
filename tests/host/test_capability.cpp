/*
 * Checks the capability figures kept per channel. Limits are derived from the comparator and, on
 * the MUX, from the pass condition. Cp, Cpk, Pp and Ppk are checked against their textbook
 * definitions, and each figure must be absent where it is undefined. Readings lying in a band just
 * inside the limits are counted, and the band's percentage is read from and written back to the
 * configuration. Limits are set on CRunStatistics by channel name, readings are added as text, and
 * Capability() and the CSV and table formatters read what was added, so the order of SetLimits and
 * AddReading decides which readings a band counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/numeric_locale.h"
#include "base/user_prompt.h"
#include "host/capability.h"
#include "host/run_statistics.h"
#include "settings/setting_data.h"
#include "temp_folder.h"

namespace {

// Comparator on with the given mode and values; pass condition 2 is the one the MUX cases label
// IN.
MeasCondition Comparator(CompareMode mode, int64_t upper, int64_t lower, int32_t passCondition = 2)
{
    MeasCondition condition;
    condition.CompOn = 1;
    condition.CompMode = mode;
    condition.CompUpper = upper;
    condition.CompLower = lower;
    condition.PassCondition = passCondition;
    return condition;
}

// Presence must match first. ASSERT_EQ returns from this helper only, so a missing figure skips
// the value check while the caller goes on. The tolerance is 1e-9 of the figure, with 1e-9 as its
// floor for figures below 1.
void ExpectFigure(const std::optional<double>& figure, const std::optional<double>& expected, const char* name)
{
    ASSERT_EQ(figure.has_value(), expected.has_value()) << name;
    if (expected) {
        EXPECT_TRUE(std::isfinite(*figure)) << name;
        EXPECT_NEAR(*figure, *expected, 1e-9 * std::max(1.0, std::abs(*expected))) << name;
    }
}

} // namespace

TEST(Capability, LimitsFollowTheComparatorAndThePassCondition)
{
    constexpr int64_t kOhm = 1000000000;
    struct Case {
        const char* Label;
        MeasCondition Condition;
        bool Mux;
        std::optional<double> Lower, Upper;
    };
    MeasCondition off = Comparator(CompareMode::Abs, 2 * kOhm, kOhm);
    off.CompOn = 0;
    // REF% with 2 ohm and 5 % gives 2 × (1 ± 0.05) = 1.9 to 2.1. On the MUX, Hi keeps only the
    // lower limit and Lo only the upper, while Hi-Lo and ALL give no limits.
    const std::vector<Case> cases = {
        { "ABS", Comparator(CompareMode::Abs, 2 * kOhm, kOhm), false, 1.0, 2.0 },
        { "REF% 5", Comparator(CompareMode::RefPercent, 2 * kOhm, 5000), false, 1.9, 2.1 },
        { "off", off, true, std::nullopt, std::nullopt },
        { "front ignores the pass condition", Comparator(CompareMode::Abs, 2 * kOhm, kOhm, 1), false, 1.0, 2.0 },
        { "mux IN", Comparator(CompareMode::Abs, 2 * kOhm, kOhm, 2), true, 1.0, 2.0 },
        { "mux judgement off: the comparator's IN", Comparator(CompareMode::Abs, 2 * kOhm, kOhm, 0), true, 1.0, 2.0 },
        { "mux Hi passes above the upper value", Comparator(CompareMode::Abs, 2 * kOhm, kOhm, 1), true, 2.0,
            std::nullopt },
        { "mux Lo passes below the lower value", Comparator(CompareMode::Abs, 2 * kOhm, kOhm, 3), true, std::nullopt,
            1.0 },
        { "mux Hi-Lo", Comparator(CompareMode::Abs, 2 * kOhm, kOhm, 4), true, std::nullopt, std::nullopt },
        { "mux ALL", Comparator(CompareMode::Abs, 2 * kOhm, kOhm, 5), true, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const SpecLimits limits = SpecLimitsOf(c.Condition, c.Mux);
        ExpectFigure(limits.Lower, c.Lower, "lower");
        ExpectFigure(limits.Upper, c.Upper, "upper");
    }

    // By name: the front's while the MUX is off, else the table in use's channel of that name.
    MeasSetData data;
    InitMeasSetData(data, 10);
    data.Front.Cond = Comparator(CompareMode::Abs, 2 * kOhm, kOhm);
    // Channel 4 of table 0 is named R5 and has its own window of 3 to 4 ohm, so the result shows
    // which table was asked.
    data.Channels(0)[4] = Comparator(CompareMode::Abs, 4 * kOhm, 3 * kOhm);
    data.Pins(0)[4].Name = "R5";
    EXPECT_EQ(SpecLimitsOfChannel(data, "R5"), (SpecLimits { 1.0, 2.0 }));
    // With the MUX on, R5 resolves to its channel, while the front's name still gives the front's
    // limits and an unknown name empty ones.
    data.MuxOn = 1;
    EXPECT_EQ(SpecLimitsOfChannel(data, "R5"), (SpecLimits { 3.0, 4.0 }));
    EXPECT_EQ(SpecLimitsOfChannel(data, kFrontChannelName), (SpecLimits { 1.0, 2.0 }));
    EXPECT_EQ(SpecLimitsOfChannel(data, "NOSUCH"), SpecLimits {});
}

TEST(Capability, FiguresAgainstTheirDefinitionAndAbsentWhereUndefined)
{
    struct Case {
        const char* Label;
        std::vector<double> Values;
        SpecLimits Limits;
        bool Cp, Cpk, Pp, Ppk; // which figures exist
    };
    const std::vector<double> spread = { 1.001, 0.998, 1.003, 0.999, 1.0, 1.002, 0.997 };
    // One reading or a constant run gives zero sigma, so every figure is absent rather than
    // infinite; a mean outside the window still gives figures, with a negative Cpk.
    const std::vector<Case> cases = {
        { "two-sided", spread, { 0.99, 1.01 }, true, true, true, true },
        { "upper only", spread, { std::nullopt, 1.01 }, false, true, false, true },
        { "lower only", spread, { 0.99, std::nullopt }, false, true, false, true },
        { "no limits", spread, {}, false, false, false, false },
        { "one reading", { 1.0 }, { 0.99, 1.01 }, false, false, false, false },
        { "constant", { 1.0, 1.0, 1.0 }, { 0.99, 1.01 }, false, false, false, false },
        { "mean outside the window", { 1.02, 1.021, 1.019 }, { 0.99, 1.01 }, true, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        CRunStatistics statistics;
        statistics.SetLimits("CH1", c.Limits);
        for (const double value : c.Values)
            statistics.AddReading("CH1", FormatC("%.6E", value), "PASS", true);
        const CapabilityFigures figures = statistics.Channels().front().Capability();
        // Two passes over the readings: the plain definitions the running sums must agree with.
        const double n = static_cast<double>(c.Values.size());
        // Summing value / n per reading; either way of forming the mean must match the running one
        // within the tolerance.
        double mean = 0.0;
        for (const double value : c.Values)
            mean += value / n;
        double squares = 0.0;
        double ranges = 0.0;
        for (size_t i = 0; i < c.Values.size(); ++i) {
            squares += (c.Values[i] - mean) * (c.Values[i] - mean);
            ranges += i > 0 ? std::abs(c.Values[i] - c.Values[i - 1]) : 0.0;
        }
        // Sample standard deviation, divisor n - 1.
        const double overall = c.Values.size() > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
        // Within sigma is the mean of the n - 1 moving ranges over 1.128, the d2 constant for
        // ranges of two. For the spread the six ranges sum to 0.020, so sigma ≈ 0.00333 / 1.128 ≈
        // 0.00296, and with 0.99 to 1.01, Cp ≈ 0.02 / 0.0177 ≈ 1.13.
        const double within = c.Values.size() > 1 ? ranges / (n - 1) / 1.128 : 0.0;
        // Turns a value into the expected figure, or into absence where the case says the figure
        // does not exist.
        const auto index = [&](bool exists, double value) { return exists ? std::optional(value) : std::nullopt; };
        // A missing limit's 0.0 only feeds figures the case marks absent, which index discards.
        const double upper = c.Limits.Upper.value_or(0.0);
        const double lower = c.Limits.Lower.value_or(0.0);
        // Cpk and Ppk use the nearer limit, or the only one there is; mean 1.02 against upper 1.01
        // gives a negative figure.
        const auto nearest = [&](double sigma) {
            if (!c.Limits.Upper)
                return (mean - lower) / (3 * sigma);
            if (!c.Limits.Lower)
                return (upper - mean) / (3 * sigma);
            return std::min(upper - mean, mean - lower) / (3 * sigma);
        };
        ExpectFigure(figures.Cp, index(c.Cp, (upper - lower) / (6 * within)), "Cp");
        ExpectFigure(figures.Cpk, index(c.Cpk, nearest(within)), "Cpk");
        ExpectFigure(figures.Pp, index(c.Pp, (upper - lower) / (6 * overall)), "Pp");
        ExpectFigure(figures.Ppk, index(c.Ppk, nearest(overall)), "Ppk");
        EXPECT_EQ(figures.Count, static_cast<int64_t>(c.Values.size()));
        EXPECT_EQ(figures.Limits, c.Limits);
        // Nothing undefined reaches a table or a file as inf or nan.
        for (const std::string& text : { statistics.FormatCsv(), statistics.FormatTable() }) {
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        }
        // Absent figures print as -, present ones with two decimals.
        EXPECT_EQ(CapabilityText(figures.Cp), c.Cp ? FormatC("%.2f", *figures.Cp) : std::string("-"));
    }
}

TEST(Capability, MarginalReadingsAreCountedAgainstTheLimitsInForce)
{
    struct Case {
        double Value;
        SpecLimits Limits;
        double Percent;
        bool Marginal;
    };
    // The band is the percent of the span taken from each limit: 10 % of 0 to 10 is 1.0, so
    // marginal means 0 to 1.0 or 9.0 to 10.0, edges included.
    const Case cases[] = {
        { 1.0, { 0.0, 10.0 }, 10.0, true }, // on the band's edge
        { 1.01, { 0.0, 10.0 }, 10.0, false }, { 9.0, { 0.0, 10.0 }, 10.0, true },
        { 10.0, { 0.0, 10.0 }, 10.0, true }, // on the limit: still inside
        { 10.5, { 0.0, 10.0 }, 10.0, false }, // beyond it: failed, not marginal
        { 0.5, { 0.0, 10.0 }, 0.0, false }, // the band is off
        { 0.5, { std::nullopt, 10.0 }, 10.0, false }, // no span without both limits
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMarginal(c.Value, c.Limits, c.Percent), c.Marginal) << c.Value << " " << c.Percent;

    // The limits in force when a reading comes count it; limits set later count the later ones.
    CRunStatistics statistics;
    statistics.SetMarginPercent(10.0);
    statistics.AddReading("CH1", "1.0E+00", "PASS", true);
    // Set after the first reading, so that reading is not counted. Of the next three, 1.0 and 9.5
    // lie in the band and 5.0 does not, giving 2. CH2 has no limits and counts nothing.
    statistics.SetLimits("CH1", { 0.0, 10.0 });
    for (const char* value : { "1.0E+00", "5.0E+00", "9.5E+00" })
        statistics.AddReading("CH1", value, "PASS", true);
    statistics.AddReading("CH2", "1.0E+00", "PASS", true);
    ASSERT_EQ(statistics.Channels().size(), 2U);
    EXPECT_EQ(statistics.Channels()[0].Marginal, 2);
    EXPECT_EQ(statistics.Channels()[1].Marginal, 0);
    statistics.Clear(); // a new run keeps the limits and the band
    statistics.AddReading("CH1", "1.0E+00", "PASS", true);
    // The limits survived Clear, so the new run's 1.0 is counted straight away.
    EXPECT_EQ(statistics.Channels()[0].Marginal, 1);
    const std::string csv = statistics.FormatCsv();
    // With the header line skipped, the row ends with the marginal count, 1.
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), "CH1,1,1,0,0,0,0,100.00,1,1,1,,0,10,,,,,,1\r\n");
    statistics.SetMarginPercent(0.0); // off: the column says nothing rather than 0
    EXPECT_EQ(statistics.FormatCsv().substr(csv.find("\r\n") + 2), "CH1,1,1,0,0,0,0,100.00,1,1,1,,0,10,,,,,,\r\n");
}

TEST(Capability, TheMarginalBandIsReadFromTheConfiguration)
{
    // Values up to 50 are taken as read; 51, -1 and text are noted and read as 0, while a file
    // without the key gives 0 with no note.
    const CScopedTempFolder folder("vx-margin");
    struct Case {
        const char* Text;
        double Percent;
        bool Noted;
    };
    const Case cases[] = {
        { "", 0.0, false },
        { "[ALARM]\nMarginPercent=2.5\n", 2.5, false },
        { "[ALARM]\nMarginPercent=50\n", 50.0, false },
        { "[ALARM]\nMarginPercent=51\n", 0.0, true },
        { "[ALARM]\nMarginPercent=-1\n", 0.0, true },
        { "[ALARM]\nMarginPercent=much\n", 0.0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string path = folder / "Vx6207App.ini";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Text;
        CSettingData config;
        config.IniFile = path;
        config.Load();
        EXPECT_EQ(config.MarginPercent, c.Percent);
        EXPECT_EQ(config.LoadWarnings.count("MarginPercent"), c.Noted ? 1U : 0U);
        // Written back as read, and read again the same.
        config.MarginPercent = c.Percent / 2 + 1.5;
        CRecordingPrompt prompt;
        ASSERT_TRUE(config.Save(prompt));
        CSettingData again;
        again.IniFile = path;
        again.Load();
        EXPECT_EQ(again.MarginPercent, c.Percent / 2 + 1.5);
    }
}
