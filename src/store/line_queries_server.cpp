// The db listings on the line's server: the station's questions in PostgreSQL's SQL, over the
// tables the forwarder fills, answered in the station's result structs. Texts arrive as the
// station holds them (judgements as 'PASS', 'FAIL'...), and NULL reads as the station's empty text.
#include <map>

#include "base/numeric_locale.h"
#include "store/line_queries.h"

namespace {

// The rows of a run read per query: memory stays flat however long the run.
constexpr int kRowsPerPage = 4096;

// The filter's conditions on the run table (alias r), bound from $1 on in BindFilter's order.
const char* const kServerRunFilterSql
    = " ($1::bigint = 0 OR r.start_ms >= $1::bigint)"
      " AND ($2::bigint = 0 OR r.start_ms < $2::bigint)"
      " AND ($3::text = '' OR r.lot = $3::text) AND ($4::text = '' OR r.operator = $4::text)"
      " AND ($5::text = '' OR r.part_no = $5::text)"
      " AND ($6::text = '' OR r.station = $6::text)";

// The values follow the $1 to $6 order of kServerRunFilterSql, bound as text. A zero time or an
// empty text switches its condition off, so a default filter matches every run.
std::vector<ServerValue> FilterParams(const StoreFilter& filter)
{
    return { FormatC("%lld", static_cast<long long>(filter.SinceMs)),
        FormatC("%lld", static_cast<long long>(filter.UntilMs)), filter.Lot, filter.Operator, filter.PartNo,
        filter.Station };
}

// Each expression uses the aliases r (run), g (reading) and w (run_row). So the Day expression
// works only with the run_row join that Yield adds for it.
std::string GroupColumn(YieldGroup by)
{
    switch (by) {
    case YieldGroup::Channel:
        return "g.channel::text";
    case YieldGroup::Day:
        // The station's local day when the row was taken, as the station's store counts it.
        return "to_char(to_timestamp(w.time_ms / 1000 + r.utc_offset_min * 60) AT TIME ZONE 'UTC', 'YYYY-MM-DD')";
    case YieldGroup::Lot:
        return "r.lot";
    case YieldGroup::Operator:
        return "r.operator";
    case YieldGroup::Part:
        return "r.part_no";
    case YieldGroup::Station:
        return "r.station";
    }
    return "r.lot";
}

// Adds the counts of rows (key, channel > 0, judge, comparator, count) to their keys' lines, keys
// in the order met.
void Tally(const ServerResult& result, std::vector<YieldLine>& lines)
{
    // index maps each key to its place in lines. A key's several rows, one per channel-flag, judge
    // and comparator combination, then add into one line, and lines stay in the order their keys
    // first appear.
    std::map<std::string, size_t> index;
    for (const auto& row : result.Rows) {
        const std::string key = FieldText(row[0]);
        auto [place, added] = index.emplace(key, lines.size());
        if (added)
            lines.push_back({ key, 0, 0, 0 });
        YieldLine& line = lines[place->second];
        const int64_t count = FieldInt(row[4]);
        // count is the number of readings in the group, so a line's Passed and Failed count
        // readings, not rows. The verdict depends on whether the channel is above zero, and on the
        // judge and comparator texts.
        switch (VerdictOf(FieldInt(row[1]) != 0, FieldText(row[2]), FieldText(row[3]))) {
        case StoreVerdict::Pass:
            line.Passed += count;
            break;
        case StoreVerdict::Fail:
            line.Failed += count;
            break;
        case StoreVerdict::Other:
            line.Other += count;
            break;
        }
    }
}

// Reads five columns in a row starting at `first`: channel, value text, value, comparator and
// judge. ForEachRow passes 7 and FindSerial passes 2, to match their select lists.
StoreReading ReadingOf(const std::vector<ServerValue>& row, size_t first)
{
    StoreReading reading;
    reading.Channel = static_cast<int32_t>(FieldInt(row[first]));
    reading.ValueText = FieldText(row[first + 1]);
    reading.Value = FieldReal(row[first + 2]);
    reading.Comparator = FieldText(row[first + 3]);
    reading.Judge = FieldText(row[first + 4]);
    return reading;
}

} // namespace

bool CServerQueries::Open(const std::string& conninfo)
{
    // Ids handed out earlier are dropped, so after a reopen they read as unknown in UuidOf and
    // ForEachRow.
    m_uuids.clear();
    std::string cause;
    // The string is checked before any connect attempt, and only the cause is kept in Problem().
    if (!CheckServerConninfo(conninfo, cause)) {
        m_problem = cause;
        return false;
    }
    // Fail copies the connection's problem and returns false, so this expression yields either
    // success or false with Problem() set.
    return m_connection.Open(conninfo) || Fail();
}

bool CServerQueries::Fail()
{
    m_problem = m_connection.Problem();
    return false;
}

bool CServerQueries::Query(const char* sql, const std::vector<ServerValue>& params, ServerResult& result)
{
    // The result is emptied first, so a failed call on a reused result holds no rows from the
    // previous query.
    result = ServerResult {};
    return m_connection.Exec(sql, params, &result) || Fail();
}

std::string CServerQueries::UuidOf(int64_t id) const
{
    // Ids are 1-based positions in m_uuids. Zero, a negative id or one past the end gives the
    // empty text.
    return id >= 1 && static_cast<size_t>(id) <= m_uuids.size() ? m_uuids[static_cast<size_t>(id - 1)] : std::string();
}

int64_t CServerQueries::IdOf(const std::string& uuid)
{
    // The linear search makes the same UUID always give the same id. A new UUID is appended, so
    // ids are not reused until Open clears the list.
    for (size_t i = 0; i < m_uuids.size(); ++i) {
        if (m_uuids[i] == uuid)
            return static_cast<int64_t>(i + 1);
    }
    m_uuids.push_back(uuid);
    return static_cast<int64_t>(m_uuids.size());
}

bool CServerQueries::Runs(const StoreFilter& filter, std::vector<StoredRunLine>& runs)
{
    runs.clear();
    ServerResult result;
    // The correlated subquery counts each run's rows. Ordering by uuid after start_ms keeps runs
    // with the same start in a fixed order.
    if (!Query((std::string("SELECT r.uuid, r.start_ms, r.utc_offset_min, r.station, r.instrument_serial, r.operator, "
                            "r.lot, r.part_no, (SELECT count(*) FROM run_row w WHERE w.run_uuid = r.uuid) "
                            "FROM run r WHERE")
                   + kServerRunFilterSql + " ORDER BY r.start_ms, r.uuid")
                   .c_str(),
            FilterParams(filter), result))
        return false;
    // byUuid lets the tallies of the second query reach their run lines.
    std::map<std::string, size_t> byUuid;
    for (const auto& row : result.Rows) {
        StoredRunLine line;
        line.Uuid = FieldText(row[0]);
        line.StartMs = FieldInt(row[1]);
        line.UtcOffsetMin = static_cast<int32_t>(FieldInt(row[2]));
        line.Station = FieldText(row[3]);
        line.InstrumentSerial = FieldText(row[4]);
        line.Operator = FieldText(row[5]);
        line.Lot = FieldText(row[6]);
        line.PartNo = FieldText(row[7]);
        line.Rows = FieldInt(row[8]);
        byUuid[line.Uuid] = runs.size();
        runs.push_back(std::move(line));
    }
    // The same filter runs again over readings. Tally keys its lines by the first column, so each
    // tally's Group is a run's UUID.
    if (!Query((std::string("SELECT r.uuid, (g.channel > 0)::int, g.judge, g.comparator, count(*) FROM run r "
                            "JOIN reading g ON g.run_uuid = r.uuid WHERE")
                   + kServerRunFilterSql + " GROUP BY 1, 2, 3, 4")
                   .c_str(),
            FilterParams(filter), result))
        return false;
    std::vector<YieldLine> tallies;
    Tally(result, tallies);
    for (const YieldLine& tally : tallies) {
        // Only Passed and Failed are copied, and Other is dropped. A run with no readings gets no
        // tally and keeps the counts StoredRunLine starts with.
        if (const auto run = byUuid.find(tally.Group); run != byUuid.end()) {
            runs[run->second].Passed = tally.Passed;
            runs[run->second].Failed = tally.Failed;
        }
    }
    return true;
}

bool CServerQueries::Channels(const std::string& uuid, std::vector<StoreChannel>& channels)
{
    channels.clear();
    ServerResult result;
    if (!Query("SELECT channel, name, unit, upper, lower, reference FROM run_channel WHERE run_uuid = $1::uuid "
               "ORDER BY channel",
            { uuid }, result))
        return false;
    for (const auto& row : result.Rows) {
        channels.push_back({ static_cast<int32_t>(FieldInt(row[0])), FieldText(row[1]), FieldText(row[2]),
            FieldText(row[3]), FieldText(row[4]), FieldText(row[5]) });
    }
    return true;
}

bool CServerQueries::Alarms(int64_t runId, std::vector<StoreAlarm>& alarms)
{
    alarms.clear();
    ServerResult result;
    // to_regclass gives NULL when no alarm table exists, and a boolean reads back as "t" or "f".
    // So an older schema returns an empty list with success.
    if (!Query("SELECT to_regclass('alarm') IS NOT NULL", {}, result))
        return false;
    if (result.Rows.empty() || FieldText(result.Rows[0][0]) != "t")
        return true;
    if (!Query("SELECT row_number, time_ms, channel, name, kind, text FROM alarm WHERE run_uuid = $1::uuid "
               "ORDER BY seq",
            { UuidOf(runId) }, result))
        return false;
    for (const auto& row : result.Rows) {
        alarms.push_back({ static_cast<int32_t>(FieldInt(row[0])), FieldInt(row[1]),
            static_cast<int32_t>(FieldInt(row[2])), FieldText(row[3]), FieldText(row[4]), FieldText(row[5]) });
    }
    return true;
}

RunLookup CServerQueries::FindRun(
    const std::string& prefix, int64_t& id, StoreRun& run, StoredEnd& end, std::vector<StoreChannel>& channels)
{
    std::string low;
    std::string high;
    // A prefix that no UUID can begin with is Unknown without a query. The empty prefix passes,
    // spanning every UUID.
    if (!UuidPrefixRange(prefix, low, high))
        return RunLookup::Unknown;
    ServerResult result;
    // LIMIT 2 is enough to tell one match from several. The LEFT JOIN keeps runs with no run_end
    // row, whose e columns come back NULL.
    if (!Query("SELECT r.uuid, r.start_ms, r.utc_offset_min, r.station, r.program, r.version, r.idn, r.model, "
               "r.instrument_serial, r.interface, r.port, r.method, r.interval_s, r.count, r.channel, r.result_path, "
               "r.setup_text, r.operator, r.lot, r.part_no, r.note, e.ended, e.end_ms, e.cause FROM run r "
               "LEFT JOIN run_end e ON e.run_uuid = r.uuid WHERE r.uuid BETWEEN $1::uuid AND $2::uuid "
               "ORDER BY r.uuid LIMIT 2",
            { low, high }, result))
        return RunLookup::Failed;
    if (result.Rows.empty())
        return RunLookup::Unknown;
    // The empty prefix spans every UUID, so even a server holding a single run answers Ambiguous
    // rather than Found.
    if (result.Rows.size() > 1 || prefix.empty())
        return RunLookup::Ambiguous;
    const auto& row = result.Rows.front();
    const auto text = [&row](size_t column) { return FieldText(row[column]); };
    run.Uuid = text(0);
    run.StartMs = FieldInt(row[1]);
    run.UtcOffsetMin = static_cast<int32_t>(FieldInt(row[2]));
    run.Station = text(3);
    run.Program = text(4);
    run.Version = text(5);
    run.Idn = text(6);
    run.Model = text(7);
    run.InstrumentSerial = text(8);
    run.Interface = text(9);
    run.Port = text(10);
    run.Method = text(11);
    // A NULL interval reads as 0 here rather than FieldReal's NaN.
    run.IntervalSec = row[12] ? FieldReal(row[12]) : 0.0;
    run.Count = static_cast<int32_t>(FieldInt(row[13]));
    run.Channel = text(14);
    run.ResultPath = text(15);
    run.SetupText = text(16);
    run.Operator = text(17);
    run.Lot = text(18);
    run.PartNo = text(19);
    run.Note = text(20);
    end.How = static_cast<RunEnd>(FieldInt(row[21])); // no end sent yet: running
    end.EndMs = FieldInt(row[22]);
    end.Cause = text(23);
    // The id is registered before the channels are read, so it stays valid for UuidOf even when
    // Channels fails and the lookup returns Failed.
    id = IdOf(run.Uuid);
    return Channels(run.Uuid, channels) ? RunLookup::Found : RunLookup::Failed;
}

bool CServerQueries::ForEachRow(int64_t runId, const std::function<bool(const StoreRow&)>& onRow)
{
    const std::string uuid = UuidOf(runId);
    if (uuid.empty()) {
        m_problem = FormatC("no run %lld was looked up on the server", static_cast<long long>(runId));
        return false;
    }
    // A page of rows at a time after the last one seen, joined with their readings.
    const std::string sql = FormatC(
        "WITH w AS (SELECT * FROM run_row WHERE run_uuid = $1::uuid AND seq > $2::bigint ORDER BY seq LIMIT %d) "
        "SELECT w.seq, w.number, w.time_ms, w.serial, w.retest, w.total_judge, w.gap::int, g.channel, g.value_text, "
        "g.value, g.comparator, g.judge FROM w LEFT JOIN reading g ON g.run_uuid = w.run_uuid AND g.seq = w.seq "
        "ORDER BY w.seq, g.channel",
        kRowsPerPage);
    // Paging is by key: each query asks for rows with seq above the last one delivered. Starting
    // at -1 takes every seq from 0 up.
    int64_t last = -1;
    ServerResult result;
    for (;;) {
        if (!Query(sql.c_str(), { uuid, FormatC("%lld", static_cast<long long>(last)) }, result))
            return false;
        if (result.Rows.empty())
            return true;
        StoreRow row;
        for (size_t at = 0; at < result.Rows.size(); ++at) {
            const auto& field = result.Rows[at];
            // The join repeats a row's columns once per reading, ordered by seq and then channel,
            // so a new seq ends the row before it. The LIMIT applies to rows inside w, not to
            // joined lines, so one row's readings never straddle two pages. Testing at == 0 keeps
            // the row already delivered at the end of the previous page from going out again.
            if (FieldInt(field[0]) != last || at == 0) {
                if (at > 0 && !onRow(row))
                    return true;
                last = FieldInt(field[0]);
                row.Number = static_cast<int32_t>(FieldInt(field[1]));
                row.TimeMs = FieldInt(field[2]);
                row.Serial = FieldText(field[3]);
                row.Retest = static_cast<int32_t>(FieldInt(field[4]));
                row.TotalJudge = FieldText(field[5]);
                row.Gap = FieldInt(field[6]) != 0;
                row.Readings.clear();
            }
            // A row with no readings arrives as one line with a NULL channel. It is delivered with
            // empty Readings.
            if (field[7])
                row.Readings.push_back(ReadingOf(field, 7));
        }
        // The last row of the page goes out here. onRow returning false ends with true: stopping
        // early is not a failure. An empty page after `last` ends the loop.
        if (!onRow(row))
            return true;
    }
}

bool CServerQueries::Yield(YieldGroup by, const StoreFilter& filter, std::vector<YieldLine>& lines)
{
    lines.clear();
    // Only grouping by day needs the row's time, so only then is run_row joined. The reading
    // counts stay the same because each reading joins exactly one row by (run, seq).
    const bool byDay = by == YieldGroup::Day;
    ServerResult result;
    if (!Query(
            ("SELECT " + GroupColumn(by)
                + ", (g.channel > 0)::int, g.judge, g.comparator, count(*) FROM run r JOIN reading g ON g.run_uuid = "
                  "r.uuid"
                + (byDay ? " JOIN run_row w ON w.run_uuid = g.run_uuid AND w.seq = g.seq" : "") + " WHERE"
                + kServerRunFilterSql + " GROUP BY 1, 2, 3, 4")
                .c_str(),
            FilterParams(filter), result))
        return false;
    // Tally leaves lines in the order keys first appear, and OrderYieldLines then puts them in the
    // station's order.
    Tally(result, lines);
    OrderYieldLines(by, lines);
    return true;
}

bool CServerQueries::FindSerial(const std::string& serial, std::vector<SerialHit>& hits)
{
    hits.clear();
    ServerResult result;
    if (!Query("SELECT r.uuid, r.station, r.lot, r.operator, r.utc_offset_min, w.seq, w.number, w.time_ms, w.serial, "
               "w.retest, w.total_judge FROM run_row w JOIN run r ON r.uuid = w.run_uuid WHERE w.serial = $1 "
               "ORDER BY w.time_ms DESC, w.seq DESC",
            { serial }, result))
        return false;
    // seq identifies a row only within its run, so hits are keyed by (uuid, seq). The second
    // query's readings find their hit through this map.
    std::map<std::pair<std::string, int64_t>, size_t> byRow;
    std::map<std::string, std::vector<StoreChannel>> channelsOf;
    for (const auto& row : result.Rows) {
        SerialHit hit;
        hit.Uuid = FieldText(row[0]);
        hit.Station = FieldText(row[1]);
        hit.Lot = FieldText(row[2]);
        hit.Operator = FieldText(row[3]);
        hit.UtcOffsetMin = static_cast<int32_t>(FieldInt(row[4]));
        hit.Row.Number = static_cast<int32_t>(FieldInt(row[6]));
        hit.Row.TimeMs = FieldInt(row[7]);
        hit.Row.Serial = FieldText(row[8]);
        hit.Row.Retest = static_cast<int32_t>(FieldInt(row[9]));
        hit.Row.TotalJudge = FieldText(row[10]);
        byRow[{ hit.Uuid, FieldInt(row[5]) }] = hits.size();
        // operator[] adds one empty channel list per distinct run, so Channels below is queried
        // once per run rather than once per hit.
        channelsOf[hit.Uuid];
        hits.push_back(std::move(hit));
    }
    for (auto& [uuid, channels] : channelsOf) {
        if (!Channels(uuid, channels))
            return false;
    }
    // Every reading for the serial comes in one query instead of one per row. ORDER BY channel
    // makes each hit's appended readings land in channel order.
    if (!Query("SELECT g.run_uuid, g.seq, g.channel, g.value_text, g.value, g.comparator, g.judge FROM reading g "
               "JOIN run_row w ON w.run_uuid = g.run_uuid AND w.seq = g.seq WHERE w.serial = $1 ORDER BY g.channel",
            { serial }, result))
        return false;
    for (const auto& row : result.Rows) {
        // A reading whose (run, seq) is not in byRow is skipped.
        if (const auto hit = byRow.find({ FieldText(row[0]), FieldInt(row[1]) }); hit != byRow.end())
            hits[hit->second].Row.Readings.push_back(ReadingOf(row, 2));
    }
    // Each hit gets its own copy of its run's channel list.
    for (SerialHit& hit : hits)
        hit.Channels = channelsOf[hit.Uuid];
    return true;
}
