// Passed, failed and yield per group. reading_count holds each run's readings counted by channel,
// judgement and comparator: a channel, lot, operator or part sums a few lines per run. So does a
// day, for every run whose rows all lie in one day of the station's clock, which its first and
// last rows tell through the row index; only a run that went on past midnight has its readings
// read, grouped by the day of their row.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "base/numeric_locale.h"
#include "store/store_queries.h"

namespace {

constexpr int64_t kDayMs = 86400000;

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
    case YieldGroup::Day:
        break; // not a column: see YieldByDay
    }
    return "r.lot";
}

// The day of a stored time on the station's clock (the run's offset), counted from 1970-01-01.
int64_t LocalDayOf(int64_t utcMs, int32_t utcOffsetMin)
{
    const int64_t local = utcMs + int64_t { utcOffsetMin } * 60000;
    return local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs;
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

// The times of a run's first and last recorded rows: its rows are numbered in the order taken, so
// two steps down the row index find them however many rows the run has. A gap row (number 0)
// holds no reading and does not count.
const char* const kFirstAndLastRowSql
    = "SELECT (SELECT time_ms FROM row WHERE run_id = ?1 AND number > 0 ORDER BY number LIMIT 1), "
      "(SELECT time_ms FROM row WHERE run_id = ?1 AND number > 0 ORDER BY number DESC LIMIT 1)";

// The readings of one run by the day of their row (?2: the run's offset in minutes).
const char* const kReadingsByDaySql
    = "SELECT CASE WHEN w.time_ms + ?2 * 60000 >= 0 THEN (w.time_ms + ?2 * 60000) / 86400000 "
      "ELSE (w.time_ms + ?2 * 60000 - 86399999) / 86400000 END, g.channel > 0, g.judge, g.comparator, count(*) "
      "FROM row w JOIN reading g ON g.row_id = w.id WHERE w.run_id = ?1 GROUP BY 1, 2, 3, 4";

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

bool CStoreQueries::DaysOfRuns(
    const StoreFilter& filter, std::map<int64_t, int64_t>& oneDay, std::vector<std::pair<int64_t, int32_t>>& spanning)
{
    CQueryStatement runs(m_db, std::string("SELECT r.id, r.utc_offset_min FROM run r WHERE") + kRunFilterSql);
    BindRunFilter(runs, filter);
    CQueryStatement span(m_db, kFirstAndLastRowSql);
    while (runs.Step()) {
        const int64_t id = runs.Int(0);
        const auto offset = static_cast<int32_t>(runs.Int(1));
        span.Reset();
        span.Bind(1, id);
        if (!span.Step())
            return Fail();
        if (span.IsNull(0) || span.IsNull(1))
            continue; // no recorded row, no reading
        const int64_t first = LocalDayOf(span.Int(0), offset);
        if (first == LocalDayOf(span.Int(1), offset))
            oneDay[id] = first;
        else
            spanning.emplace_back(id, offset);
    }
    return !runs.Failed() || Fail();
}

bool CStoreQueries::YieldByDay(const StoreFilter& filter, std::vector<YieldLine>& lines)
{
    std::map<int64_t, int64_t> oneDay; // run id: its day
    std::vector<std::pair<int64_t, int32_t>> spanning; // run id, offset
    if (!DaysOfRuns(filter, oneDay, spanning))
        return false;
    std::map<int64_t, YieldLine> byDay;
    std::vector<YieldLine> tallies;
    if (!oneDay.empty()) {
        CQueryStatement counted(m_db,
            std::string("SELECT r.id, g.channel > 0, g.judge, g.comparator, sum(g.n) FROM run r "
                        "JOIN reading_count g ON g.run_id = r.id WHERE")
                + kRunFilterSql + " GROUP BY 1, 2, 3, 4");
        BindRunFilter(counted, filter);
        if (!Tally(counted, tallies))
            return false;
        for (const YieldLine& tally : tallies) {
            if (const auto run = oneDay.find(KeyOf(tally)); run != oneDay.end())
                AddTally(byDay, run->second, tally);
        }
    }
    CQueryStatement readings(m_db, kReadingsByDaySql);
    for (const auto& [id, offset] : spanning) {
        readings.Reset();
        readings.Bind(1, id);
        readings.Bind(2, int64_t { offset });
        tallies.clear();
        if (!Tally(readings, tallies))
            return false;
        for (const YieldLine& tally : tallies)
            AddTally(byDay, KeyOf(tally), tally);
    }
    for (auto& [day, line] : byDay) {
        line.Group = DayText(day);
        lines.push_back(line);
    }
    return true;
}
