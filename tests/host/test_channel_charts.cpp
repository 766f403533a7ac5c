/*
 * Checks that a channel's live view model turns recorded front-terminal readings into histogram,
 * trend and I-MR chart data, and that this data stays bounded on long runs. The helpers build
 * comparator conditions and feed readings to the model as rows one second apart. Each test then
 * compares the charts with values recomputed from the same readings. Conditions and the margin
 * percent are set before any reading is fed, so every reading is judged against them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <vector>

#include "base/numeric_locale.h"
#include "host/channel_charts.h"
#include "host/live_view_model.h"

namespace {

// The ABS comparator window in ohms: 10 % of its 0.2 span makes each band 0.02 wide.
constexpr double kLower = 0.9;
constexpr double kUpper = 1.1;
constexpr double kMarginPercent = 10.0; // the band: 0.9 to 0.92 and 1.08 to 1.1

// Front-terminal conditions judging with the ABS window [kLower, kUpper], or without comparator.
MeasSetData Conditions(bool limits)
{
    MeasSetData data;
    // The limits are held as integer nano-units: llround, not a plain cast, so a product such as
    // 1.1 * 1e9 that falls just under the whole number still gives 1100000000.
    data.Front.Cond.CompOn = limits ? 1 : 0;
    data.Front.Cond.CompMode = CompareMode::Abs;
    data.Front.Cond.CompUpper = static_cast<int64_t>(std::llround(kUpper * 1e9));
    data.Front.Cond.CompLower = static_cast<int64_t>(std::llround(kLower * 1e9));
    return data;
}

// The readings as recorded rows of the front terminals, one a second.
void Feed(CLiveViewModel& model, const std::vector<double>& values, double from = 0.0)
{
    StepArrays steps;
    for (size_t i = 0; i < values.size(); ++i) {
        // Readings reach the model as text with nine significant digits, so expected values in the
        // tests go through Recorded to match what the model parses.
        steps.Values[0] = FormatC("%.9g", values[i]);
        // The judgement is worked out here from the window, apart from the model: 1.2 gives "HI",
        // 0.85 "LO", and 1.0 "IN".
        steps.Comps[0] = values[i] > kUpper ? "HI" : values[i] < kLower ? "LO" : "IN";
        // Times run from `from` in steps of one second, so the trend's X is the reading's time.
        model.AddRow(from + static_cast<double>(i), steps, 1, false, false);
    }
}

// Concatenates the list `times` times: {0.85, 1.0} taken twice gives 0.85, 1.0, 0.85, 1.0.
std::vector<double> Repeated(std::initializer_list<double> values, size_t times)
{
    std::vector<double> all;
    for (size_t i = 0; i < times; ++i)
        all.insert(all.end(), values.begin(), values.end());
    return all;
}

// A value as its recorded text reads back.
double Recorded(double value)
{
    double read = 0.0;
    // Round-trips through the same "%.9g" text as Feed; if parsing fails, the value is used
    // unchanged.
    return ParseDoubleC(FormatC("%.9g", value), read) ? read : value;
}

// Noise of about 1 mOhm around 1 Ohm, the same on every run.
std::vector<double> Noise(size_t count, size_t seed = 7)
{
    std::vector<double> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(Recorded(1.0 + 0.001 * static_cast<double>((i * seed + i / 3) % 5) - 0.002));
    return values;
}

} // namespace

TEST(ChannelCharts, HistogramCountsEveryReadingAndSplitsOffTheMarginalBand)
{
    struct Case {
        const char* Label;
        std::vector<double> Values;
        bool Limits;
        int64_t Marginal;
        int64_t Outside;
        size_t Occupied; // bars holding readings
    };
    // In "both bands", each round of five holds two marginal readings (0.905 and 1.095) and two
    // outside the window (0.85 and 1.2): 200 rounds give 400 of each. Without limits, both counts
    // drop to 0 while the five occupied bars stay.
    const std::vector<Case> cases = {
        { "no reading", {}, true, 0, 0, 0 },
        { "one reading in the band", { 1.095 }, true, 1, 0, 1 },
        { "one reading without limits", { 5.0 }, false, 0, 0, 1 },
        { "constant readings", std::vector<double>(1000, 1.0), true, 0, 0, 1 },
        { "constant in the band, beyond the first readings kept", std::vector<double>(2000, 1.09), true, 2000, 0, 1 },
        { "both bands and beyond both limits", Repeated({ 0.85, 0.905, 1.0, 1.095, 1.2 }, 200), true, 400, 400, 5 },
        { "the same without limits", Repeated({ 0.85, 0.905, 1.0, 1.095, 1.2 }, 200), false, 0, 0, 5 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Label);
        const MeasSetData data = Conditions(test.Limits);
        CLiveViewModel model;
        model.SetConditions(&data);
        model.SetMarginPercent(kMarginPercent);
        Feed(model, test.Values);
        // The bar count is fixed at kHistogramBars even with no reading.
        const HistogramChart chart = model.HistogramOf(kFrontChannelName);
        ASSERT_EQ(chart.Bars.size(), static_cast<size_t>(kHistogramBars));
        int64_t total = 0, marginal = 0, outside = 0;
        size_t occupied = 0;
        for (size_t i = 0; i < chart.Bars.size(); ++i) {
            const HistogramBar& bar = chart.Bars[i];
            total += bar.Count;
            marginal += bar.Marginal;
            outside += bar.Outside;
            occupied += bar.Count > 0 ? 1 : 0;
            // A bar's marginal and outside counts are subsets of its count.
            EXPECT_LE(bar.Marginal + bar.Outside, bar.Count);
            EXPECT_LT(bar.Low, bar.High);
            if (i > 0) {
                // The bars tile the axis with no gap, each starting where the previous one ends.
                EXPECT_DOUBLE_EQ(bar.Low, chart.Bars[i - 1].High);
            }
        }
        EXPECT_EQ(chart.Bars.front().Low, chart.Low);
        EXPECT_EQ(chart.Bars.back().High, chart.High);
        EXPECT_EQ(total, static_cast<int64_t>(test.Values.size()));
        EXPECT_EQ(chart.Total, total);
        EXPECT_EQ(marginal, test.Marginal);
        EXPECT_EQ(outside, test.Outside);
        EXPECT_EQ(occupied, test.Occupied);
        // Every reading lies in the bar drawn for it (to a fine bin's width, the histogram's
        // resolution), and the limits and the mean inside the axis.
        const double resolution
            = std::max(model.Histogram(kFrontChannelName) ? model.Histogram(kFrontChannelName)->BinWidth() : 0.0,
                (chart.High - chart.Low) * 1e-9);
        // Each distinct value needs at least its own count in the bars within one resolution of
        // it. Bars near a value may also hold neighbours, so the check is at least, not equal.
        for (const double value : std::set<double>(test.Values.begin(), test.Values.end())) {
            int64_t near = 0;
            for (const HistogramBar& bar : chart.Bars)
                near += value >= bar.Low - resolution && value <= bar.High + resolution ? bar.Count : 0;
            EXPECT_GE(near, std::count(test.Values.begin(), test.Values.end(), value)) << value;
        }
        // A channel without a reading has no chart yet, limits included.
        EXPECT_EQ(chart.Limits.Lower.has_value(), test.Limits && !test.Values.empty());
        // The mean exists only once there is a reading.
        EXPECT_EQ(chart.Mean.has_value(), !test.Values.empty());
        // Limits and mean lie strictly inside the axis, never on its ends.
        for (const auto& mark : { chart.Limits.Lower, chart.Limits.Upper, chart.Mean }) {
            if (mark) {
                EXPECT_GT(*mark, chart.Low);
                EXPECT_LT(*mark, chart.High);
            }
        }
    }
}

TEST(ChannelCharts, MarginalReadingsAreMarkedOnTheTrendAndTheImrChart)
{
    // Each reading and whether it lies in the band: inside a limit by no more than 10 % of the span.
    const std::vector<std::pair<double, bool>> readings = { { 1.0, false }, { 0.91, true }, { 0.89, false },
        { 1.09, true }, { 1.11, false }, { 1.05, false }, { 0.95, false }, { 1.099, true }, { 0.901, true } };
    // The reading values alone, in order, for Feed.
    std::vector<double> values;
    for (const auto& [value, marginal] : readings)
        values.push_back(value);
    const MeasSetData data = Conditions(true);
    // A zero percent gives no band, so no reading may be marked.
    for (const double percent : { kMarginPercent, 0.0 }) {
        SCOPED_TRACE(percent);
        CLiveViewModel model;
        model.SetConditions(&data);
        model.SetMarginPercent(percent);
        Feed(model, values);
        const SpecLimits limits = model.StatisticsOf(kFrontChannelName)->Limits;
        // The trend's marks come from the plotted series and the limits the statistics hold, so
        // the same margin rule is applied on both charts.
        const std::vector<ChartMark> trend = MarginalMarks(model.Series(kFrontChannelName)->Plot(), limits, percent);
        const ImrChart imr = model.ImrOf(kFrontChannelName);
        ASSERT_EQ(imr.Points.size(), readings.size());
        std::vector<ChartMark> expected;
        for (size_t i = 0; i < readings.size(); ++i) {
            // For example, 0.91 lies within 0.02 above 0.9 and is marginal, while 0.89 lies below
            // 0.9, outside the window, and is not marginal.
            const bool marginal = readings[i].second && percent > 0.0;
            EXPECT_EQ(imr.Points[i].Marginal, marginal) << i;
            if (marginal)
                expected.push_back({ static_cast<double>(i), readings[i].first, {} });
        }
        ASSERT_EQ(trend.size(), expected.size());
        ASSERT_EQ(imr.Marginal.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(trend[i].X, expected[i].X); // the reading's time
            // The I-MR chart numbers readings from 1, and the trend times start at 0, so the two X
            // values differ by one.
            EXPECT_EQ(imr.Marginal[i].X, expected[i].X + 1.0); // its number
            EXPECT_DOUBLE_EQ(trend[i].Value, expected[i].Value);
            EXPECT_DOUBLE_EQ(imr.Marginal[i].Value, expected[i].Value);
        }
        // The statistics count the same marginal readings as the charts.
        EXPECT_EQ(model.Statistics().Channels().front().Marginal, static_cast<int64_t>(expected.size()));
    }

    // Folded into buckets, a marginal reading that is its bucket's extreme stays marked, once.
    CLiveViewModel folded(TrendLimits { 2, 2 });
    folded.SetConditions(&data);
    folded.SetMarginPercent(kMarginPercent);
    // With room for only two points and two buckets, these twelve readings are folded.
    Feed(folded, { 0.91, 0.91, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.09, 1.0, 1.0, 1.0 });
    const CTrendSeries& series = *folded.Series(kFrontChannelName);
    ASSERT_FALSE(series.Buckets().empty());
    const std::vector<ChartMark> marks
        = MarginalMarks(series.Plot(), folded.StatisticsOf(kFrontChannelName)->Limits, kMarginPercent);
    // The two 0.91 readings fold into one extreme and give one mark; 1.09 gives the other.
    ASSERT_EQ(marks.size(), 2U);
    EXPECT_DOUBLE_EQ(marks[0].Value, 0.91);
    EXPECT_DOUBLE_EQ(marks[1].Value, 1.09);
    EXPECT_EQ(folded.ImrOf(kFrontChannelName).Marginal.size(), 2U);
}

TEST(ChannelCharts, ImrChartMarksEveryBreakWithItsRuleNumbers)
{
    // Noise, a jump far beyond 3 sigma, noise, then a long stretch just above the centre line.
    std::vector<double> values = Noise(40);
    // The jump is reading index 40, right after the first 40 noise readings.
    const size_t jump = values.size();
    values.push_back(1.05);
    const std::vector<double> more = Noise(20, 3);
    values.insert(values.end(), more.begin(), more.end());
    // The stretch starts at index 61: 40 noise readings, the jump, then 20 more noise readings.
    const size_t streak = values.size();
    // 1.0025 lies just above the noise's centre near 1.0, which keeps twelve readings in a row on
    // one side.
    values.insert(values.end(), 12, 1.0025);
    CLiveViewModel model;
    Feed(model, values);
    const ChannelStatistics& statistics = *model.StatisticsOf(kFrontChannelName);
    const ImrChart chart = model.ImrOf(kFrontChannelName);

    // The lines: centre, 3-sigma limits from MR-bar / 1.128, and the moving range's D4 * MR-bar.
    const std::optional<ControlLimits> whole = ControlLimitsOf(values);
    ASSERT_TRUE(whole && chart.Limits && chart.Centre && chart.MovingRangeBar && chart.MovingRangeUpper);
    EXPECT_NEAR(chart.Limits->Centre, whole->Centre, 1e-12);
    EXPECT_NEAR(chart.Limits->Sigma, whole->Sigma, 1e-12);
    EXPECT_NEAR(*chart.Centre, whole->Centre, 1e-12);
    // Sigma is MR-bar divided by kMovingRangeD2, so MR-bar is sigma times it.
    EXPECT_NEAR(*chart.MovingRangeBar, whole->Sigma * kMovingRangeD2, 1e-12);
    // 3.267 is the D4 factor for moving ranges of two readings.
    EXPECT_NEAR(*chart.MovingRangeUpper, 3.267 * *chart.MovingRangeBar, 1e-12);
    ASSERT_EQ(chart.Points.size(), values.size());
    // The first reading has no predecessor, so its moving range is NaN.
    EXPECT_TRUE(std::isnan(chart.Points.front().MovingRange));
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_NEAR(chart.Points[i].MovingRange, std::abs(values[i] - values[i - 1]), 1e-12) << i;

    // Every break the statistics judged is a red mark on its reading, labelled with its rules
    // unless the reading before broke the same ones.
    std::vector<RuleMask> masks(values.size(), 0);
    // A reading's mask unites every rule it broke. RuleBreak::Rule counts from 1, as the
    // BreaksByRule check below shows.
    for (const RuleBreak& one : statistics.Breaks)
        masks[static_cast<size_t>(one.Reading)] |= MaskOf(static_cast<RunRule>(one.Rule));
    std::vector<ChartMark> expected;
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(chart.Points[i].Broken, masks[i]) << i;
        // Marks use 1-based reading numbers. The label is left empty when the previous reading
        // broke exactly the same rules, so a run of one kind is labelled once.
        if (masks[i] != 0)
            expected.push_back({ static_cast<double>(i + 1), values[i],
                i > 0 && masks[i - 1] == masks[i] ? std::string() : RuleLabel(masks[i]) });
    }
    ASSERT_EQ(chart.Broken.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(chart.Broken[i].X, expected[i].X);
        EXPECT_EQ(chart.Broken[i].Value, expected[i].Value);
        EXPECT_EQ(chart.Broken[i].Label, expected[i].Label);
    }
    // What the case is built for: the jump breaks rule 1; the stretch breaks rule 4 from its
    // eighth reading on, its number written once.
    EXPECT_NE(masks[jump] & MaskOf(RunRule::Beyond3Sigma), 0);
    EXPECT_NE(chart.Points[jump].Broken & MaskOf(RunRule::Beyond3Sigma), 0);
    // Eight on one side needs eight readings, so it breaks from index streak + 7 onwards.
    for (size_t i = streak + 7; i < values.size(); ++i)
        EXPECT_NE(masks[i] & MaskOf(RunRule::EightOnOneSide), 0) << i;
    // Marks with a number above `streak` are those on the stretch's readings; their identical
    // masks leave exactly one label.
    const auto labelled = std::count_if(chart.Broken.begin(), chart.Broken.end(),
        [&](const ChartMark& mark) { return mark.X > static_cast<double>(streak) && !mark.Label.empty(); });
    EXPECT_EQ(labelled, 1);
    // RuleLabel joins the 1-based rule numbers with commas.
    EXPECT_EQ(RuleLabel(MaskOf(RunRule::TwoOfThreeBeyond2Sigma) | MaskOf(RunRule::EightOnOneSide)), "2,4");
    // BreaksByRule is indexed from 0 for rules numbered from 1.
    for (int rule = 0; rule < kRunRuleCount; ++rule)
        EXPECT_EQ(chart.BreaksByRule[static_cast<size_t>(rule)],
            std::count_if(statistics.Breaks.begin(), statistics.Breaks.end(),
                [&](const RuleBreak& one) { return one.Rule == rule + 1; }));
}

TEST(ChannelCharts, FoldedReadingsKeepTheirNumbersAndMovingRanges)
{
    const std::vector<double> values = Noise(1000, 11);
    // Sixteen exact points and at most eight bands of folded readings.
    CLiveViewModel model(TrendLimits { 16, 8 });
    // The first 995 readings at times 0 to 994; the last five follow the gap.
    Feed(model, std::vector<double>(values.begin(), values.end() - 5));
    // A lost link among the newest readings: the line breaks, the numbering and the ranges do not.
    model.AddGap(1000.0, 3.0);
    Feed(model, std::vector<double>(values.end() - 5, values.end()), 1003.0);
    const ImrChart chart = model.ImrOf(kFrontChannelName);
    // Folding and the gap leave the count of readings at all 1000.
    EXPECT_EQ(chart.Readings, 1000);
    ASSERT_FALSE(chart.Bands.empty());
    EXPECT_LE(chart.Bands.size(), 8U);
    EXPECT_EQ(chart.Points.size(), 15U); // the gap took one of the 16 exact places
    EXPECT_EQ(chart.Bands.front().First, 1.0);
    double next = 1.0;
    for (const ImrBand& band : chart.Bands) {
        EXPECT_EQ(band.First, next);
        // Band numbers are 1-based and inclusive, so First - 1 is the first index and Last the end
        // iterator's offset.
        const auto from = values.begin() + static_cast<std::ptrdiff_t>(band.First - 1.0);
        const auto to = values.begin() + static_cast<std::ptrdiff_t>(band.Last);
        EXPECT_EQ(band.Minimum, *std::min_element(from, to));
        EXPECT_EQ(band.Maximum, *std::max_element(from, to));
        double widest = 0.0;
        // A band's widest moving range includes the range from the previous band's last reading.
        // Reading 1 has none, hence the start at index 1 or later.
        for (auto at = std::max(from, values.begin() + 1); at != to; ++at)
            widest = std::max(widest, std::abs(*at - *(at - 1)));
        EXPECT_NEAR(band.MaxMovingRange, widest, 1e-12);
        next = band.Last + 1.0;
    }
    // The exact points continue right after the last band, so bands and points cover readings 1 to
    // 1000 in order.
    for (const ImrPoint& point : chart.Points) {
        EXPECT_EQ(point.Number, next);
        const auto at = static_cast<size_t>(point.Number) - 1;
        EXPECT_EQ(point.Value, values[at]);
        // The moving range spans the gap: it is still taken against the reading before.
        EXPECT_NEAR(point.MovingRange, std::abs(values[at] - values[at - 1]), 1e-12);
        next += 1.0;
    }
}

TEST(ChannelCharts, AChannelsChartsStayBoundedWhateverTheRunsLength)
{
    constexpr int kReadings = 300000;
    const MeasSetData data = Conditions(true);
    // Room for 1000 exact points and 500 buckets, against 300000 readings.
    CLiveViewModel model(TrendLimits { 1000, 500 });
    model.SetConditions(&data);
    model.SetMarginPercent(kMarginPercent);
    // A slow drift through the band and out of the window: rule 4 breaks with nearly every reading.
    std::vector<double> values(kReadings);
    for (int i = 0; i < kReadings; ++i)
        values[static_cast<size_t>(i)] = 0.95 + 6e-7 * i + 1e-5 * (i % 7);
    Feed(model, values);
    const CTrendSeries& series = *model.Series(kFrontChannelName);
    const ChannelStatistics& statistics = *model.StatisticsOf(kFrontChannelName);
    EXPECT_LE(series.Points().size(), 1000U);
    EXPECT_LE(series.Buckets().size(), 500U);
    // The histogram holds at most 1024 + 64 raw values, whatever the number of readings.
    EXPECT_LE(model.Histogram(kFrontChannelName)->HeldValues(), 1024U + 64U);
    // The kept breaks are capped, while BreaksByRule keeps the full count.
    EXPECT_LE(statistics.Breaks.size(), 2 * kKeptRuleBreaks + kRunRuleCount);
    // Index 3 is rule 4, eight on one side, broken by more than half of the readings.
    EXPECT_GT(statistics.BreaksByRule[3], kReadings / 2);

    const HistogramChart histogram = model.HistogramOf(kFrontChannelName);
    int64_t total = 0, marginal = 0, outside = 0;
    for (const HistogramBar& bar : histogram.Bars) {
        total += bar.Count;
        marginal += bar.Marginal;
        outside += bar.Outside;
    }
    // The histogram still counts every reading.
    EXPECT_EQ(total, kReadings);
    EXPECT_GT(marginal, 0);
    EXPECT_GT(outside, 0);
    const ImrChart imr = model.ImrOf(kFrontChannelName);
    EXPECT_EQ(imr.Readings, kReadings);
    EXPECT_EQ(imr.Points.size(), 1000U);
    EXPECT_LE(imr.Bands.size(), 500U);
    const auto labels = std::count_if(
        imr.Broken.begin(), imr.Broken.end(), [](const ChartMark& mark) { return !mark.Label.empty(); });
    EXPECT_GT(labels, 0);
    // Labels on the I-MR chart are capped at kMaxRuleLabels.
    EXPECT_LE(static_cast<size_t>(labels), kMaxRuleLabels);
    EXPECT_LE(imr.Broken.size(), imr.Points.size());
}
