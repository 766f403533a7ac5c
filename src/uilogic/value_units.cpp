#include "uilogic/value_units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "acquisition/process_data.h"
#include "base/numeric_locale.h"
#include "settings/model_info.h"

namespace {

struct Prefix {
    int Power; // of ten
    const char* Text;
};

constexpr std::array<Prefix, 9> kPrefixes = { { { -12, "p" }, { -9, "n" }, { -6, "u" }, { -3, "m" }, { 0, "" },
    { 3, "k" }, { 6, "M" }, { 9, "G" }, { 12, "T" } } };

// The prefix whose decade puts the value's mantissa between 1 and 1000.
const Prefix& EngineeringPrefix(double value)
{
    const double size = std::abs(value);
    if (size == 0.0 || !std::isfinite(size))
        return kPrefixes[4];
    const int power = static_cast<int>(std::floor(std::log10(size) / 3.0)) * 3;
    for (const Prefix& prefix : kPrefixes)
        if (prefix.Power == power)
            return prefix;
    return power < 0 ? kPrefixes.front() : kPrefixes.back();
}

// The power of ten of a range unit text ("mΩ" -3), from its first character.
int PowerOfUnit(const std::string& unit)
{
    for (const Prefix& prefix : kPrefixes)
        if (prefix.Power != 0 && unit.rfind(prefix.Text, 0) == 0)
            return prefix.Power;
    return 0;
}

// The significant digits of a value text's mantissa ("1.23458E-03": 6), at least 1.
int SignificantDigits(const std::string& text)
{
    int digits = 0;
    int all = 0;
    bool leading = true;
    for (const char c : text) {
        if (c == 'E' || c == 'e')
            break;
        if (c < '0' || c > '9')
            continue;
        ++all;
        if (leading && c == '0')
            continue;
        leading = false;
        ++digits;
    }
    // A zero keeps the digits it was written with: "0.00000" stays six digits.
    return std::max(leading ? all : digits, 1);
}

// `value` ÷ 10^power with `significant` digits in all, as "%.*f".
std::string Mantissa(double value, int power, int significant)
{
    const double scaled = value / std::pow(10.0, power);
    const int integerDigits = scaled == 0.0 ? 1 : static_cast<int>(std::floor(std::log10(std::abs(scaled)))) + 1;
    const int decimals = std::clamp(significant - integerDigits, 0, 12);
    return FormatC("%.*f", decimals, scaled);
}

} // namespace

std::string BaseUnitOf(const MeasCondition& condition)
{
    if (condition.ScalingOn == 0 || condition.ScalingUnitKind == ScalingUnit::Ohm)
        return "Ω";
    return condition.ScalingUnitKind == ScalingUnit::User ? condition.ScalingUnitText : std::string();
}

std::string ValueWithUnit(const std::string& text, const MeasCondition& condition, int32_t modelCode)
{
    double value = 0.0;
    if (!ParseDoubleC(text, value) || !std::isfinite(value))
        return text;
    const int significant = SignificantDigits(text);
    const std::string base = BaseUnitOf(condition);
    if (condition.ScalingOn != 0 || condition.AutoRange != 0) {
        const Prefix& prefix = EngineeringPrefix(value);
        const std::string unit = prefix.Text + base;
        return Mantissa(value, prefix.Power, significant) + (unit.empty() ? "" : " " + unit);
    }
    const RangeContext context = CProcessData::ContextOf(condition, modelCode);
    const std::string unit = CProcessData::RangeUnit(context, StoredRange(condition, modelCode));
    if (unit == "?")
        return text;
    return Mantissa(value, PowerOfUnit(unit), significant) + " " + unit;
}

std::string EngineeringText(double value, int significant)
{
    return QuantityText(value, significant, "");
}

std::string QuantityText(double value, int significant, const std::string& unit)
{
    if (!std::isfinite(value))
        return "?";
    // A tick at zero computed from rounded neighbours comes as 1e-17: it is zero.
    if (std::abs(value) < 1e-15)
        return unit.empty() ? "0" : "0 " + unit;
    const Prefix* prefix = &EngineeringPrefix(value);
    std::string mantissa = Mantissa(value, prefix->Power, std::max(significant, 1));
    // Rounding can carry a mantissa to 1000 ("999.9996 m"): that is the next prefix's 1.
    if (StrToDoubleC(mantissa) <= -1000.0 || StrToDoubleC(mantissa) >= 1000.0) {
        const Prefix* next = std::find_if(kPrefixes.begin(), kPrefixes.end(),
            [&](const Prefix& candidate) { return candidate.Power == prefix->Power + 3; });
        if (next != kPrefixes.end()) {
            prefix = next;
            mantissa = Mantissa(value, prefix->Power, std::max(significant, 1));
        }
    }
    // Ticks read better without trailing zeros: "1.5 m", not "1.5000 m".
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
    }
    const std::string suffix = prefix->Text + unit;
    return suffix.empty() ? mantissa : mantissa + " " + suffix;
}
