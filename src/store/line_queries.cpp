/*
 * Shared helpers for the query backends. They filter serial hits to one station, sort yield lines,
 * turn a UUID prefix into a key range, and read server result fields with fixed defaults for NULL.
 */
#include "store/line_queries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/numeric_locale.h"

void KeepStation(const std::string& station, std::vector<SerialHit>& hits)
{
    if (station.empty())
        return;
    hits.erase(
        std::remove_if(hits.begin(), hits.end(), [&station](const SerialHit& hit) { return hit.Station != station; }),
        hits.end());
}

void OrderYieldLines(YieldGroup by, std::vector<YieldLine>& lines)
{
    if (by != YieldGroup::Channel) {
        std::sort(lines.begin(), lines.end(), [](const YieldLine& a, const YieldLine& b) { return a.Group < b.Group; });
        return;
    }
    // atoi sorts channels by number, so "10" comes after "2". The front terminals' channel "0"
    // sorts first and is renamed only after the sort.
    std::sort(lines.begin(), lines.end(),
        [](const YieldLine& a, const YieldLine& b) { return std::atoi(a.Group.c_str()) < std::atoi(b.Group.c_str()); });
    for (YieldLine& line : lines)
        line.Group = line.Group == "0" ? std::string(kStoreFrontName) : line.Group;
}

bool UuidPrefixRange(const std::string& prefix, std::string& low, std::string& high)
{
    static const std::string kLeast = "00000000-0000-0000-0000-000000000000";
    static const std::string kGreatest = "ffffffff-ffff-ffff-ffff-ffffffffffff";
    if (prefix.size() > kLeast.size())
        return false;
    low = kLeast;
    high = kGreatest;
    // Only the prefix's positions are overwritten. For example, "AB12" gives low "ab120000-0000-…"
    // and high "ab12ffff-ffff-…", so the prefix is matched in any case.
    for (size_t at = 0; at < prefix.size(); ++at) {
        const auto c = static_cast<char>(std::tolower(static_cast<unsigned char>(prefix[at])));
        const bool hyphen = kLeast[at] == '-';
        // A position where a UUID holds a hyphen accepts only a hyphen, and every other position
        // accepts only a hex digit. So "ab-" fails at its third character.
        if (hyphen ? c != '-' : std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return false;
        low[at] = c;
        high[at] = c;
    }
    return true;
}

std::string FieldText(const ServerValue& value)
{
    return value.value_or(std::string());
}

int64_t FieldInt(const ServerValue& value)
{
    int64_t number = 0;
    return value && ParseInt64C(*value, number) ? number : 0;
}

double FieldReal(const ServerValue& value)
{
    // The server writes numbers in the "C" form whatever the station's locale.
    double number = NAN;
    return value && ParseDoubleC(*value, number) ? number : NAN;
}
