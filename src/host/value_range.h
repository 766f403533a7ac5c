#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// The lowest and highest of a set of values, for the axes the live view and the report draw.
struct ValueRange {
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();

    void Take(double value)
    {
        Low = std::min(Low, value);
        High = std::max(High, value);
    }
    // Also when a NaN was taken: there is no range to draw then.
    [[nodiscard]] bool Empty() const { return !(High >= Low); }
};

// Widened a little, and given a width when it has none, so every mark lies inside the frame; an
// empty range becomes [0, 1].
[[nodiscard]] inline ValueRange Padded(const ValueRange& range)
{
    if (range.Empty())
        return { 0.0, 1.0 };
    const double span = range.High - range.Low;
    const double pad = span > 0.0 ? span * 0.05 : std::max(std::fabs(range.Low) * 1e-3, 1e-12);
    return { range.Low - pad, range.High + pad };
}
