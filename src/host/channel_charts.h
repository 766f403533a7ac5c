#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/capability.h"
#include "host/run_rules.h"
#include "host/run_statistics.h"
#include "host/trend_series.h"
#include "host/value_histogram.h"

// What the live view's histogram and individuals and moving-range (I-MR) chart of a channel draw,
// without any window, from what the view keeps per channel anyway: the statistics (limits, mean,
// moving range, the rules broken), the trend's bounded series and the histogram's fine bins. So
// either chart of a run of a million readings is built from a few thousand values.
//
// The marginal band (capability.h IsMarginal) is judged here against the limits in force now, as
// the limit lines are drawn; the statistics count each reading against the limits in force when it
// came, which differ only when the conditions changed during the run.

inline constexpr int kHistogramBars = 40;
// The upper limit of the moving range of two readings: D4 * MR-bar.
inline constexpr double kMovingRangeD4 = 3.267;
// Rule numbers written beside the breaking readings at most: a drifting channel breaks rule 4 with
// every reading, and a label per reading would hide the chart.
inline constexpr size_t kMaxRuleLabels = 200;

struct HistogramBar {
    double Low = 0.0; // the bar's edges
    double High = 0.0;
    int64_t Count = 0; // readings in the bar
    int64_t Marginal = 0; // of them, those in the marginal band
    int64_t Outside = 0; // of them, those beyond a limit
};

struct HistogramChart {
    std::vector<HistogramBar> Bars; // equal bars over [Low, High]
    double Low = 0.0; // the value axis: every reading and both limits, with a little room
    double High = 1.0;
    SpecLimits Limits;
    std::optional<double> Mean; // absent without a reading
    int64_t Total = 0;
};

// A mark on a chart: a reading at X (its time on the trend, its number on the I-MR chart), with
// the text written beside it (empty: none).
struct ChartMark {
    double X = 0.0;
    double Value = 0.0;
    std::string Label;
};

// A reading of the I-MR chart.
struct ImrPoint {
    double Number = 0.0; // among the channel's numeric readings, from 1
    double Value = 0.0;
    double MovingRange = 0.0; // |x - the reading before|; NaN for the run's first reading
    bool Marginal = false;
    RuleMask Broken = 0; // the rules the reading broke when it came (run_rules.h)
};

// Older readings folded together, as the trend keeps them: drawn as their envelope.
struct ImrBand {
    double First = 0.0; // the numbers of its first and last reading
    double Last = 0.0;
    double Minimum = 0.0;
    double Maximum = 0.0;
    double MaxMovingRange = 0.0;
};

struct ImrChart {
    std::vector<ImrBand> Bands; // oldest first, then
    std::vector<ImrPoint> Points; // the newest readings, each as it came
    std::vector<ChartMark> Marginal; // readings in the marginal band (a band's extreme included)
    // Readings that broke a rule, labelled with the rules' numbers ("1", "2,4"); a reading that
    // breaks what the one before it broke goes unlabelled, and only the newest kMaxRuleLabels are.
    std::vector<ChartMark> Broken;
    std::optional<double> Centre; // the mean; absent without a reading
    std::optional<ControlLimits> Limits; // absent below two readings or without spread
    std::optional<double> MovingRangeBar; // MR-bar; absent below two readings
    std::optional<double> MovingRangeUpper; // kMovingRangeD4 * MR-bar
    std::array<int64_t, kRunRuleCount> BreaksByRule {}; // over the whole run, folded readings too
    int64_t Readings = 0; // numeric readings of the run
};

// The histogram of a channel's readings in `bars` bars, its bars split by the marginal band and the
// limits (a fine bin counts by its centre).
[[nodiscard]] HistogramChart HistogramChartOf(const CValueHistogram& histogram, const ChannelStatistics& statistics,
    double marginPercent, int bars = kHistogramBars);
// The I-MR chart of a channel: its trend series' readings against the control limits of the whole
// run so far, marked with the rule breaks the statistics still hold.
[[nodiscard]] ImrChart ImrChartOf(
    const CTrendSeries& series, const ChannelStatistics& statistics, double marginPercent);
// The readings of a trend in the marginal band: each exact point, and each bucket's extreme that is.
[[nodiscard]] std::vector<ChartMark> MarginalMarks(
    const TrendPlot& plot, const SpecLimits& limits, double marginPercent);
// The rules of a mask as the charts label them: "1", "2,4"; empty for none.
[[nodiscard]] std::string RuleLabel(RuleMask mask);
