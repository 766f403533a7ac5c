#include "host/capability.h"

#include <algorithm>
#include <cmath>

#include "base/numeric_locale.h"
#include "host/run_statistics.h"

namespace {

constexpr double kNano = 1e-9; // comparator values are counts of 1e-9 of the displayed quantity
constexpr double kPercentThousandths = 100000.0; // REF% percentages are kept in 1/1000 %

// The MUX list's pass conditions: "OFF;Hi;IN;Lo;Hi-Lo;ALL;".
enum PassCondition : int32_t { kPassOff = 0, kPassHi = 1, kPassIn = 2, kPassLo = 3, kPassHiLo = 4, kPassAll = 5 };

// A quotient that is a figure only when it is a finite number.
std::optional<double> Finite(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

SpecLimits SpecLimitsOf(const MeasCondition& condition, bool muxChannel)
{
    if (condition.CompOn == 0)
        return {};
    SpecLimits window;
    const double upper = static_cast<double>(condition.CompUpper) * kNano;
    if (condition.CompMode == CompareMode::Abs) {
        window = { static_cast<double>(condition.CompLower) * kNano, upper };
    } else {
        const double share = static_cast<double>(condition.CompLower) / kPercentThousandths;
        window = { upper * (1.0 - share), upper * (1.0 + share) };
    }
    if (!muxChannel)
        return window;
    switch (condition.PassCondition) {
    case kPassHi: // passes above the window only: its upper value is the one limit, from below
        return { window.Upper, std::nullopt };
    case kPassLo:
        return { std::nullopt, window.Lower };
    case kPassHiLo:
    case kPassAll:
        return {};
    case kPassOff: // no channel judgement: the comparator's IN decides, as at the front
    case kPassIn:
    default:
        return window;
    }
}

SpecLimits SpecLimitsOfChannel(const MeasSetData& data, const std::string& name)
{
    if (data.MuxOn == 0 || name == kFrontChannelName)
        return SpecLimitsOf(data.Front.Cond, false);
    const auto& pins = data.Pins(data.MuxMeasMethod);
    for (size_t index = 0; index < pins.size(); ++index) {
        if (pins[index].Name == name)
            return SpecLimitsOf(data.Channels(data.MuxMeasMethod)[index], true);
    }
    return {};
}

CapabilityFigures CapabilityOf(int64_t count, double mean, double squaredDeviations, double movingRangeSum,
    const SpecLimits& limits, int64_t marginal)
{
    CapabilityFigures figures;
    figures.Count = count;
    figures.Limits = limits;
    figures.Marginal = marginal;
    if (count < 1)
        return figures;
    figures.Mean = Finite(mean);
    if (count < 2 || !figures.Mean)
        return figures;
    const double pairs = static_cast<double>(count - 1);
    figures.OverallSigma = Finite(std::sqrt(std::max(squaredDeviations, 0.0) / pairs));
    figures.WithinSigma = Finite(movingRangeSum / pairs / kMovingRangeD2);
    const auto indices
        = [&](const std::optional<double>& sigma, std::optional<double>& twoSided, std::optional<double>& nearest) {
              // Constant readings have no spread to compare: the quotients would be infinite.
              if (!sigma || !(*sigma > 0.0))
                  return;
              std::optional<double> above;
              std::optional<double> below;
              if (limits.Upper)
                  above = Finite((*limits.Upper - mean) / (3.0 * *sigma));
              if (limits.Lower)
                  below = Finite((mean - *limits.Lower) / (3.0 * *sigma));
              if (limits.Upper && limits.Lower)
                  twoSided = Finite((*limits.Upper - *limits.Lower) / (6.0 * *sigma));
              if (above && below)
                  nearest = std::min(*above, *below);
              else
                  nearest = above ? above : below;
          };
    indices(figures.WithinSigma, figures.Cp, figures.Cpk);
    indices(figures.OverallSigma, figures.Pp, figures.Ppk);
    return figures;
}

bool IsMarginal(double value, const SpecLimits& limits, double marginPercent)
{
    if (!(marginPercent > 0.0) || !limits.Upper || !limits.Lower)
        return false;
    const double lower = *limits.Lower;
    const double upper = *limits.Upper;
    if (value < lower || value > upper)
        return false; // outside the window a reading fails; it is not close to failing
    const double band = (upper - lower) * marginPercent / 100.0;
    return value - lower <= band || upper - value <= band;
}

std::string CapabilityText(const std::optional<double>& figure)
{
    return figure ? FormatC("%.2f", *figure) : std::string("-");
}
