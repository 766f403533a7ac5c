/*
 * Checks CRunStatistics, which keeps per-channel counts of judgements and running figures
 * (minimum, maximum, mean, sample standard deviation) from readings given one at a time through
 * AddReading or a row at a time through AddRow, plus a count and total time of gaps. Each test
 * builds a fresh statistics object, feeds it, and compares the counts with a table and the figures
 * with ExpectFigures' two-pass reference. The CSV and gap texts are compared byte for byte, so any
 * change to their layout must change these expectations with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "base/numeric_locale.h"
#include "host/run_statistics.h"

namespace {

// One reading as the instrument sends it: value text and judgement text, both handed unparsed to
// AddReading.
struct Reading {
    std::string Value;
    std::string Judgement;
};

// ChannelJudgement is passed as AddReading's last argument and chooses the words that count. When
// false, IN is a pass and Hi and LO are fails. When true, PASS and FAIL decide, so IN and HI on a
// channel-judged reading land in Other.
struct StatisticsCase {
    const char* Label;
    bool ChannelJudgement;
    std::vector<Reading> Readings;
    // Expected counters; Passed + Failed is also the yield's denominator.
    int64_t Passed, Failed, Other, OverRange, NotMeasured;
    std::vector<double> Numbers; // the numeric readings, for the expected figures
};

// Two passes over the numbers: the plain definition the running update must agree with.
void ExpectFigures(const ChannelStatistics& channel, const std::vector<double>& numbers, double tolerance)
{
    // A count mismatch returns from this helper at once, because an ASSERT in a void function only
    // leaves that function, so the figures are compared only when the numeric count agrees.
    ASSERT_EQ(channel.Numeric, static_cast<int64_t>(numbers.size()));
    // With no numbers only the count is checked; Minimum, Maximum and Mean have nothing to agree
    // with.
    if (numbers.empty())
        return;
    // Long double makes the reference a little more precise than the double figures under test.
    long double sum = 0.0L;
    for (const double number : numbers)
        sum += number;
    const long double mean = sum / static_cast<long double>(numbers.size());
    // Squared deviations from an already known mean: the two-pass form, which keeps no huge
    // intermediate sums even on the large offset test.
    long double squares = 0.0L;
    for (const double number : numbers)
        squares += (number - mean) * (number - mean);
    // Minimum and Maximum are copies of inputs, not results of arithmetic, so they must match
    // exactly.
    EXPECT_EQ(channel.Minimum, *std::min_element(numbers.begin(), numbers.end()));
    EXPECT_EQ(channel.Maximum, *std::max_element(numbers.begin(), numbers.end()));
    EXPECT_NEAR(channel.Mean, static_cast<double>(mean), tolerance);
    // A deviation exists only from two numbers on; with one number HasDeviation must be false and
    // StdDev is never called.
    EXPECT_EQ(channel.HasDeviation(), numbers.size() > 1);
    if (numbers.size() > 1) {
        // Sample deviation with n - 1. For 1.0, 2.5, 3.0, 4.0 the mean is 2.625, the squared
        // deviations add up to 2.640625 + 0.015625 + 0.140625 + 1.890625 = 4.6875, 4.6875 / 3 =
        // 1.5625, and the root is 1.25.
        EXPECT_NEAR(channel.StdDev(), std::sqrt(static_cast<double>(squares / (numbers.size() - 1))), tolerance);
    }
}

} // namespace

// Every reading goes to the one name CH7, so exactly one channel must appear whatever the readings
// are.
TEST(RunStatistics, CountsJudgementsAndKeepsNonNumbersApart)
{
    // In the third case OverRange counts as OverRange, while the dashes, the empty value and the
    // garbage count as NotMeasured (3). Its judgements FAIL, ---, empty, PASS, PASS give 2 passed,
    // 1 failed and 2 other, and only 0.5 is numeric.
    const std::vector<StatisticsCase> cases = {
        { "front comparator", false,
            { { "1.00000E+00", "IN" }, { "1.20000E+00", "Hi" }, { "8.00000E-01", "LO" }, { "9.90000E-01", "---" } }, 1,
            2, 1, 0, 0, { 1.0, 1.2, 0.8, 0.99 } },
        { "mux channel", true,
            { { "+1.0E+00", "PASS" }, { "2.5E+00", "FAIL" }, { "3.0E+00", "ERR" }, { "4.0E+00", "----" } }, 1, 1, 2, 0,
            0, { 1.0, 2.5, 3.0, 4.0 } },
        { "over range and not measured", true,
            { { "OverRange", "FAIL" }, { "-----------", "---" }, { "", "" }, { "garbage", "PASS" },
                { "5.0E-01", "PASS" } },
            2, 1, 2, 1, 3, { 0.5 } },
        { "one reading", false, { { "1.23457E-03", "IN" } }, 1, 0, 0, 0, 0, { 1.23457e-3 } },
        { "nothing numeric", false, { { "OverRange", "Hi" }, { "-----------", "---" } }, 0, 1, 1, 1, 1, {} },
        { "comparator words on the mux", true, { { "1.0", "IN" }, { "1.0", "HI" } }, 0, 0, 2, 0, 0, { 1.0, 1.0 } },
    };
    for (const StatisticsCase& test : cases) {
        SCOPED_TRACE(test.Label);
        // A new object for each case, so no counter carries over from the one before.
        CRunStatistics statistics;
        for (const Reading& reading : test.Readings)
            statistics.AddReading("CH7", reading.Value, reading.Judgement, test.ChannelJudgement);
        ASSERT_EQ(statistics.Channels().size(), 1U);
        const ChannelStatistics& channel = statistics.Channels().front();
        // Readings counts every call, numeric or not.
        EXPECT_EQ(channel.Readings, static_cast<int64_t>(test.Readings.size()));
        EXPECT_EQ(channel.Passed, test.Passed);
        EXPECT_EQ(channel.Failed, test.Failed);
        EXPECT_EQ(channel.Other, test.Other);
        EXPECT_EQ(channel.OverRange, test.OverRange);
        EXPECT_EQ(channel.NotMeasured, test.NotMeasured);
        // Other stays out of the yield: the front comparator case gives 1 / (1 + 2) = 1/3.
        const int64_t judged = test.Passed + test.Failed;
        EXPECT_EQ(channel.HasYield(), judged > 0);
        if (judged > 0) {
            EXPECT_DOUBLE_EQ(channel.Yield(), static_cast<double>(test.Passed) / static_cast<double>(judged));
        }
        // The values here are few and near 1, so a tolerance of 1e-12 is ample.
        ExpectFigures(channel, test.Numbers, 1e-12);
    }
}

TEST(RunStatistics, RowsGoToTheirChannelsWithTheRightJudgement)
{
    // StepArrays holds parallel per-step arrays of value, comparator result, channel judgement and
    // channel name; AddRow reads only the first count steps.
    StepArrays steps;
    steps.Values[0] = "1.0E+00";
    steps.Comps[0] = "Hi";
    steps.Judges[0] = "PASS";
    steps.Names[0] = "CH1";
    steps.Values[1] = "2.0E+00";
    steps.Comps[1] = "IN";
    steps.Judges[1] = "FAIL";
    steps.Names[1] = "CH2";
    steps.Values[2] = "3.0E+00"; // past the step count: never a reading

    // The third AddRow argument chooses the channel judgement over the comparator, the fourth
    // marks a MUX scan. Without the scan flag the readings go to one channel, named
    // kFrontChannelName on the front and after step 0's name with the channel judgement.
    CRunStatistics front, channel, scan;
    front.AddRow(steps, 3, false, false);
    channel.AddRow(steps, 2, true, false);
    // Two identical scan rows, so each scanned channel gets two readings.
    for (int row = 0; row < 2; ++row)
        scan.AddRow(steps, 2, true, true);

    ASSERT_EQ(front.Channels().size(), 1U);
    EXPECT_EQ(front.Channels()[0].Name, kFrontChannelName);
    EXPECT_EQ(front.Channels()[0].Failed, 1); // the comparator judges the front terminals
    ASSERT_EQ(channel.Channels().size(), 1U);
    EXPECT_EQ(channel.Channels()[0].Name, "CH1");
    EXPECT_EQ(channel.Channels()[0].Passed, 1); // the channel judgement judges the MUX
    ASSERT_EQ(scan.Channels().size(), 2U);
    EXPECT_EQ(scan.Channels()[0].Name, "CH1");
    EXPECT_EQ(scan.Channels()[0].Passed, 2);
    EXPECT_EQ(scan.Channels()[1].Name, "CH2");
    EXPECT_EQ(scan.Channels()[1].Failed, 2);
    // Two readings of 2.0E+00 at step 1 give a mean of exactly 2.0.
    EXPECT_EQ(scan.Channels()[1].Mean, 2.0);

    // Rows end in CR LF and Yield% has two decimals. Two equal readings give a StdDev of 0, and
    // columns with no value, such as the limits and the capability figures, stay empty between
    // their commas.
    EXPECT_EQ(scan.FormatCsv(),
        "Channel,Readings,Passed,Failed,Other,OverRange,NotMeasured,Yield%,Min,Max,Mean,StdDev,"
        "LowerLimit,UpperLimit,StdDevWithin,Cp,Cpk,Pp,Ppk,Marginal\r\n"
        "CH1,2,2,0,0,0,0,100.00,1,1,1,0,,,0,,,,,\r\n"
        "CH2,2,0,2,0,0,0,0.00,2,2,2,0,,,0,,,,,\r\n");
    CRunStatistics empty;
    empty.AddReading("CH3", "OverRange", "FAIL", true);
    // The header line is cut off. A channel with only a non-numeric reading leaves every figure
    // column empty, while Yield% still shows 0.00 from its one failed judgement.
    EXPECT_EQ(empty.FormatCsv().substr(empty.FormatCsv().find("\r\n") + 2), "CH3,1,0,1,0,1,0,0.00,,,,,,,,,,,,\r\n");
}

TEST(RunStatistics, AMuxRowWithoutItsChannelJudgementIsJudgedByTheComparator)
{
    // As a file recorded without the "MUX Judgment" column reads: channel judgements empty.
    struct Case {
        const char* Comp;
        const char* Judge;
        int64_t Passed, Failed, Other;
    };
    const Case cases[] = {
        { "IN", "", 1, 0, 0 },
        { "HI", "", 0, 1, 0 },
        { "LO", "", 0, 1, 0 },
        { "", "", 0, 0, 1 },
        { "HI", "---", 0, 1, 0 }, // the dashes of a list without channel judgements are none
        { "IN", "FAIL", 0, 1, 0 }, // the channel judgement, where there is one, decides
        { "HI", "PASS", 1, 0, 0 },
    };
    for (const Case& c : cases) {
        StepArrays steps;
        steps.Values[0] = "1.0E+00";
        steps.Comps[0] = c.Comp;
        steps.Judges[0] = c.Judge;
        steps.Names[0] = "CH1";
        for (const bool muxScan : { false, true }) {
            CRunStatistics statistics;
            statistics.AddRow(steps, 1, true, muxScan);
            ASSERT_EQ(statistics.Channels().size(), 1U);
            const ChannelStatistics& channel = statistics.Channels()[0];
            EXPECT_EQ(channel.Name, "CH1");
            EXPECT_EQ(std::make_tuple(channel.Passed, channel.Failed, channel.Other),
                std::make_tuple(c.Passed, c.Failed, c.Other))
                << c.Comp << "/" << c.Judge << " scan " << muxScan;
        }
    }
}

TEST(RunStatistics, StaysExactOnALargeOffset)
{
    // A million readings of 1 Mohm with noise in the last digits: the squares reach 1e18, where a
    // sum of squares loses everything below about 1e2 while the variance is below 1e-4.
    constexpr int kReadings = 1000000;
    CRunStatistics statistics;
    std::vector<double> numbers;
    numbers.reserve(kReadings);
    for (int i = 0; i < kReadings; ++i) {
        // Because 7919 is odd, i * 7919 mod 2048 runs through all 2048 residues every 2048
        // readings. Subtracting 1024 spreads the steps over -1024..1023, that is, offsets within
        // plus or minus 1/64 ohm.
        const int step = static_cast<int>((static_cast<int64_t>(i) * 7919) % 2048) - 1024; // exact in 16 decimals
        const double number = 1.0e6 + step / 65536.0;
        numbers.push_back(number);
        // Multiples of 1/65536 need at most 16 decimals, so the %.16f text parses back to the same
        // double that goes into numbers.
        statistics.AddReading("CH1", FormatC("%.16f", number), "PASS", true);
    }
    ASSERT_EQ(statistics.Channels().size(), 1U);
    const ChannelStatistics& channel = statistics.Channels().front();
    ExpectFigures(channel, numbers, 1e-6); // a ten-thousandth of the spread
    // A lower bound that a variance collapsed to zero by cancellation would fail; the true
    // deviation of these steps is near 0.009.
    EXPECT_GT(channel.StdDev(), 1e-4);
}

TEST(RunStatistics, GapsAddUpTheirCountAndTheirTime)
{
    const struct {
        std::vector<double> Seconds;
        const char* Expected;
    } cases[] = {
        { {}, "" },
        { { 2.5 }, "Gaps: 1 (2.5 s)\n" },
        { { 2.5, 1.25, 10.0 }, "Gaps: 3 (13.8 s)\n" },
    };
    for (const auto& c : cases) {
        CRunStatistics statistics;
        for (const double seconds : c.Seconds)
            statistics.AddGap(seconds);
        EXPECT_EQ(statistics.FormatGaps(), c.Expected);
        // Gaps counts calls to AddGap.
        EXPECT_EQ(statistics.Gaps(), static_cast<int>(c.Seconds.size()));
    }
}
