/*
 * Answers the store's read-only questions through CQueryStatement, which prepares one statement,
 * steps it and records whether stepping ended in an error or at the end of the rows. Each
 * CStoreQueries method builds one or two statements, binds its parameters and copies columns into
 * result structs; on an error, Fail keeps SQLite's message for Problem. Judgement texts are kept
 * by id, so LoadJudgements reads the id-to-text table once per object and Judgement maps columns
 * through it. Every method that reads judgements calls LoadJudgements first. Tally and VerdictOf
 * turn grouped reading counts into passed, failed and other totals.
 */
#include "store/store_queries.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sqlite3.h>

#include "base/numeric_locale.h"

CQueryStatement::CQueryStatement(sqlite3* db, const std::string& sql)
{
    // A null connection or a failed prepare leaves the statement null and marks it failed. Step
    // then returns false at once, so the caller's Failed check reports the problem.
    if (db == nullptr || sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        m_failed = true;
    }
}

CQueryStatement::~CQueryStatement()
{
    sqlite3_finalize(m_statement);
}

bool CQueryStatement::Step()
{
    if (m_statement == nullptr)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    // Reaching the end clears the flag; any other result code sets it.
    m_failed = result != SQLITE_DONE;
    return false;
}

void CQueryStatement::Reset()
{
    if (m_statement != nullptr)
        (void)sqlite3_reset(m_statement); // reports the last step's error again, already seen
}

double CQueryStatement::Real(int column) const
{
    // NaN rather than 0, so a reading with no number stays distinct from a reading of zero.
    return IsNull(column) ? NAN : sqlite3_column_double(m_statement, column);
}

std::string CQueryStatement::Text(int column) const
{
    const auto* text = sqlite3_column_text(m_statement, column);
    // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so the copy
    // has the text's exact byte count.
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text),
                               static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

void BindRunFilter(CQueryStatement& statement, const StoreFilter& filter)
{
    // The numbers match ?1 to ?6 of kRunFilterSql. A zero bound or an empty text switches its
    // condition off in the SQL itself.
    statement.Bind(1, filter.SinceMs);
    statement.Bind(2, filter.UntilMs);
    statement.Bind(3, filter.Lot);
    statement.Bind(4, filter.Operator);
    statement.Bind(5, filter.PartNo);
    statement.Bind(6, filter.Station);
}

StoreVerdict VerdictOf(bool muxChannel, const std::string& judge, const std::string& comparator)
{
    // A MUX channel is judged by its channel judgement where the row has one (neither empty nor the
    // dashes of a list without one), else, as the front terminals, by the comparator's.
    if (muxChannel && judge.find_first_not_of('-') != std::string::npos)
        return judge == "PASS" ? StoreVerdict::Pass : judge == "FAIL" ? StoreVerdict::Fail : StoreVerdict::Other;
    if (comparator == "IN")
        return StoreVerdict::Pass;
    if (comparator == "HI" || comparator == "LO" || comparator == "Hi" || comparator == "Lo")
        return StoreVerdict::Fail;
    return StoreVerdict::Other;
}

bool CStoreQueries::Fail()
{
    m_problem = m_db == nullptr ? std::string("the store is not open") : std::string(sqlite3_errmsg(m_db));
    return false;
}

bool CStoreQueries::LoadJudgements()
{
    if (m_judgementsLoaded)
        return true;
    CQueryStatement select(m_db, "SELECT id, text FROM judgement");
    while (select.Step()) {
        // A negative id is clamped to slot 0, the slot for no text. The vector grows to the
        // largest id, and ids never seen stay empty strings.
        const auto id = static_cast<size_t>(std::max<int64_t>(select.Int(0), 0));
        if (id >= m_judgements.size())
            m_judgements.resize(id + 1);
        m_judgements[id] = select.Text(1);
    }
    // The loaded flag is set only when the read succeeded, so a failed load is tried again on the
    // next call.
    m_judgementsLoaded = !select.Failed();
    return m_judgementsLoaded || Fail();
}

const std::string& CStoreQueries::Judgement(const CQueryStatement& statement, int column) const
{
    // A static empty string, so the returned reference outlives the call for NULL and unknown ids
    // alike.
    static const std::string kNone;
    if (statement.IsNull(column))
        return kNone;
    const int64_t id = statement.Int(column);
    return id >= 0 && static_cast<size_t>(id) < m_judgements.size() ? m_judgements[static_cast<size_t>(id)] : kNone;
}

bool CStoreQueries::Tally(CQueryStatement& select, std::vector<YieldLine>& lines)
{
    if (!LoadJudgements())
        return false;
    std::map<std::string, size_t> index;
    while (select.Step()) {
        const std::string key = select.Text(0);
        // A key keeps the index of its first appearance. For example, keys A, B, A give two lines,
        // A then B, with both of A's counts added to A.
        auto [place, added] = index.emplace(key, lines.size());
        if (added)
            lines.push_back({ key, 0, 0 });
        YieldLine& line = lines[place->second];
        // Columns are: 1, whether the channel is a MUX one; 2 and 3, the judge and comparator ids;
        // 4, the count.
        switch (VerdictOf(select.Int(1) != 0, Judgement(select, 2), Judgement(select, 3))) {
        case StoreVerdict::Pass:
            line.Passed += select.Int(4);
            break;
        case StoreVerdict::Fail:
            line.Failed += select.Int(4);
            break;
        case StoreVerdict::Other:
            line.Other += select.Int(4);
            break;
        }
    }
    // True on success; otherwise Fail records the message and returns false.
    return !select.Failed() || Fail();
}

bool CStoreQueries::Runs(const StoreFilter& filter, std::vector<StoredRunLine>& runs)
{
    runs.clear();
    CQueryStatement select(m_db,
        std::string("SELECT r.id, r.uuid, r.start_ms, r.utc_offset_min, s.name, r.instrument_serial, r.operator, "
                    "r.lot, r.part_no, (SELECT count(*) FROM row w WHERE w.run_id = r.id) "
                    "FROM run r LEFT JOIN station s ON s.id = r.station_id WHERE")
            + kRunFilterSql + " ORDER BY r.start_ms, r.id");
    BindRunFilter(select, filter);
    // Keyed by the run id as text, because Tally's group key is column 0 read as text.
    std::map<std::string, size_t> byId;
    while (select.Step()) {
        StoredRunLine line;
        line.Uuid = select.Text(1);
        line.StartMs = select.Int(2);
        line.UtcOffsetMin = static_cast<int32_t>(select.Int(3));
        line.Station = select.Text(4);
        line.InstrumentSerial = select.Text(5);
        line.Operator = select.Text(6);
        line.Lot = select.Text(7);
        line.PartNo = select.Text(8);
        line.Rows = select.Int(9);
        byId[select.Text(0)] = runs.size();
        runs.push_back(std::move(line));
    }
    if (select.Failed())
        return Fail();
    // Totals reading_count per run and per combination of MUX flag, judge and comparator, so each
    // combination's verdict is decided once.
    CQueryStatement verdicts(m_db,
        std::string("SELECT r.id, g.channel > 0, g.judge, g.comparator, sum(g.n) FROM run r "
                    "JOIN reading_count g ON g.run_id = r.id WHERE")
            + kRunFilterSql + " GROUP BY 1, 2, 3, 4");
    BindRunFilter(verdicts, filter);
    std::vector<YieldLine> tallies;
    if (!Tally(verdicts, tallies))
        return false;
    for (const YieldLine& tally : tallies) {
        // Runs without counts keep 0 passed and 0 failed; the Other total is not shown in the
        // listing.
        if (const auto run = byId.find(tally.Group); run != byId.end()) {
            runs[run->second].Passed = tally.Passed;
            runs[run->second].Failed = tally.Failed;
        }
    }
    return true;
}

bool CStoreQueries::Channels(int64_t runId, std::vector<StoreChannel>& channels)
{
    channels.clear();
    CQueryStatement select(m_db,
        "SELECT channel, name, unit, upper, lower, reference FROM run_channel WHERE run_id = ?1 ORDER BY channel");
    select.Bind(1, runId);
    while (select.Step()) {
        StoreChannel channel;
        channel.Channel = static_cast<int32_t>(select.Int(0));
        channel.Name = select.Text(1);
        channel.Unit = select.Text(2);
        channel.Upper = select.Text(3);
        channel.Lower = select.Text(4);
        channel.Reference = select.Text(5);
        channels.push_back(std::move(channel));
    }
    return !select.Failed() || Fail();
}

RunLookup CStoreQueries::FindRun(
    const std::string& prefix, int64_t& id, StoreRun& run, StoredEnd& end, std::vector<StoreChannel>& channels)
{
    // The UUID's text form sorts by its prefix: a range scan of the unique index, no LIKE escaping.
    CQueryStatement select(m_db,
        "SELECT r.id, r.uuid, r.start_ms, r.utc_offset_min, s.name, r.program, r.version, r.idn, r.model, "
        "r.instrument_serial, r.interface, r.port, r.method, r.interval_s, r.count, r.channel, r.result_path, "
        "r.setup_text, r.operator, r.lot, r.part_no, r.note, r.ended, r.end_ms, r.cause FROM run r "
        "LEFT JOIN station s ON s.id = r.station_id WHERE substr(lower(r.uuid), 1, length(?1)) = lower(?1) LIMIT 2");
    select.Bind(1, prefix);
    int found = 0;
    while (select.Step()) {
        // A second match returns at once; the first match's fields are already in the outputs by
        // then.
        if (++found > 1)
            return RunLookup::Ambiguous;
        id = select.Int(0);
        run.Uuid = select.Text(1);
        run.StartMs = select.Int(2);
        run.UtcOffsetMin = static_cast<int32_t>(select.Int(3));
        run.Station = select.Text(4);
        run.Program = select.Text(5);
        run.Version = select.Text(6);
        run.Idn = select.Text(7);
        run.Model = select.Text(8);
        run.InstrumentSerial = select.Text(9);
        run.Interface = select.Text(10);
        run.Port = select.Text(11);
        run.Method = select.Text(12);
        run.IntervalSec = select.Real(13);
        run.Count = static_cast<int32_t>(select.Int(14));
        run.Channel = select.Text(15);
        run.ResultPath = select.Text(16);
        run.SetupText = select.Text(17);
        run.Operator = select.Text(18);
        run.Lot = select.Text(19);
        run.PartNo = select.Text(20);
        run.Note = select.Text(21);
        end.How = static_cast<RunEnd>(select.Int(22));
        // A NULL end time, for a run still going, becomes 0.
        end.EndMs = select.IsNull(23) ? 0 : select.Int(23);
        end.Cause = select.Text(24);
    }
    if (select.Failed()) {
        (void)Fail();
        return RunLookup::Failed;
    }
    // An empty prefix matches every run, so it gives Ambiguous even when the store holds just one
    // run.
    if (found == 0 || prefix.empty())
        return found == 0 ? RunLookup::Unknown : RunLookup::Ambiguous;
    if (!Channels(id, channels))
        return RunLookup::Failed;
    return RunLookup::Found;
}

bool CStoreQueries::ForEachRow(int64_t runId, const std::function<bool(const StoreRow&)>& onRow)
{
    if (!LoadJudgements())
        return false;
    // One pass over the run's rows joined with their readings, in row order: constant memory.
    CQueryStatement select(m_db,
        "SELECT w.id, w.number, w.time_ms, w.serial, w.retest, w.total_judge, w.gap, g.channel, g.value_text, "
        "g.value, g.comparator, g.judge, w.temperature FROM row w LEFT JOIN reading g ON g.row_id = w.id "
        "WHERE w.run_id = ?1 ORDER BY w.id, g.channel");
    select.Bind(1, runId);
    StoreRow row;
    // -1 means no row has been started yet. Because the result is ordered by w.id, a row's
    // readings come in one consecutive stretch.
    int64_t rowId = -1;
    while (select.Step()) {
        // A new w.id means the previous row is complete, so it is handed over before its fields
        // are overwritten.
        if (select.Int(0) != rowId) {
            if (rowId >= 0 && !onRow(row))
                return true;
            rowId = select.Int(0);
            row.Number = static_cast<int32_t>(select.Int(1));
            row.TimeMs = select.Int(2);
            row.Serial = select.Text(3);
            row.Retest = static_cast<int32_t>(select.Int(4));
            row.TotalJudge = Judgement(select, 5);
            row.Gap = select.Int(6) != 0;
            row.Temperature = select.Text(12);
            row.Readings.clear();
        }
        // Through the LEFT JOIN, a row without readings arrives once with a NULL channel. Skipping
        // it leaves Readings empty.
        if (!select.IsNull(7)) {
            StoreReading reading;
            reading.Channel = static_cast<int32_t>(select.Int(7));
            reading.ValueText = select.Text(8);
            reading.Value = select.Real(9);
            reading.Comparator = Judgement(select, 10);
            reading.Judge = Judgement(select, 11);
            row.Readings.push_back(std::move(reading));
        }
    }
    if (select.Failed())
        return Fail();
    if (rowId >= 0)
        (void)onRow(row); // the last row: whether the caller wanted more no longer matters
    return true;
}

bool CStoreQueries::RowSpan(int64_t runId, int64_t& rows, int64_t& firstMs, int64_t& lastMs)
{
    CQueryStatement select(
        m_db, "SELECT count(*), ifnull(min(time_ms), 0), ifnull(max(time_ms), 0) FROM row WHERE run_id = ?1");
    select.Bind(1, runId);
    // An aggregate always yields one row, so no row means the query failed. ifnull turns a run
    // without rows into 0 and 0.
    if (!select.Step())
        return Fail();
    rows = select.Int(0);
    firstMs = select.Int(1);
    lastMs = select.Int(2);
    return true;
}

bool CStoreQueries::Alarms(int64_t runId, std::vector<StoreAlarm>& alarms)
{
    alarms.clear();
    CQueryStatement select(m_db,
        "SELECT row_number, time_ms, channel, ifnull(name, ''), kind, text FROM alarm WHERE run_id = ?1 ORDER BY id");
    select.Bind(1, runId);
    while (select.Step())
        alarms.push_back(StoreAlarm { static_cast<int32_t>(select.Int(0)), select.Int(1),
            static_cast<int32_t>(select.Int(2)), select.Text(3), select.Text(4), select.Text(5) });
    return !select.Failed() || Fail();
}

bool CStoreQueries::FindSerial(const std::string& serial, std::vector<SerialHit>& hits)
{
    hits.clear();
    if (!LoadJudgements())
        return false;
    CQueryStatement rows(m_db,
        "SELECT r.id, r.uuid, s.name, r.lot, r.operator, r.utc_offset_min, w.id, w.number, w.time_ms, w.serial, "
        "w.retest, w.total_judge FROM row w JOIN run r ON r.id = w.run_id LEFT JOIN station s ON s.id = r.station_id "
        "WHERE w.serial = ?1 ORDER BY w.time_ms DESC, w.id DESC");
    rows.Bind(1, serial);
    // Kept parallel to hits by index, so the second pass can find each hit's run and row.
    std::vector<std::pair<int64_t, int64_t>> ids; // run, row
    while (rows.Step()) {
        SerialHit hit;
        hit.Uuid = rows.Text(1);
        hit.Station = rows.Text(2);
        hit.Lot = rows.Text(3);
        hit.Operator = rows.Text(4);
        hit.UtcOffsetMin = static_cast<int32_t>(rows.Int(5));
        hit.Row.Number = static_cast<int32_t>(rows.Int(7));
        hit.Row.TimeMs = rows.Int(8);
        hit.Row.Serial = rows.Text(9);
        hit.Row.Retest = static_cast<int32_t>(rows.Int(10));
        hit.Row.TotalJudge = Judgement(rows, 11);
        ids.emplace_back(rows.Int(0), rows.Int(6));
        hits.push_back(std::move(hit));
    }
    if (rows.Failed())
        return Fail();
    // Prepared once and rebound for each hit. Channels, by contrast, prepares its own statement on
    // every call.
    CQueryStatement readings(
        m_db, "SELECT channel, value_text, value, comparator, judge FROM reading WHERE row_id = ?1 ORDER BY channel");
    for (size_t i = 0; i < hits.size(); ++i) {
        if (!Channels(ids[i].first, hits[i].Channels))
            return false;
        // The reset ends the previous hit's pass so the new binding can take effect.
        readings.Reset();
        readings.Bind(1, ids[i].second);
        while (readings.Step()) {
            StoreReading reading;
            reading.Channel = static_cast<int32_t>(readings.Int(0));
            reading.ValueText = readings.Text(1);
            reading.Value = readings.Real(2);
            reading.Comparator = Judgement(readings, 3);
            reading.Judge = Judgement(readings, 4);
            hits[i].Row.Readings.push_back(std::move(reading));
        }
        if (readings.Failed())
            return Fail();
    }
    return true;
}

bool CStoreQueries::Integrity(std::vector<std::string>& lines)
{
    lines.clear();
    CQueryStatement check(m_db, "PRAGMA integrity_check");
    while (check.Step())
        lines.push_back(check.Text(0));
    return !check.Failed() || Fail();
}

bool CStoreQueries::RunFiles(std::vector<std::pair<int64_t, std::string>>& runs)
{
    runs.clear();
    // Oldest first by start time, with the id breaking ties.
    CQueryStatement select(m_db, "SELECT id, result_path FROM run ORDER BY start_ms, id");
    while (select.Step())
        runs.emplace_back(select.Int(0), select.Text(1));
    return !select.Failed() || Fail();
}

std::string ChannelName(const std::vector<StoreChannel>& channels, int32_t channel)
{
    if (channel == 0)
        return kStoreFrontName;
    for (const StoreChannel& known : channels) {
        if (known.Channel == channel && !known.Name.empty())
            return known.Name;
    }
    // For example, channel 12 with no name, or an empty name, gives "12".
    return FormatC("%d", channel);
}

int ToStepArrays(const StoreRow& row, const std::vector<StoreChannel>& channels, StepArrays& steps)
{
    steps.Reset();
    size_t position = 0;
    for (const StoreReading& reading : row.Readings) {
        // Readings beyond kMaxSteps are dropped.
        if (position == kMaxSteps)
            break;
        steps.Values[position] = reading.ValueText;
        steps.Comps[position] = reading.Comparator;
        steps.Judges[position] = reading.Judge;
        steps.Names[position] = ChannelName(channels, reading.Channel);
        ++position;
    }
    // A row with no readings still reports 1 position, which holds the values Reset left.
    return std::max<int>(1, static_cast<int>(position));
}
