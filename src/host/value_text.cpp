/*
 * Formats and reads back the measurement conditions' numbers, always through FormatC and
 * ParseDoubleC. The normalisers snap R1, B and A to the steps their texts can show, and leave
 * out-of-bounds values untouched for a later check. Count and zero-adjust conversions take their
 * scale, format and width from CProcessData for the given range.
 */
#include "host/value_text.h"

#include <cmath>

#include "base/numeric_locale.h"

namespace {

// Truncation toward zero to a multiple of 10^-9 after adding 10^-12 of the value's sign.
double TruncateNano(double value)
{
    // Moving a hair away from zero first keeps a value stored just below a multiple of 10^-9 from
    // losing a whole step when truncated.
    const double nudged = value + std::copysign(1e-12, value);
    return std::trunc(nudged * 1e9) / 1e9;
}

} // namespace

std::string FormatTemperature(double value)
{
    return FormatC(value > 0 ? "%04.1f" : "%05.1f", value);
}
std::string FormatK(double value)
{
    return FormatC(value > 0 ? "%05.1f" : "%06.1f", value);
}
std::string FormatAlpha(int32_t value)
{
    return FormatC(value > 0 ? "%05d" : "%06d", value);
}
std::string FormatDelay(int32_t value)
{
    return FormatC("%04d", value);
}

std::string TrimExponentZero(const std::string& text)
{
    const size_t e = text.find_first_of("eE");
    // text[e + 2] is the first exponent digit after the sign, and only exponents of two or more
    // digits are trimmed: 1.00000e+05 becomes 1.00000e+5, while 1.00000e+5 stays as it is.
    if (e == std::string::npos || e + 3 >= text.size() || text[e + 2] != '0')
        return text;
    std::string trimmed = text;
    trimmed.erase(e + 2, 1);
    return trimmed;
}

double NormaliseR1(double value)
{
    // The tolerance lets a value meant as exactly 1e-9 pass despite binary rounding. NaN fails
    // both comparisons and is returned as it is.
    if (!(value >= kR1Low - 1e-12 && value <= kR1High))
        return value;
    return TruncateNano(value);
}

std::string FormatR1(double value)
{
    return TrimExponentZero(FormatC("%.5e", value));
}

double NormaliseScalingB(double value)
{
    if (!(value >= -kBBound && value <= kBBound))
        return value;
    return TruncateNano(value);
}

std::string FormatScalingB(double value)
{
    return TrimExponentZero(FormatC("%.6e", value));
}

namespace {

int ScalingExponent(double value)
{
    // Picks d so that the mantissa value/10^d lies in [0.2, 2). For 0.5, k is 3 and d is 0; for
    // 0.0002, k is 0 and d is -3. Values from 2000 up, below 0.0002, or NaN fall through to 4.
    for (int k = 0; k <= 6; ++k) {
        if (0.0002 * std::pow(10.0, k) <= value && value < 0.0002 * std::pow(10.0, k + 1))
            return k - 3;
    }
    return 4;
}

} // namespace

double NormaliseScalingA(double value)
{
    if (!(value >= kALow && value <= kAHigh))
        return value; // left for the bounds check; a cut mantissa could wrap into the bounds
    const int d = ScalingExponent(value);
    const double m = value / std::pow(10.0, d);
    // Adding 0.01 ten-thousandth absorbs binary error, so 0.5 stays 5000. A value like 0.50009
    // (5000.91) is cut, not rounded, to 5000.
    const auto tenThousandths = static_cast<int64_t>(m * 10000.0 + 0.01);
    return static_cast<double>(tenThousandths) / 10000.0 * std::pow(10.0, d);
}

std::string FormatScalingA(double value)
{
    const int d = ScalingExponent(value);
    const double m = value / std::pow(10.0, d);
    // %d prints no plus sign, so the plus of a non-negative exponent is written into the format.
    return FormatC(d < 0 ? "%.4fe%d" : "%.4fe+%d", m, d);
}

std::string CountToText(const RangeContext& context, int range, int64_t count)
{
    const double value = CProcessData::InternalToValue(context, range, count);
    const std::string format = CProcessData::ValueFormat(context, range);
    return CProcessData::ClipToWidth(FormatC(format.c_str(), value), CProcessData::ValueWidth(context, range));
}

std::string PercentToText(int64_t thousandths)
{
    return CProcessData::ClipToWidth(FormatC("%06.3f", static_cast<double>(thousandths) / 1000.0), 6);
}

bool TextToCount(const RangeContext& context, int range, const std::string& text, int64_t& count)
{
    double value = 0.0;
    if (!ParseDoubleC(text, value) || !std::isfinite(value) || value < 0)
        return false;
    // The parsed double only screens the text; the count itself comes from the range's reformatted
    // text.
    count = CProcessData::TextToInternal(context, range, CProcessData::ReformatValue(context, range, text));
    return true;
}

bool TextToPercent(const std::string& text, int64_t& thousandths)
{
    double value = 0.0;
    if (!ParseDoubleC(text, value) || !std::isfinite(value) || value < 0 || value > 99.999 + 1e-9)
        return false;
    std::string digits;
    // Separators are dropped from the three-decimal form so the digits read directly as
    // thousandths; 12.500, for example, gives 12500.
    for (const char c : CProcessData::FormatThreeDecimals(text)) {
        if (c != ',' && c != '.')
            digits.push_back(c);
    }
    int64_t parsed = 0;
    if (!ParseInt64C(digits, parsed) || parsed < 0 || parsed > kPercentMax)
        return false;
    thousandths = parsed;
    return true;
}

bool ZeroAdjustTextToValue(
    const RangeContext& context, int range, bool lowPowerSet, const std::string& text, int32_t& value)
{
    double v = 0.0;
    if (!ParseDoubleC(text, v) || !std::isfinite(v))
        return false;
    if (v == 0) {
        value = 0;
        return true;
    }
    const double scaled = v * static_cast<double>(CProcessData::ZeroAdjDivisor(context, range));
    const double bound = lowPowerSet ? 5000000.0 : 50000000.0;
    // Moving 0.01 away from zero before truncating absorbs binary error: 12.9999999 becomes 13 and
    // -12.9999999 becomes -13, while 12.5 stays 12.
    const double moved = std::trunc(scaled + std::copysign(0.01, scaled));
    if (moved < -bound || moved > bound)
        return false;
    value = static_cast<int32_t>(moved);
    return true;
}

std::string ZeroAdjustValueToText(const RangeContext& context, int range, int32_t value)
{
    const double shown = static_cast<double>(value) / static_cast<double>(CProcessData::ZeroAdjDivisor(context, range));
    const std::string format = CProcessData::FineFormat(context, range);
    std::string text = FormatC(format.c_str(), shown);
    if (text.size() > 10)
        text.resize(10);
    return text;
}
