/*
 * Builds the report's trend and histogram charts as SVG text by plain string formatting. Both
 * charts share one frame. Open starts the svg element, Frame draws the plot rectangle, the value
 * axis' grid lines and labels, and the labels below. Scale maps every value into the plot area
 * that the margins leave. The trend first folds the plot's buckets and points into kTrendColumns
 * columns of minimum and maximum, then draws them as a single polyline. PolylinePoints counts the
 * points in such output.
 */
#include "host/report_svg.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric_locale.h"
#include "host/channel_charts.h"
#include "host/report_html.h"
#include "host/value_range.h"

namespace {

// The four margins set the plot area: 78 to 708 across and 14 to 200 down in the 720 by 230
// picture.
constexpr double kLeft = 78.0; // room for the value axis' labels
constexpr double kRight = 12.0;
constexpr double kTop = 14.0;
constexpr double kBottom = 30.0;
// Ticks per axis; with 5, ticks fall at 0, 1/4, 1/2, 3/4 and the whole of the range.
constexpr int kTicks = 5;
constexpr const char* kLimitColour = "#c62828";
constexpr const char* kLineColour = "#1f4e9c";
constexpr const char* kMeanColour = "#2e7d32";

// Maps a value of `range` onto [from, to] of the picture.
double Scale(double value, const ValueRange& range, double from, double to)
{
    // A range of zero width (or a reversed one) cannot be divided by, so every value lands halfway
    // between from and to. Example: range 0 to 10 onto bottom 200 and top 14, value 5 gives 200 +
    // 0.5 × (14 − 200) = 107, so higher values come out nearer the top.
    const double span = range.High - range.Low;
    return span > 0.0 ? from + (value - range.Low) / span * (to - from) : (from + to) / 2.0;
}

std::string Number(double value)
{
    // Six significant digits with no trailing zeros, so 0.5 prints as 0.5 and 1234567 as
    // 1.23457e+06.
    return FormatC("%.6g", value);
}

std::string Open(const std::string& label)
{
    // The label goes into the aria-label attribute exactly as given; the callers pass the channel
    // name through HtmlEscape before it gets here.
    return FormatC("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\" width=\"%d\" height=\"%d\" "
                   "role=\"img\" aria-label=\"",
               kChartWidth, kChartHeight, kChartWidth, kChartHeight)
        + label + "\">\n";
}

// The frame, the value axis' ticks and labels along the left and `xLabels` below.
std::string Frame(const ValueRange& values, const std::vector<std::pair<double, std::string>>& xLabels)
{
    const double right = kChartWidth - kRight;
    const double bottom = kChartHeight - kBottom;
    // The white rectangle is drawn first so that the grid lines, bars and lines drawn after it lie
    // on top of it.
    std::string svg = FormatC("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fff\" "
                              "stroke=\"#888\"/>\n",
        kLeft, kTop, right - kLeft, bottom - kTop);
    for (int i = 0; i < kTicks; ++i) {
        // Tick i's value. Low ends up at the bottom of the frame because Scale is called with
        // bottom as `from` and kTop as `to`.
        const double value = values.Low + (values.High - values.Low) * i / (kTicks - 1);
        const double y = Scale(value, values, bottom, kTop);
        // Each tick is a light grid line across the plot, with its label right-aligned 4 units
        // left of the frame and lowered 4 units so it sits about level with the line.
        svg += FormatC("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e3e3e3\"/>"
                       "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%s</text>\n",
            kLeft, y, right, y, kLeft - 4.0, y + 4.0, Number(value).c_str());
    }
    // The last label ends at the frame's edge, so it is never cut off.
    for (size_t i = 0; i < xLabels.size(); ++i)
        svg += FormatC("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"%s\">%s</text>\n", xLabels[i].first,
            bottom + 16.0, i + 1 == xLabels.size() ? "end" : "middle", xLabels[i].second.c_str());
    return svg;
}

// A dashed horizontal line across the whole plot at y, with its name and value right-aligned 4
// units inside the right edge and 3 units above the line.
std::string LimitLine(double y, const char* name, double value)
{
    return FormatC("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-dasharray=\"6 4\"/>"
                   "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"%s\" text-anchor=\"end\">%s %s</text>\n",
        kLeft, y, kChartWidth - kRight, y, kLimitColour, kChartWidth - kRight - 4.0, y - 3.0, kLimitColour, name,
        Number(value).c_str());
}

// Starting Minimum at +infinity and Maximum at −infinity makes the first value taken become both;
// Used stays false until something falls in the column.
struct Column {
    double Minimum = std::numeric_limits<double>::infinity();
    double Maximum = -std::numeric_limits<double>::infinity();
    bool Failed = false;
    [[nodiscard]] bool Used() const { return Maximum >= Minimum; }
};

// Each plot column's minimum and maximum of the buckets and points that fall in it.
std::vector<Column> Columns(const TrendPlot& plot, const ValueRange& times)
{
    // put maps a time to a fractional column 0 to kTrendColumns − 1, clamps it, and truncates it.
    // Example: with times 0 to 10 s, time 5 gives 319.5, which is column 319.
    std::vector<Column> columns(kTrendColumns);
    const auto put = [&](double time, double low, double high, bool failed) {
        const double at = Scale(time, times, 0.0, kTrendColumns - 1);
        Column& column = columns[static_cast<size_t>(std::clamp(at, 0.0, static_cast<double>(kTrendColumns - 1)))];
        column.Minimum = std::min(column.Minimum, low);
        column.Maximum = std::max(column.Maximum, high);
        column.Failed = column.Failed || failed;
    };
    // A bucket is placed at its midpoint time but keeps its whole minimum and maximum; NaN points
    // are left out, as they are from the ranges.
    for (const TrendBucket& bucket : plot.Buckets)
        put((bucket.Start + bucket.End) / 2.0, bucket.Minimum, bucket.Maximum, bucket.AnyFailed);
    for (const TrendPoint& point : plot.Points)
        if (!std::isnan(point.Value))
            put(point.Time, point.Value, point.Value, point.Failed);
    return columns;
}

} // namespace

// Gathers the time and value ranges over the buckets, the numeric points and both limits, so the
// limit lines always fall inside the value range. It then draws the gaps, the limits, the column
// polyline and the failure markers in that order; each later element paints over the earlier ones.
std::string TrendSvg(const ReportChannel& channel, const std::vector<double>& gaps)
{
    const SpecLimits& limits = channel.Statistics.Limits;
    const TrendPlot plot = channel.Trend.Plot();
    ValueRange times, values;
    for (const TrendBucket& bucket : plot.Buckets) {
        times.Take(bucket.Start);
        times.Take(bucket.End);
        values.Take(bucket.Minimum);
        values.Take(bucket.Maximum);
    }
    for (const TrendPoint& point : plot.Points)
        if (!std::isnan(point.Value)) {
            times.Take(point.Time);
            values.Take(point.Value);
        }
    for (const auto& limit : { limits.Upper, limits.Lower })
        if (limit)
            values.Take(*limit);
    // With no bucket and no numeric point, the time axis gets 0 to 1 s, so the labels and Scale
    // still have a range to work with.
    times = times.Empty() ? ValueRange { 0.0, 1.0 } : times;
    values = Padded(values);
    const double right = kChartWidth - kRight;
    const double bottom = kChartHeight - kBottom;
    std::vector<std::pair<double, std::string>> xLabels;
    for (int i = 0; i < kTicks; ++i) {
        const double time = times.Low + (times.High - times.Low) * i / (kTicks - 1);
        // Example: times 0 to 20 s give labels 0 s, 5 s, 10 s, 15 s and 20 s at x 78, 235.5, 393,
        // 550.5 and 708.
        xLabels.emplace_back(Scale(time, times, kLeft, right), Number(time) + " s");
    }
    std::string svg = Open("Trend of " + HtmlEscape(channel.Statistics.Name)) + Frame(values, xLabels);
    for (const double gap : gaps) {
        // A gap outside the time range is passed over rather than drawn outside the frame.
        if (gap < times.Low || gap > times.High)
            continue;
        const double x = Scale(gap, times, kLeft, right);
        svg += FormatC(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#9e9e9e\" "
            "stroke-dasharray=\"2 3\"/><text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" fill=\"#757575\">gap</text>\n",
            x, kTop, x, bottom, x + 2.0, kTop + 10.0);
    }
    if (limits.Upper)
        svg += LimitLine(Scale(*limits.Upper, values, bottom, kTop), "upper", *limits.Upper);
    if (limits.Lower)
        svg += LimitLine(Scale(*limits.Lower, values, bottom, kTop), "lower", *limits.Lower);
    const std::vector<Column> columns = Columns(plot, times);
    std::string line, failed;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].Used())
            continue;
        // Column 0 sits at kLeft and the last column at the right edge, spread as evenly as Scale
        // spreads the times.
        const double x = kLeft + (right - kLeft) * static_cast<double>(i) / (kTrendColumns - 1);
        const double low = Scale(columns[i].Minimum, values, bottom, kTop);
        const double high = Scale(columns[i].Maximum, values, bottom, kTop);
        // Each column adds its low point and then its high point at the same x, so a column with a
        // spread becomes a vertical stroke in the polyline. A column with one value adds a single
        // point.
        line += FormatC("%.1f,%.1f ", x, low);
        if (high != low)
            line += FormatC("%.1f,%.1f ", x, high);
        if (columns[i].Failed)
            failed += FormatC("M%.1f %.1fh3V%.1fh-3Z", x - 1.5, high - 1.5, low + 1.5);
    }
    // With no used column there is no polyline element at all, so PolylinePoints gives 0.
    if (!line.empty())
        svg += FormatC("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1\" points=\"", kLineColour) + line
            + "\"/>\n";
    if (!failed.empty())
        svg += FormatC("<path fill=\"%s\" stroke=\"%s\" d=\"", kLimitColour, kLimitColour) + failed + "\"/>\n";
    return svg + "</svg>\n";
}

std::string HistogramSvg(const ReportChannel& channel)
{
    const ChannelStatistics& statistics = channel.Statistics;
    const SpecLimits& limits = statistics.Limits;
    const HistogramChart chart = HistogramChartOf(channel.Histogram, statistics, 0.0);
    const ValueRange values { chart.Low, chart.High };
    std::vector<int64_t> counts;
    for (const HistogramBar& bar : chart.Bars)
        counts.push_back(bar.Count);
    // At least 1, so the count axis has width even when every bar is empty; otherwise Scale would
    // put every height at mid-frame.
    const int64_t most = std::max<int64_t>(*std::max_element(counts.begin(), counts.end()), 1);
    const double right = kChartWidth - kRight;
    const double bottom = kChartHeight - kBottom;
    std::vector<std::pair<double, std::string>> xLabels;
    for (int i = 0; i < kTicks; ++i) {
        const double value = values.Low + (values.High - values.Low) * i / (kTicks - 1);
        xLabels.emplace_back(Scale(value, values, kLeft, right), Number(value));
    }
    const ValueRange heights { 0.0, static_cast<double>(most) };
    std::string svg = Open("Histogram of " + HtmlEscape(channel.Statistics.Name)) + Frame(heights, xLabels);
    // Each bar is one kHistogramBars-th of the plot's width; bar i starts at kLeft + width × i.
    const double width = (right - kLeft) / kHistogramBars;
    for (size_t i = 0; i < counts.size(); ++i) {
        // An empty bar is drawn as nothing rather than as a rectangle of height zero.
        if (counts[i] == 0)
            continue;
        const double top = Scale(static_cast<double>(counts[i]), heights, bottom, kTop);
        svg += FormatC("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#90a4c8\" stroke=\"#1f4e9c\" "
                       "stroke-width=\"0.5\"/>\n",
            kLeft + width * static_cast<double>(i), top, width, bottom - top);
    }
    // A vertical dashed line across the plot's full height, with its name 3 units to the right
    // near the top.
    const auto mark = [&](double value, const char* colour, const std::string& name) {
        const double x = Scale(value, values, kLeft, right);
        svg += FormatC("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.5\" "
                       "stroke-dasharray=\"6 4\"/><text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"%s\">%s</text>\n",
            x, kTop, x, bottom, colour, x + 3.0, kTop + 12.0, colour, name.c_str());
    };
    if (limits.Lower)
        mark(*limits.Lower, kLimitColour, "lower");
    if (limits.Upper)
        mark(*limits.Upper, kLimitColour, "upper");
    // The mean is marked only when at least one reading was numeric.
    if (statistics.Numeric > 0)
        mark(statistics.Mean, kMeanColour, "mean");
    return svg + "</svg>\n";
}

// Counts the commas between each `points="` and the quote that closes it. TrendSvg writes each
// point as "x,y ", so each comma is one point; the +8 skips the eight characters of `points="`.
size_t PolylinePoints(const std::string& svg)
{
    size_t points = 0;
    for (size_t at = svg.find("points=\""); at != std::string::npos; at = svg.find("points=\"", at + 1)) {
        const size_t end = svg.find('"', at + 8);
        points += static_cast<size_t>(std::count(
            svg.begin() + static_cast<std::ptrdiff_t>(at) + 8, svg.begin() + static_cast<std::ptrdiff_t>(end), ','));
    }
    return points;
}
