#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/run_rules.h"
#include "host/run_statistics.h"

namespace {

// Readings in units of sigma around a centre of 10 with sigma 0.5, so that the zone edges are
// exact in binary: a reading "at 2" lies on the 2-sigma line, which is not beyond it.
constexpr ControlLimits kLimits { 10.0, 0.5 };

std::vector<double> InSigmas(const std::vector<double>& sigmas)
{
    std::vector<double> values;
    for (const double sigma : sigmas)
        values.push_back(kLimits.Centre + sigma * kLimits.Sigma);
    return values;
}

// The rules broken by the last reading of a sequence.
RuleMask LastMask(const std::vector<double>& sigmas)
{
    CRunRules rules;
    RuleMask mask = 0;
    for (const double value : InSigmas(sigmas))
        mask = rules.Add(value, kLimits);
    return mask;
}

} // namespace

TEST(RunRules, EachRuleJustBreaksAndJustHolds)
{
    struct Case {
        const char* Label;
        RunRule Rule;
        std::vector<double> Breaks; // the last reading breaks the rule
        std::vector<double> Holds; // the closest sequence whose last reading does not
    };
    const std::vector<Case> cases = {
        { "beyond 3 sigma above", RunRule::Beyond3Sigma, { 3.02 }, { 3.0 } },
        { "beyond 3 sigma below", RunRule::Beyond3Sigma, { -3.02 }, { -3.0 } },
        { "2 of 3 beyond 2 sigma", RunRule::TwoOfThreeBeyond2Sigma, { 2.1, 0.0, 2.1 }, { 2.1, 0.0, 0.0, 2.1 } },
        { "2 of 3 on the line", RunRule::TwoOfThreeBeyond2Sigma, { -2.1, -2.1 }, { -2.1, -2.0 } },
        { "2 of 3 on both sides", RunRule::TwoOfThreeBeyond2Sigma, { 2.1, 2.1 }, { -2.1, 2.1 } },
        { "4 of 5 beyond 1 sigma", RunRule::FourOfFiveBeyond1Sigma, { 1.1, 1.1, 0.0, 1.1, 1.1 },
            { 1.1, 0.0, 0.0, 1.1, 1.1, 1.1 } },
        { "4 of 5 below", RunRule::FourOfFiveBeyond1Sigma, { -1.5, -1.5, -1.5, -1.5 }, { -1.5, -1.5, -1.5, -1.0 } },
        { "4 of 5 ends on its own reading", RunRule::FourOfFiveBeyond1Sigma, { 1.5, 1.5, 1.5, 0.5, 1.5 },
            { 1.5, 1.5, 1.5, 1.5, 0.5 } },
        { "8 above", RunRule::EightOnOneSide, { 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1 },
            { -0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1 } },
        { "8 below", RunRule::EightOnOneSide, { -0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1 },
            { -0.1, -0.1, -0.1, 0.0, -0.1, -0.1, -0.1, -0.1 } }, // on the centre line is on no side
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Label);
        EXPECT_NE(LastMask(test.Breaks) & MaskOf(test.Rule), 0);
        EXPECT_EQ(LastMask(test.Holds) & MaskOf(test.Rule), 0);
    }
}

TEST(RunRules, WholeRunBreaksAreListedByReadingAndRule)
{
    // Nine above the centre (rule 4 from the eighth on), the last also beyond 3 sigma, then a
    // reading without limits, after which every pattern starts over.
    std::vector<double> values = InSigmas({ 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 3.5 });
    const std::vector<RuleBreak> breaks = FindRuleBreaks(values, kLimits);
    const std::vector<RuleBreak> expected = { { 7, 4 }, { 8, 1 }, { 8, 4 } };
    EXPECT_EQ(breaks, expected);

    CRunRules rules;
    for (const double value : values)
        (void)rules.Add(value, kLimits);
    EXPECT_EQ(rules.Add(10.1, std::nullopt), 0);
    EXPECT_EQ(rules.Add(10.1, kLimits), 0); // not the tenth above: the run began again
    EXPECT_EQ(rules.Add(10.1, ControlLimits { 10.0, 0.0 }), 0); // sigma 0 judges nothing
}

TEST(RunRules, ControlLimitsComeFromTheMovingRange)
{
    struct Case {
        std::vector<double> Values;
        bool Known;
        double Centre, Sigma;
    };
    const Case cases[] = {
        { {}, false, 0, 0 },
        { { 5.0 }, false, 0, 0 },
        { { 5.0, 5.0, 5.0 }, false, 0, 0 }, // no spread: no chart
        { { 1.0, 3.0, 2.0, 6.0 }, true, 3.0, (2.0 + 1.0 + 4.0) / 3.0 / 1.128 },
    };
    for (const Case& c : cases) {
        const std::optional<ControlLimits> limits = ControlLimitsOf(c.Values);
        ASSERT_EQ(limits.has_value(), c.Known);
        if (!c.Known)
            continue;
        EXPECT_DOUBLE_EQ(limits->Centre, c.Centre);
        EXPECT_DOUBLE_EQ(limits->Sigma, c.Sigma);
        EXPECT_DOUBLE_EQ(limits->Upper(), c.Centre + 3 * c.Sigma);
    }
}

TEST(RunRules, ALiveRunJudgesEachReadingByTheReadingsBeforeIt)
{
    // A steady channel, then a jump: live, the jump is judged against the chart before it and
    // breaks rule 1; the whole run's chart, widened by the jump itself, does not see it so.
    std::vector<double> values;
    for (int i = 0; i < 20; ++i)
        values.push_back(i % 2 == 0 ? 1.000 : 1.002);
    values.push_back(1.0067); // 3.2 sigma from the chart before it, 2.9 from the whole run's
    CRunStatistics statistics;
    for (const double value : values)
        statistics.AddReading("CH1", RecordedValue { RecordedValue::Kind::Number, value }, "PASS", true);
    const ChannelStatistics& channel = statistics.Channels().front();
    ASSERT_FALSE(channel.Breaks.empty());
    EXPECT_EQ(channel.Breaks.back(), (RuleBreak { 20, 1 }));
    EXPECT_EQ(channel.BreaksByRule[0], 1);

    const std::optional<ControlLimits> whole = channel.Control();
    ASSERT_TRUE(whole.has_value());
    const std::optional<ControlLimits> fromValues = ControlLimitsOf(values);
    EXPECT_NEAR(whole->Centre, fromValues->Centre, 1e-12);
    EXPECT_NEAR(whole->Sigma, fromValues->Sigma, 1e-12);
    for (const RuleBreak& broken : FindRuleBreaks(values, *whole))
        EXPECT_NE(broken.Rule, 1) << broken.Reading;
}

TEST(RunRules, ADriftingChannelKeepsItsNewestBreaksAndCountsThemAll)
{
    // A ramp breaks rule 4 with every reading from the tenth on (the first two have no chart).
    constexpr int kReadings = 10000;
    CRunStatistics statistics;
    for (int i = 0; i < kReadings; ++i)
        statistics.AddReading(
            "CH1", RecordedValue { RecordedValue::Kind::Number, static_cast<double>(i) }, "PASS", true);
    const ChannelStatistics& channel = statistics.Channels().front();
    EXPECT_EQ(channel.BreaksByRule[3], kReadings - 9);
    EXPECT_GE(channel.Breaks.size(), kKeptRuleBreaks);
    EXPECT_LE(channel.Breaks.size(), 2 * kKeptRuleBreaks + kRunRuleCount);
    EXPECT_EQ(channel.Breaks.back(), (RuleBreak { kReadings - 1, 4 }));
    EXPECT_TRUE(std::is_sorted(channel.Breaks.begin(), channel.Breaks.end(),
        [](const RuleBreak& a, const RuleBreak& b) { return a.Reading < b.Reading; }));
}
