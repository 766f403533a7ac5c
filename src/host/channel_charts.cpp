/*
 * Builds the chart data of one channel from what the live view keeps for it. HistogramChartOf
 * takes its value axis from the readings' extremes and both limits, padded. It splits that axis
 * into equal bars and re-bins the fine histogram into them, splitting each bar's count into
 * outside and marginal readings. ImrChartOf numbers the trend's folded buckets as bands of
 * consecutive readings, then walks the exact points and attaches to each the rule breaks the
 * statistics hold for its reading number. MarkBreaks then labels the broken readings and thins the
 * labels.
 */
#include "host/channel_charts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/value_range.h"

namespace {

// Whether a value lies beyond one of the limits.
bool Outside(double value, const SpecLimits& limits)
{
    // An absent limit never puts a value outside, and a value equal to a limit is inside.
    return (limits.Lower && value < *limits.Lower) || (limits.Upper && value > *limits.Upper);
}

// Marks the lowest and the highest reading of a folded stretch at `x` when they are marginal.
void MarkExtremes(double x, double minimum, double maximum, const SpecLimits& limits, double marginPercent,
    std::vector<ChartMark>& marks)
{
    if (IsMarginal(minimum, limits, marginPercent))
        marks.push_back({ x, minimum, {} });
    // A stretch whose minimum equals its maximum gets one mark, not two at the same point.
    if (maximum != minimum && IsMarginal(maximum, limits, marginPercent))
        marks.push_back({ x, maximum, {} });
}

// Marks the breaking points of a chart, labelling each unless the reading before it broke the same
// rules, and only the newest kMaxRuleLabels.
void MarkBreaks(const std::vector<ImrPoint>& points, std::vector<ChartMark>& broken)
{
    RuleMask before = 0;
    double previous = 0.0;
    for (const ImrPoint& point : points) {
        if (point.Broken != 0) {
            // Example: readings 7 and 8 both break only rule 4, so reading 8's mark has no label;
            // had it broken rules 2 and 4, it would be labelled "2,4".
            const bool streak = point.Broken == before && point.Number == previous + 1.0;
            broken.push_back({ point.Number, point.Value, streak ? std::string() : RuleLabel(point.Broken) });
        }
        before = point.Broken;
        previous = point.Number;
    }
    // Counts from the newest mark back and only over marks that have a label, so the unlabelled
    // marks of a streak never use up the allowance; every older label past kMaxRuleLabels is
    // cleared.
    size_t labelled = 0;
    for (auto mark = broken.rbegin(); mark != broken.rend(); ++mark) {
        if (!mark->Label.empty() && ++labelled > kMaxRuleLabels)
            mark->Label.clear();
    }
}

} // namespace

std::string RuleLabel(RuleMask mask)
{
    std::string label;
    // Rules are written in ascending order, each as the character '0' + rule, so a mask of rules 2
    // and 4 gives "2,4".
    for (int rule = 1; rule <= kRunRuleCount; ++rule) {
        if ((mask & MaskOf(static_cast<RunRule>(rule))) == 0)
            continue;
        if (!label.empty())
            label += ',';
        label += static_cast<char>('0' + rule);
    }
    return label;
}

HistogramChart HistogramChartOf(
    const CValueHistogram& histogram, const ChannelStatistics& statistics, double marginPercent, int bars)
{
    HistogramChart chart;
    chart.Limits = statistics.Limits;
    chart.Total = histogram.Total();
    ValueRange values;
    // Without a numeric reading the axis is built from the limits alone, and Mean stays absent.
    if (statistics.Numeric > 0) {
        chart.Mean = statistics.Mean;
        values.Take(statistics.Minimum);
        values.Take(statistics.Maximum);
    }
    // Both limits are taken into the range so that their lines always fall on the axis.
    for (const auto& limit : { chart.Limits.Lower, chart.Limits.Upper })
        if (limit)
            values.Take(*limit);
    values = Padded(values);
    chart.Low = values.Low;
    chart.High = values.High;
    // A bar count below 1 is raised to one bar, so the width is never divided by zero.
    const int count = std::max(bars, 1);
    const double width = (chart.High - chart.Low) / static_cast<double>(count);
    chart.Bars.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < chart.Bars.size(); ++i) {
        chart.Bars[i].Low = chart.Low + width * static_cast<double>(i);
        // The top edge is High itself rather than Low + width * count, so rounding cannot leave
        // the top value beyond the last bar. Example: Low 0, High 1 and 3 bars give the edges 0,
        // 0.333, 0.667 and 1.
        chart.Bars[i].High = i + 1 == chart.Bars.size() ? chart.High : chart.Low + width * static_cast<double>(i + 1);
    }
    histogram.Rebin(chart.Low, chart.High, count, [&](int bin, double value, int64_t readings) {
        HistogramBar& bar = chart.Bars[static_cast<size_t>(bin)];
        bar.Count += readings;
        // Outside is tested first, so a fine bin beyond a limit is never counted as marginal as
        // well.
        if (Outside(value, chart.Limits))
            bar.Outside += readings;
        else if (IsMarginal(value, chart.Limits, marginPercent))
            bar.Marginal += readings;
    });
    return chart;
}

ImrChart ImrChartOf(const CTrendSeries& series, const ChannelStatistics& statistics, double marginPercent)
{
    ImrChart chart;
    const SpecLimits& limits = statistics.Limits;
    chart.Readings = series.Plotted();
    chart.BreaksByRule = statistics.BreaksByRule;
    if (statistics.Numeric > 0)
        chart.Centre = statistics.Mean;
    chart.Limits = statistics.Control();
    if (statistics.Numeric > 1) {
        // MR-bar averages the run's Numeric - 1 moving ranges. Example: readings 1, 3 and 2 give
        // the sum 2 + 1 = 3, so MR-bar is 1.5 and the upper limit is 3.267 * 1.5 = 4.9005.
        chart.MovingRangeBar = statistics.MovingRangeSum / static_cast<double>(statistics.Numeric - 1);
        chart.MovingRangeUpper = kMovingRangeD4 * *chart.MovingRangeBar;
    }
    // The readings folded into buckets so far, which is also the 0-based number of the first exact
    // point. Example: buckets of 100 and 50 readings become bands 1 to 100 and 101 to 150, with
    // their marks at x = 50.5 and 125.5.
    int64_t folded = 0;
    chart.Bands.reserve(series.Buckets().size());
    for (const TrendBucket& bucket : series.Buckets()) {
        const ImrBand band { static_cast<double>(folded + 1), static_cast<double>(folded + bucket.Count),
            bucket.Minimum, bucket.Maximum, bucket.MaxMovingRange };
        chart.Bands.push_back(band);
        MarkExtremes((band.First + band.Last) / 2.0, band.Minimum, band.Maximum, limits, marginPercent, chart.Marginal);
        folded += bucket.Count;
    }
    const std::vector<RuleBreak>& breaks = statistics.Breaks;
    // lower_bound needs Breaks ordered by Reading; it skips every break of a folded reading, since
    // those have numbers below `folded`.
    auto next = std::lower_bound(breaks.begin(), breaks.end(), folded,
        [](const RuleBreak& one, int64_t reading) { return one.Reading < reading; });
    // Starting from the last folded reading lets the first exact point's moving range span the
    // fold; without one, that range is NaN.
    std::optional<double> before = series.LastFolded();
    int64_t reading = folded;
    chart.Points.reserve(series.Points().size());
    for (const TrendPoint& point : series.Points()) {
        if (std::isnan(point.Value))
            continue; // a gap: the moving range spans it, as the statistics' does
        ImrPoint shown { static_cast<double>(reading + 1), point.Value,
            before ? std::abs(point.Value - *before) : std::numeric_limits<double>::quiet_NaN(),
            IsMarginal(point.Value, limits, marginPercent), 0 };
        // Moves the iterator past the breaks of earlier readings and ORs in each break at this
        // reading, so several rules broken by one reading form one mask.
        for (; next != breaks.end() && next->Reading <= reading; ++next)
            if (next->Reading == reading)
                shown.Broken |= MaskOf(static_cast<RunRule>(next->Rule));
        if (shown.Marginal)
            chart.Marginal.push_back({ shown.Number, shown.Value, {} });
        chart.Points.push_back(shown);
        before = point.Value;
        ++reading;
    }
    // Runs after every point has been built, because a label depends on the point before it.
    MarkBreaks(chart.Points, chart.Broken);
    return chart;
}

std::vector<ChartMark> MarginalMarks(const TrendPlot& plot, const SpecLimits& limits, double marginPercent)
{
    std::vector<ChartMark> marks;
    // A zero, negative or NaN margin gives no marks.
    if (!(marginPercent > 0.0))
        return marks;
    for (const TrendBucket& bucket : plot.Buckets)
        MarkExtremes((bucket.Start + bucket.End) / 2.0, bucket.Minimum, bucket.Maximum, limits, marginPercent, marks);
    for (const TrendPoint& point : plot.Points)
        if (!std::isnan(point.Value) && IsMarginal(point.Value, limits, marginPercent))
            marks.push_back({ point.Time, point.Value, {} });
    return marks;
}
