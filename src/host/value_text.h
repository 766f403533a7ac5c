#pragma once

#include <cstdint>
#include <string>

#include "acquisition/process_data.h"

// The text forms of the measurement conditions' numbers, as the settings pages show them and as the
// settings comparison names them, and their reading back. Every number is formatted and read in
// the "C" convention, whatever the operator's locale. The command line shows the same texts as the
// windows, so they live beside the sequences the two share.

// The bounds the texts of R1, A, B and REF% are read and checked against.
inline constexpr double kR1Low = 1e-9;
inline constexpr double kR1High = 9e9;
inline constexpr double kBBound = 9e9;
inline constexpr double kALow = 2e-4;
inline constexpr double kAHigh = 1999.9;
inline constexpr int64_t kPercentMax = 99999;

// "%04.1f" for a positive temperature, "%05.1f" otherwise (0 reads 000.0, 23 reads 23.0).
std::string FormatTemperature(double value);
// "%05.1f" for a positive coefficient, "%06.1f" otherwise.
std::string FormatK(double value);
// "%05d" for a positive coefficient, "%06d" otherwise (3930 reads 03930, -5 reads -00005).
std::string FormatAlpha(int32_t value);
std::string FormatDelay(int32_t value);

// An exponent form with the exponent's leading zero removed: 1.00000e+00 reads 1.00000e+0, while
// 1.00000e+100 keeps its three digits.
std::string TrimExponentZero(const std::string& text);

// R1 and B are kept in steps of 10^-9. Values outside the accepted bounds are left as typed so
// that the check that follows refuses them (truncating them to a count would overflow).
double NormaliseR1(double value);
std::string FormatR1(double value);
double NormaliseScalingB(double value);
std::string FormatScalingB(double value);

// A is shown as a four-decimal mantissa and a decimal exponent (0.5 reads 0.5000e+0, 0.0002 reads
// 0.2000e-3). The mantissa is cut to four decimals; values beyond the bounds keep their size.
double NormaliseScalingA(double value);
std::string FormatScalingA(double value);

// The text of a count at a range: formatted with the range's format and cut to its display length.
std::string CountToText(const RangeContext& context, int range, int64_t count);
// The percentage of a REF% lower limit (thousandths of a percent), "%06.3f" cut to 6 characters.
std::string PercentToText(int64_t thousandths);

// Reading a limit text back: false for a text that is no number or a negative one (the counts
// themselves cap at 9G, so a negative value must be refused before converting).
[[nodiscard]] bool TextToCount(const RangeContext& context, int range, const std::string& text, int64_t& count);
// A REF% percentage text to thousandths; false outside 0..99.999.
[[nodiscard]] bool TextToPercent(const std::string& text, int64_t& thousandths);

// A zero-adjust value text to the instrument's integer form at a range; false beyond the bound
// (50 000 000 for the normal set, 5 000 000 for the low-power set), checked before any narrowing.
[[nodiscard]] bool ZeroAdjustTextToValue(
    const RangeContext& context, int range, bool lowPowerSet, const std::string& text, int32_t& value);
std::string ZeroAdjustValueToText(const RangeContext& context, int range, int32_t value);
