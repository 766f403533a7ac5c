/*
 * Formats and parses numbers in the "C" convention. FormatC and StrToDoubleC hold a CLocaleGuard
 * during the C runtime call, while the whole-text parsers go through std::from_chars, which never
 * reads the locale. ParseWhole trims blanks and one leading '+', and it succeeds only when every
 * remaining character is consumed; the output is written only then. The prefix parsers copy the
 * view so the C functions see a terminator.
 */
#include "base/numeric_locale.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/c_locale_guard.h"

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Trailing CR and LF are trimmed as well, so a line read with its end attached still parses;
    // leading ones are not.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

template <typename T> bool ParseWhole(std::string_view text, T& value)
{
    text = TrimBlanks(text);
    // from_chars takes no '+' sign, so one is dropped here; "++1" still fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    T parsed {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // A partial read such as "12x" stops before the end and fails.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

std::string FormatC(const char* format, ...)
{
    CLocaleGuard guard;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes args; the copy replays them when the text does not fit the
    // small buffer.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string result;
    if (length < 0) {
        va_end(again);
        return result;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        result.assign(small, static_cast<size_t>(length));
    } else {
        // One more byte for the terminator: 300 characters need 301, then the size is cut back to
        // 300.
        result.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(result.data(), result.size(), format, again);
        result.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return result;
}

bool ParseDoubleC(std::string_view text, double& value)
{
    return ParseWhole(text, value);
}
bool ParseInt64C(std::string_view text, int64_t& value)
{
    return ParseWhole(text, value);
}
bool ParseInt32C(std::string_view text, int32_t& value)
{
    return ParseWhole(text, value);
}

double StrToDoubleC(std::string_view text, size_t* used)
{
    const std::string copy(text); // strtod needs a terminated text
    CLocaleGuard guard;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (used != nullptr)
        *used = static_cast<size_t>(end - copy.c_str());
    return value;
}

long long StrToLongLongC(std::string_view text, size_t* used)
{
    const std::string copy(text);
    char* end = nullptr;
    // Cleared so that an ERANGE from strtoll on overflow is not confused with an older error.
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    if (used != nullptr)
        *used = static_cast<size_t>(end - copy.c_str());
    return value;
}
