#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/meas_set_data.h"

// Process capability of a channel: how the spread of its readings compares with the comparator's
// window, with the within sigma of the moving range (Cp, Cpk: what the process can do reading to
// reading) and with the overall sample sigma (Pp, Ppk: what it did over the run, drift included).
//
// - Limits are those of the comparator in force, in the unit of the recorded values: ABS as its
//   upper and lower value, REF% as the reference widened by the percentage either way. A MUX
//   channel whose pass condition is "Hi" passes above the upper value only, so that value is its
//   one (lower) limit; "Lo" likewise gives an upper limit only; "ALL" and "Hi-Lo" pass readings
//   that no window describes, and leave the channel without limits.
// - One-sided (one limit): Cp and Pp are absent, Cpk and Ppk are the one side's index.
// - A figure that cannot be computed is absent, never infinite or NaN: no limits, fewer than two
//   readings, or a sigma of 0 (constant readings). Texts show an absent figure as "-".

// The limits a channel's readings are judged against (absent: that side is open).
struct SpecLimits {
    std::optional<double> Lower;
    std::optional<double> Upper;

    [[nodiscard]] bool Any() const { return Lower.has_value() || Upper.has_value(); }
    [[nodiscard]] bool operator==(const SpecLimits&) const = default;
};

// The limits of a condition; its pass condition counts on a MUX channel only (see above).
[[nodiscard]] SpecLimits SpecLimitsOf(const MeasCondition& condition, bool muxChannel);
// The limits of the channel named `name` in a set of conditions: the front terminals'
// (kFrontChannelName, or any name while the MUX is off), else the first MUX channel of the table
// in use that bears the name. No such channel: no limits.
[[nodiscard]] SpecLimits SpecLimitsOfChannel(const MeasSetData& data, const std::string& name);

// The bias of MR-bar as an estimate of sigma for moving ranges of two readings (d2 of n = 2).
inline constexpr double kMovingRangeD2 = 1.128;

// Everything the statistics know of a channel's capability, as a table or a report shows it.
struct CapabilityFigures {
    int64_t Count = 0; // numeric readings the figures rest on
    std::optional<double> Mean; // absent without a numeric reading
    std::optional<double> OverallSigma; // sample standard deviation (n - 1); absent below 2 readings
    std::optional<double> WithinSigma; // MR-bar / 1.128; absent below 2 readings
    std::optional<double> Cp; // (USL - LSL) / 6 within sigma; two-sided only
    std::optional<double> Cpk; // min(USL - mean, mean - LSL) / 3 within sigma; one side when one-sided
    std::optional<double> Pp; // as Cp with the overall sigma
    std::optional<double> Ppk; // as Cpk with the overall sigma
    SpecLimits Limits; // the limits used
    int64_t Marginal = 0; // readings inside the limits but within the marginal band of one
};

// The figures from a channel's running sums: `movingRangeSum` is the sum of |x[i] - x[i-1]| over
// its count - 1 consecutive pairs, `squaredDeviations` Welford's M2.
[[nodiscard]] CapabilityFigures CapabilityOf(int64_t count, double mean, double squaredDeviations,
    double movingRangeSum, const SpecLimits& limits, int64_t marginal = 0);

// Whether a reading lies in the marginal band: inside both limits and within `marginPercent` % of
// the span (upper - lower) from one of them. Needs both limits and a share above 0 (0 = off).
[[nodiscard]] bool IsMarginal(double value, const SpecLimits& limits, double marginPercent);

// A figure as tables show it: "1.33" (two decimals); "-" when absent.
[[nodiscard]] std::string CapabilityText(const std::optional<double>& figure);
