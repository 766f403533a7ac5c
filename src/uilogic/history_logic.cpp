/*
 * Supplies the shared History helpers and the station store's answers to History's questions.
 * ParseDay and HistoryBounds turn the filter's day texts into station-local millisecond bounds,
 * and StationTime formats a UTC time with a station's offset. The two cell functions give each
 * table column's text. CHistoryQueries runs the run listing and the serial lookup against the
 * store's SQLite database. Each clears its output, builds the SQL from the shared failed-judgement
 * pieces, binds the filters (an empty one as NULL), reads every row and reports a failure through
 * Fail with SQLite's own message.
 */
#include "uilogic/history_logic.h"

#include <filesystem>
#include <sqlite3.h>

#include "base/numeric_locale.h"
#include "store/store_queries.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kMsPerMinute = 60000;

// The judgements of a part that failed: the scan's total, a channel's or the comparator's (as
// recorded and as the instrument sends it).
constexpr const char* kBadJudgements
    = "bad(id) AS (SELECT id FROM judgement WHERE text IN ('FAIL', 'ERR', 'Hi', 'Lo', 'HI', 'LO'))";
// A row failed: by its total when it has one (a scan), else by its readings.
constexpr const char* kRowFailed = "(CASE WHEN r.total_judge IS NOT NULL THEN r.total_judge IN (SELECT id FROM bad) "
                                   "ELSE EXISTS (SELECT 1 FROM reading d WHERE d.row_id = r.id AND "
                                   "(d.comparator IN (SELECT id FROM bad) OR d.judge IN (SELECT id FROM bad))) END)";

// An empty filter text binds NULL: that filter is off.
void BindOptional(CQueryStatement& statement, int at, const std::string& text)
{
    if (text.empty())
        statement.BindNull(at);
    else
        statement.Bind(at, text);
}

// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years start in March, so January and February count in the year before and a leap day falls
    // at a year's end. For year 1970, month 1, day 1: y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    // Floors the division for negative years, so each era spans 400 whole years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    // Inverse of DaysFromCivil: day 0 gives doe 135080, yoe 369, doy 306 and mp 10, hence day 1,
    // month 1 and year 369 + 1600 + 1 = 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // Rounds toward negative infinity where / truncates: FloorDiv(-1, 86400000) is -1, not 0.
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

const char* EndText(RunEnd end)
{
    // Running, and any value outside the enum, give Not ended.
    switch (end) {
    case RunEnd::Completed:
        return "Completed";
    case RunEnd::Stopped:
        return "Stopped";
    case RunEnd::Failed:
        return "Failed";
    case RunEnd::Running:
        break;
    }
    return "Not ended";
}

} // namespace

bool ParseDay(const std::string& text, int64_t& days)
{
    // Only four digits, a dash, two digits, a dash and two digits are accepted.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int64_t parts[3] = {};
    const size_t starts[3] = { 0, 5, 8 };
    const size_t lengths[3] = { 4, 2, 2 };
    for (size_t i = 0; i < 3; ++i) {
        for (size_t at = starts[i]; at < starts[i] + lengths[i]; ++at) {
            if (text[at] < '0' || text[at] > '9')
                return false;
            parts[i] = parts[i] * 10 + (text[at] - '0');
        }
    }
    const int64_t year = parts[0], month = parts[1], day = parts[2];
    // The upper limit of the day is left to the round trip below.
    if (month < 1 || month > 12 || day < 1)
        return false;
    // The day must exist: it comes back unchanged from its day number.
    days = DaysFromCivil(year, month, day);
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    // For month 2, day 30 the day number comes back as a day of month 3, so the text is refused;
    // days is still written on that path.
    return y == year && m == month && d == day;
}

std::string StationTime(int64_t utcMs, int32_t offsetMin)
{
    const int64_t local = utcMs + static_cast<int64_t>(offsetMin) * kMsPerMinute;
    // Floor division keeps the time of day non-negative before 1970: local −1000 ms is day −1 with
    // 86399 seconds, shown as 23:59:59.
    const int64_t days = FloorDiv(local, kMsPerDay);
    const int64_t seconds = (local - days * kMsPerDay) / 1000;
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    return FormatC("%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(y), static_cast<long long>(m),
        static_cast<long long>(d), static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
        static_cast<long long>(seconds % 60));
}

std::string HistoryRunCell(const HistoryRun& run, size_t column)
{
    switch (column) {
    case 0:
        return StationTime(run.StartMs, run.UtcOffsetMin);
    case 1:
        return run.Station;
    case 2:
        return run.Operator;
    case 3:
        return run.Lot;
    case 4:
        return run.PartNo;
    case 5:
        // The instrument serial is appended only when there is one.
        return run.InstrumentSerial.empty() ? run.Model : run.Model + " " + run.InstrumentSerial;
    case 6:
        return run.Channel.empty() ? run.Method : run.Method + " " + run.Channel;
    case 7:
        return std::to_string(run.Rows);
    case 8:
        return std::to_string(run.Failed);
    case 9:
        // Pass rate with two decimals: 8 rows with 2 failed give 75.00, and a run without rows
        // shows -.
        return run.Rows > 0
            ? FormatC("%.2f", 100.0 * static_cast<double>(run.Rows - run.Failed) / static_cast<double>(run.Rows))
            : std::string("-");
    case 10:
        // The end state, followed by the cause when one was recorded.
        return run.Cause.empty() ? std::string(EndText(run.Ended)) : std::string(EndText(run.Ended)) + ": " + run.Cause;
    default:
        return {};
    }
}

std::string HistoryPartCell(const HistoryMeasurement& found, size_t column)
{
    // Every cell is built even when only one is asked for; the array's size follows
    // kHistoryPartColumns, and the values fill it in column order.
    const std::array<std::string, kHistoryPartColumns.size()> cells
        = { StationTime(found.TimeMs, found.UtcOffsetMin), found.Serial, found.Judgement, found.FailedChannels,
              std::to_string(found.Retest), found.Lot, found.Operator, found.PartNo, found.Station };
    return column < cells.size() ? cells[column] : std::string();
}

bool CHistoryQueries::Fail(const std::string& what)
{
    sqlite3* db = m_store.Handle();
    // SQLite's message is added only when the store has a handle.
    m_problem = m_store.Path() + ": " + what + (db != nullptr ? std::string(": ") + sqlite3_errmsg(db) : "");
    return false;
}

bool HistoryBounds(const HistoryFilter& filter, std::optional<int64_t>& since, std::optional<int64_t>& until)
{
    since.reset();
    until.reset();
    int64_t first = 0, last = 0;
    // Both texts are checked before either bound is set, so one bad text fails the whole filter
    // and leaves both bounds empty.
    if ((!filter.Since.empty() && !ParseDay(filter.Since, first))
        || (!filter.Until.empty() && !ParseDay(filter.Until, last)))
        return false;
    if (!filter.Since.empty())
        since = first * kMsPerDay;
    if (!filter.Until.empty())
        until = (last + 1) * kMsPerDay;
    return true;
}

std::string CHistoryQueries::Name() const
{
    // Only the file name of the store's path names this source.
    return std::filesystem::path(m_store.Path()).filename().string();
}

bool CHistoryQueries::ListRuns(const HistoryFilter& filter, std::vector<HistoryRun>& runs)
{
    runs.clear();
    std::optional<int64_t> since, until;
    if (!HistoryBounds(filter, since, until)) {
        m_problem = kEnterDate;
        return false;
    }
    // Numbered parameters let ?1, ?2 and ?6 appear more than once with a single binding each.
    // Local start times are tested against the day bounds, and gap rows are left out of both
    // counts. ?6 picks all runs for 0, runs with rows and none failed for 1, runs with a failed
    // row for 2, and runs whose ended is not 1 for 3.
    const std::string sql = std::string("WITH ") + kBadJudgements
        + ", runs AS (SELECT u.id, u.start_ms, u.utc_offset_min, s.name, u.operator, u.lot, u.part_no, u.model, "
          "u.instrument_serial, u.method, u.channel, u.result_path, u.ended, u.cause, "
          "(SELECT COUNT(*) FROM row r WHERE r.run_id = u.id AND r.gap = 0) AS rows, "
          "(SELECT COUNT(*) FROM row r WHERE r.run_id = u.id AND r.gap = 0 AND "
        + kRowFailed
        + ") AS failed FROM run u JOIN station s ON s.id = u.station_id "
          "WHERE (?1 IS NULL OR u.start_ms + u.utc_offset_min * 60000 >= ?1) "
          "AND (?2 IS NULL OR u.start_ms + u.utc_offset_min * 60000 < ?2) "
          "AND (?3 IS NULL OR u.lot = ?3) AND (?4 IS NULL OR u.operator = ?4) AND (?5 IS NULL OR u.part_no = ?5) "
          "AND (?7 IS NULL OR s.name = ?7)) "
          "SELECT * FROM runs WHERE ?6 = 0 OR (?6 = 1 AND rows > 0 AND failed = 0) OR (?6 = 2 AND failed > 0) "
          "OR (?6 = 3 AND ended <> 1) ORDER BY start_ms DESC, id DESC";
    CQueryStatement query(m_store.Handle(), sql);
    if (query.Failed())
        return Fail("the runs cannot be listed");
    // A parameter left unbound is NULL in SQLite, so a missing bound turns its date test off.
    if (since)
        query.Bind(1, *since);
    if (until)
        query.Bind(2, *until);
    BindOptional(query, 3, filter.Lot);
    BindOptional(query, 4, filter.Operator);
    BindOptional(query, 5, filter.PartNo);
    query.Bind(6, static_cast<int64_t>(filter.Result));
    BindOptional(query, 7, filter.Station);
    while (query.Step()) {
        HistoryRun run;
        run.Id = query.Int(0);
        run.StartMs = query.Int(1);
        run.UtcOffsetMin = static_cast<int32_t>(query.Int(2));
        run.Station = query.Text(3);
        run.Operator = query.Text(4);
        run.Lot = query.Text(5);
        run.PartNo = query.Text(6);
        run.Model = query.Text(7);
        run.InstrumentSerial = query.Text(8);
        run.Method = query.Text(9);
        run.Channel = query.Text(10);
        run.ResultPath = query.Text(11);
        run.Ended = static_cast<RunEnd>(query.Int(12));
        run.Cause = query.Text(13);
        run.Rows = query.Int(14);
        run.Failed = query.Int(15);
        runs.push_back(std::move(run));
    }
    // A failure while stepping is reported after the loop; Fail returns false, so the result is
    // true only when the query did not fail.
    return !query.Failed() || Fail("the runs cannot be listed");
}

bool CHistoryQueries::FindSerial(const std::string& serial, std::vector<HistoryMeasurement>& found)
{
    found.clear();
    // The judgement is the row's total text, else the comparator texts of its readings joined by
    // spaces. Failing readings list their channels, with channel 0 as FRONT and the others as CH
    // followed by their number.
    const std::string sql = std::string("WITH ") + kBadJudgements
        + " SELECT r.run_id, r.time_ms, u.utc_offset_min, r.number, r.retest, r.serial, "
          "COALESCE(t.text, (SELECT group_concat(j.text, ' ') FROM reading d JOIN judgement j ON j.id = d.comparator "
          "WHERE d.row_id = r.id)), "
          "(SELECT group_concat(CASE d.channel WHEN 0 THEN 'FRONT' ELSE 'CH' || d.channel END, ' ') FROM reading d "
          "WHERE d.row_id = r.id AND (d.comparator IN (SELECT id FROM bad) OR d.judge IN (SELECT id FROM bad))), "
          "s.name, u.operator, u.lot, u.part_no, "
        + kRowFailed
        + " FROM row r JOIN run u ON u.id = r.run_id JOIN station s ON s.id = u.station_id "
          "LEFT JOIN judgement t ON t.id = r.total_judge "
          "WHERE r.serial = ?1 AND r.gap = 0 ORDER BY r.time_ms DESC, r.id DESC";
    CQueryStatement query(m_store.Handle(), sql);
    if (query.Failed())
        return Fail("the serial number cannot be looked up");
    query.Bind(1, serial);
    while (query.Step()) {
        HistoryMeasurement one;
        one.RunId = query.Int(0);
        one.TimeMs = query.Int(1);
        one.UtcOffsetMin = static_cast<int32_t>(query.Int(2));
        one.Number = static_cast<int32_t>(query.Int(3));
        one.Retest = static_cast<int32_t>(query.Int(4));
        one.Serial = query.Text(5);
        one.Judgement = query.Text(6);
        one.FailedChannels = query.Text(7);
        one.Station = query.Text(8);
        one.Operator = query.Text(9);
        one.Lot = query.Text(10);
        one.PartNo = query.Text(11);
        // The row-failed test ends the select list and is read as a flag.
        one.Failed = query.Int(12) != 0;
        found.push_back(std::move(one));
    }
    return !query.Failed() || Fail("the serial number cannot be looked up");
}
