/*
 * Converts edit texts into values. Each function returns false and fills message with an operator
 * text when the input does not fit, and in that case it leaves the target value as it was. Numbers
 * are parsed through the C-convention helpers, and FillPlaceholders fills the numbers into the
 * messages.
 */
#include "uilogic/field_exchange.h"

#include <cmath>

#include "base/numeric_locale.h"

namespace {

// Bytes that are UTF-8 continuation bytes (10xxxxxx) are not counted, so "é", stored as 0xC3 0xA9,
// counts as one.
size_t CodePoints(const std::string& text)
{
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return count;
}

} // namespace

// Only the first occurrence of each mark is replaced, %1 before %2. For example,
// kEnterIntegerBetween with -32768 and 32767 gives "Enter an integer between -32768 and 32767.".
std::string FillPlaceholders(const std::string& pattern, long long first, long long second)
{
    std::string result = pattern;
    const std::string numbers[] = { std::to_string(first), std::to_string(second) };
    const char* marks[] = { "%1", "%2" };
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = result.find(marks[i]);
        if (at != std::string::npos)
            result.replace(at, 2, numbers[i]);
    }
    return result;
}

bool ExchangeDouble(const std::string& text, double& value, std::string& message)
{
    double parsed = 0.0;
    // A text that parses to infinity or NaN is refused like a non-number.
    if (!ParseDoubleC(text, parsed) || !std::isfinite(parsed)) {
        message = kEnterNumber;
        return false;
    }
    value = parsed;
    return true;
}

bool ExchangeDecimal(const std::string& text, double& value, std::string& message)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return ExchangeDouble(text, value, message);
    // Exactly one comma is swapped for a point, and the point test keeps the swapped text from
    // ending up with two points.
    if (text.find(',', comma + 1) != std::string::npos || text.find('.') != std::string::npos) {
        message = kEnterNumber;
        return false;
    }
    std::string pointed = text;
    pointed[comma] = '.';
    return ExchangeDouble(pointed, value, message);
}

bool ExchangeInt(const std::string& text, int32_t& value, std::string& message)
{
    int32_t parsed = 0;
    if (!ParseInt32C(text, parsed)) {
        message = kEnterInteger;
        return false;
    }
    value = parsed;
    return true;
}

bool ExchangeIntRange(const std::string& text, int32_t low, int32_t high, int32_t& value, std::string& message)
{
    int32_t parsed = 0;
    // A non-integer and an out-of-range integer both get the same between-bounds message.
    if (!ParseInt32C(text, parsed) || parsed < low || parsed > high) {
        message = FillPlaceholders(kEnterIntegerBetween, low, high);
        return false;
    }
    value = parsed;
    return true;
}

bool ExchangeText(const std::string& text, size_t maxChars, std::string& value, std::string& message)
{
    if (CodePoints(text) > maxChars) {
        message = FillPlaceholders(kEnterNoMoreThan, static_cast<long long>(maxChars));
        return false;
    }
    value = text;
    return true;
}
