#pragma once

#include <algorithm>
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
