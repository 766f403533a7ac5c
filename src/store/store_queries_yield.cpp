// Passed, failed and yield per group. reading_count holds each run's readings counted by channel,
// judgement, comparator and the day of their row on the station's clock: every group, the day
// included, sums a few lines per run instead of reading every reading.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

#include "base/numeric_locale.h"
#include "store/store_queries.h"

namespace {

std::string GroupColumn(YieldGroup by)
{
    switch (by) {
    case YieldGroup::Channel:
        return "g.channel";
    case YieldGroup::Lot:
        return "r.lot";
    case YieldGroup::Operator:
        return "r.operator";
    case YieldGroup::Part:
        return "r.part_no";
    case YieldGroup::Station:
        return "(SELECT name FROM station WHERE id = r.station_id)";
    case YieldGroup::Day:
        break; // not a column: see YieldByDay
    }
    return "r.lot";
}

// "YYYY-MM-DD", as the listings print the date of a stored time.
std::string DayText(int64_t day)
{
    using namespace std::chrono;
    const year_month_day date { sys_days { days { static_cast<days::rep>(day) } } };
    return FormatC("%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
        static_cast<unsigned>(date.day()));
}

void AddTally(std::map<int64_t, YieldLine>& byDay, int64_t day, const YieldLine& tally)
{
    YieldLine& line = byDay[day];
    line.Passed += tally.Passed;
    line.Failed += tally.Failed;
    line.Other += tally.Other;
}

int64_t KeyOf(const YieldLine& tally)
{
    return std::strtoll(tally.Group.c_str(), nullptr, 10);
}

} // namespace

bool CStoreQueries::Yield(YieldGroup by, const StoreFilter& filter, std::vector<YieldLine>& lines)
{
    lines.clear();
    if (by == YieldGroup::Day)
        return YieldByDay(filter, lines);
    CQueryStatement select(m_db,
        "SELECT " + GroupColumn(by)
            + ", g.channel > 0, g.judge, g.comparator, sum(g.n) FROM run r JOIN reading_count g ON g.run_id = r.id"
              " WHERE"
            + kRunFilterSql + " GROUP BY 1, 2, 3, 4 ORDER BY 1");
    BindRunFilter(select, filter);
    if (!Tally(select, lines))
        return false;
    if (by == YieldGroup::Channel) {
        // In channel order whatever order the groups came in; the front terminals first.
        std::sort(lines.begin(), lines.end(), [](const YieldLine& a, const YieldLine& b) {
            return std::atoi(a.Group.c_str()) < std::atoi(b.Group.c_str());
        });
        for (YieldLine& line : lines)
            line.Group = line.Group == "0" ? std::string(kStoreFrontName) : line.Group;
    }
    return true;
}

bool CStoreQueries::YieldByDay(const StoreFilter& filter, std::vector<YieldLine>& lines)
{
    CQueryStatement counted(m_db,
        std::string("SELECT g.day, g.channel > 0, g.judge, g.comparator, sum(g.n) FROM run r "
                    "JOIN reading_count g ON g.run_id = r.id WHERE")
            + kRunFilterSql + " GROUP BY 1, 2, 3, 4");
    BindRunFilter(counted, filter);
    std::vector<YieldLine> tallies;
    if (!Tally(counted, tallies))
        return false;
    std::map<int64_t, YieldLine> byDay;
    for (const YieldLine& tally : tallies)
        AddTally(byDay, KeyOf(tally), tally);
    for (auto& [day, line] : byDay) {
        line.Group = DayText(day);
        lines.push_back(line);
    }
    return true;
}
