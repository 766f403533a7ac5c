#include "uilogic/edit_widths.h"

#include <map>

#include "settings/meas_set_data.h"
#include "uilogic/condition_logic.h"

std::string WidestEditText(int id)
{
    // Each from the format at the value that gives its longest text: negative, with the most
    // integer digits and a two-digit exponent where the format has one.
    static const std::map<int, std::string> widest = {
        { 1076, "0000" }, // averaging count
        { 1079, FormatDelay(-32768) }, // delay time
        { 1083, "-0000.0000" }, // comparator upper limit (clipped to the value width)
        { 1131, "-0000.0000" }, // comparator lower limit
        { 1093, FormatTemperature(-999.9) }, // delta-T T1
        { 1101, FormatTemperature(-999.9) }, // TC T0
        { 1099, FormatK(-9999.9) }, // delta-T K
        { 1104, FormatAlpha(-99999) }, // TC alpha
        { 1177, FormatAlpha(-99999) }, // A-TC coefficient
        { 1128, FormatR1(-8.88888e-88) }, // delta-T R1
        { 1106, FormatScalingA(8.8888e-8) }, // scaling A
        { 1108, FormatScalingB(-8.888888e-88) }, // scaling B
        { 1110, std::string(kMaxUnitText, 'W') }, // scaling unit
    };
    const auto found = widest.find(id);
    return found != widest.end() ? found->second : std::string();
}

std::string WidestValueText()
{
    // The longer of the instrument's own form (a signed mantissa with five decimals and a
    // two-digit exponent) and a reading in its unit with the widest prefix and a user unit.
    return "-888.888 kWWW";
}

std::string WidestJudgeText()
{
    return "WWWW";
}

std::string WidestChannelText()
{
    return "CH42 WWWWWWWW";
}
