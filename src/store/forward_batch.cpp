#include "store/forward_batch.h"

#include <charconv>
#include <sqlite3.h>
#include <string_view>
#include <vector>

#include "store/forward_alarms.h"
#include "store/server_connection.h"
#include "store/store_sql.h"

namespace {

// The session's staging tables: COPY cannot skip a row the server already holds, the INSERT ...
// SELECT from them can. Emptied at each commit.
const char* const kSessionTables = R"sql(
CREATE TEMP TABLE IF NOT EXISTS vx_in_run (LIKE run INCLUDING DEFAULTS) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS vx_in_end (LIKE run_end INCLUDING DEFAULTS) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS vx_in_channel (LIKE run_channel INCLUDING DEFAULTS) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS vx_in_row (LIKE run_row INCLUDING DEFAULTS) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS vx_in_reading (LIKE reading INCLUDING DEFAULTS) ON COMMIT DELETE ROWS;
)sql";

struct CopyTable {
    const char* Copy;
    const char* Insert;
};

// In the order the server needs them: a run before its end and its channels.
const CopyTable kRunTable { "COPY vx_in_run(uuid, station, start_ms, utc_offset_min, program, version, idn, model, "
                            "instrument_serial, interface, port, method, interval_s, count, channel, result_path, "
                            "setup_text, note, operator, lot, part_no) FROM STDIN",
    "INSERT INTO run SELECT * FROM vx_in_run ON CONFLICT DO NOTHING" };
const CopyTable kChannelTable { "COPY vx_in_channel(run_uuid, channel, name, unit, upper, lower, reference) FROM STDIN",
    "INSERT INTO run_channel SELECT * FROM vx_in_channel ON CONFLICT DO NOTHING" };
const CopyTable kEndTable { "COPY vx_in_end(run_uuid, end_ms, ended, cause) FROM STDIN",
    "INSERT INTO run_end SELECT * FROM vx_in_end ON CONFLICT DO NOTHING" };
const CopyTable kRowTable {
    "COPY vx_in_row(run_uuid, seq, number, time_ms, serial, retest, total_judge, gap) FROM STDIN",
    "INSERT INTO run_row(run_uuid, seq, number, time_ms, serial, retest, total_judge, gap) SELECT run_uuid, seq, "
    "number, time_ms, serial, retest, total_judge, gap FROM vx_in_row ON CONFLICT DO NOTHING"
};
const CopyTable kReadingTable { "COPY vx_in_reading(run_uuid, seq, channel, value_text, value, comparator, judge) "
                                "FROM STDIN",
    "INSERT INTO reading SELECT * FROM vx_in_reading ON CONFLICT DO NOTHING" };
// Rows the server has none of go straight into their tables: half the server's work of the
// staging tables. A row and its readings are only ever sent in one transaction, so no reading of a
// row is there when the row is not.
const CopyTable kRowDirect { "COPY run_row(run_uuid, seq, number, time_ms, serial, retest, total_judge, gap) "
                             "FROM STDIN",
    nullptr };
const CopyTable kReadingDirect { "COPY reading(run_uuid, seq, channel, value_text, value, comparator, judge) "
                                 "FROM STDIN",
    nullptr };
// Whether the server holds none of the batch's rows: one look into the primary key per run.
const char* const kRowsAbsent
    = "SELECT NOT EXISTS (SELECT FROM unnest($1::uuid[], $2::bigint[], $3::bigint[]) AS b(run_uuid, first, last) "
      "JOIN run_row r ON r.run_uuid = b.run_uuid AND r.seq BETWEEN b.first AND b.last)";
// Another forwarder of the same store (a `db sync` beside a capture) inserted the rows first.
constexpr const char* kUniqueViolation = "23505";

// Columns of the store's run after its id, as kRunTable lists them, then its end.
const char* const kSelectRuns
    = "SELECT r.id, r.uuid, s.name, r.start_ms, r.utc_offset_min, r.program, r.version, r.idn, r.model, "
      "r.instrument_serial, r.interface, r.port, r.method, r.interval_s, r.count, r.channel, r.result_path, "
      "r.setup_text, r.note, r.operator, r.lot, r.part_no, r.end_ms, r.ended, r.cause, f.run_id IS NOT NULL "
      "FROM run r JOIN station s ON s.id = r.station_id "
      "LEFT JOIN forward_run f ON f.target_id = ?1 AND f.run_id = r.id "
      "WHERE f.run_id IS NULL OR (f.ended = 0 AND r.ended <> 0) ORDER BY r.id";
constexpr int kRunColumns = 21; // uuid .. part_no

const char* const kSelectRows
    = "SELECT w.id, r.uuid, w.number, w.time_ms, w.serial, w.retest, j.text, w.gap FROM row w "
      "JOIN run r ON r.id = w.run_id LEFT JOIN judgement j ON j.id = w.total_judge "
      "WHERE w.id > ?1 ORDER BY w.id LIMIT ?2";
const char* const kSelectReadings
    = "SELECT g.row_id, g.channel, g.value_text, g.value, c.text, j.text FROM reading g "
      "LEFT JOIN judgement c ON c.id = g.comparator LEFT JOIN judgement j ON j.id = g.judge "
      "WHERE g.row_id > ?1 AND g.row_id <= ?2 ORDER BY g.row_id, g.channel";

// Appends one column of the current result row as a COPY field, straight from SQLite's buffer.
void AppendColumn(std::string& out, sqlite3_stmt* stmt, int column, bool first)
{
    char text[32];
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        AppendCopyField(out, std::nullopt, first);
        return;
    case SQLITE_INTEGER: {
        const char* end = std::to_chars(text, text + sizeof text, sqlite3_column_int64(stmt, column)).ptr;
        AppendCopyField(out, std::string_view(text, static_cast<size_t>(end - text)), first);
        return;
    }
    case SQLITE_FLOAT: { // the shortest text that reads back as the same double
        const char* end = std::to_chars(text, text + sizeof text, sqlite3_column_double(stmt, column)).ptr;
        AppendCopyField(out, std::string_view(text, static_cast<size_t>(end - text)), first);
        return;
    }
    default:
        AppendCopyField(out,
            std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                static_cast<size_t>(sqlite3_column_bytes(stmt, column))),
            first);
    }
}

// Appends columns [from, to) of the current result row as one COPY line.
void AppendLine(std::string& out, sqlite3_stmt* stmt, int from, int to)
{
    for (int column = from; column < to; ++column)
        AppendColumn(out, stmt, column, column == from);
    out += '\n';
}

struct RowSpan { // the rows of one run in a batch
    std::string Uuid;
    int64_t First = 0, Last = 0;
};

struct Batch {
    std::string Runs, Channels, Ends, Rows, Readings, Alarms;
    std::vector<std::pair<int64_t, bool>> SentRuns; // store run id, its end sent
    std::vector<RowSpan> Spans;
    int64_t RowCount = 0, ReadingCount = 0, LastRowId = 0;
};

bool ReadRuns(sqlite3* db, int64_t targetId, Batch& batch)
{
    CStoreStatement runs;
    CStoreStatement channels;
    if (!runs.Prepare(db, kSelectRuns)
        || !channels.Prepare(
            db, "SELECT ?1, channel, name, unit, upper, lower, reference FROM run_channel WHERE run_id = ?2"))
        return false;
    runs.Int(1, targetId);
    int code = SQLITE_ROW;
    while ((code = runs.Step()) == SQLITE_ROW) {
        sqlite3_stmt* r = runs.Get();
        const int64_t runId = sqlite3_column_int64(r, 0);
        const bool onServer = sqlite3_column_int(r, 25) != 0;
        const bool ended = sqlite3_column_int(r, 23) != 0;
        if (!onServer) {
            AppendLine(batch.Runs, r, 1, 1 + kRunColumns);
            const std::string uuid(reinterpret_cast<const char*>(sqlite3_column_text(r, 1)));
            channels.TextAlways(1, uuid);
            channels.Int(2, runId);
            while ((code = channels.Step()) == SQLITE_ROW)
                AppendLine(batch.Channels, channels.Get(), 0, 7);
            channels.Reset();
            if (code != SQLITE_DONE)
                return false;
        }
        if (ended) {
            if (!ReadRunAlarms(db, runId, reinterpret_cast<const char*>(sqlite3_column_text(r, 1)), batch.Alarms))
                return false;
            AppendColumn(batch.Ends, r, 1, true);
            for (int column = 22; column <= 24; ++column)
                AppendColumn(batch.Ends, r, column, false);
            batch.Ends += '\n';
        }
        batch.SentRuns.emplace_back(runId, ended);
    }
    return code == SQLITE_DONE;
}

bool ReadRows(sqlite3* db, int64_t after, int64_t maxRows, Batch& batch)
{
    CStoreStatement rows;
    if (!rows.Prepare(db, kSelectRows))
        return false;
    rows.Int(1, after);
    rows.Int(2, maxRows);
    std::vector<std::string> uuids; // of the rows, by position; a batch holds few runs
    std::vector<int64_t> ids;
    int code = SQLITE_ROW;
    while ((code = rows.Step()) == SQLITE_ROW) {
        sqlite3_stmt* w = rows.Get();
        AppendColumn(batch.Rows, w, 1, true);
        AppendColumn(batch.Rows, w, 0, false);
        for (int column = 2; column < 8; ++column)
            AppendColumn(batch.Rows, w, column, false);
        batch.Rows += '\n';
        ids.push_back(sqlite3_column_int64(w, 0));
        uuids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(w, 1)));
        if (batch.Spans.empty() || batch.Spans.back().Uuid != uuids.back())
            batch.Spans.push_back({ uuids.back(), ids.back(), ids.back() });
        batch.Spans.back().Last = ids.back();
    }
    if (code != SQLITE_DONE)
        return false;
    batch.RowCount = static_cast<int64_t>(ids.size());
    if (ids.empty())
        return true;
    batch.LastRowId = ids.back();
    CStoreStatement readings;
    if (!readings.Prepare(db, kSelectReadings))
        return false;
    readings.Int(1, after);
    readings.Int(2, batch.LastRowId);
    size_t at = 0; // the row of the current reading: both lists run in row id order
    while ((code = readings.Step()) == SQLITE_ROW) {
        sqlite3_stmt* g = readings.Get();
        const int64_t rowId = sqlite3_column_int64(g, 0);
        while (at < ids.size() && ids[at] < rowId)
            ++at;
        if (at == ids.size())
            break;
        AppendCopyField(batch.Readings, std::string_view(uuids[at]), true);
        for (int column = 0; column < 6; ++column)
            AppendColumn(batch.Readings, g, column, false);
        batch.Readings += '\n';
        ++batch.ReadingCount;
    }
    return code == SQLITE_DONE || code == SQLITE_ROW;
}

// What the store holds after the position, read in one snapshot: every row's run is in it.
bool ReadBatch(sqlite3* db, const ForwardTarget& target, int64_t maxRows, Batch& batch, std::string& cause)
{
    if (!StoreExec(db, "BEGIN")) {
        cause = StoreErrorText(db);
        return false;
    }
    const bool read = ReadRuns(db, target.Id, batch) && ReadRows(db, target.RowId, maxRows, batch);
    if (!read)
        cause = "reading the station's store: " + StoreErrorText(db);
    (void)StoreExec(db, "COMMIT"); // a read transaction: nothing to keep
    return read;
}

bool SendTable(CServerConnection& server, const CopyTable& table, const std::string& data)
{
    return data.empty() || (server.CopyIn(table.Copy, data) && (table.Insert == nullptr || server.Exec(table.Insert)));
}

// Whether none of the batch's rows is on the server (inside the batch's transaction).
bool RowsAbsent(CServerConnection& server, const Batch& batch, bool& absent)
{
    std::string uuids = "{", firsts = "{", lasts = "{";
    for (const RowSpan& span : batch.Spans) {
        const char* comma = uuids.size() > 1 ? "," : "";
        uuids += comma + span.Uuid;
        firsts += comma + std::to_string(span.First);
        lasts += comma + std::to_string(span.Last);
    }
    ServerResult result;
    if (!server.Exec(kRowsAbsent, { uuids + "}", firsts + "}", lasts + "}" }, &result) || result.Rows.empty())
        return false;
    absent = result.Rows[0][0].value_or("f") == "t";
    return true;
}

bool SendRows(CServerConnection& server, const Batch& batch, bool direct)
{
    if (batch.RowCount == 0)
        return true;
    if (direct && !RowsAbsent(server, batch, direct))
        return false;
    return direct ? SendTable(server, kRowDirect, batch.Rows) && SendTable(server, kReadingDirect, batch.Readings)
                  : SendTable(server, kRowTable, batch.Rows) && SendTable(server, kReadingTable, batch.Readings);
}

// One server transaction; false with the cause and the server's SQLSTATE.
bool SendBatchOnce(CServerConnection& server, const Batch& batch, bool direct, std::string& cause, std::string& state)
{
    const bool sent = server.Exec("BEGIN") && SendTable(server, kRunTable, batch.Runs)
        && SendTable(server, kChannelTable, batch.Channels) && SendTable(server, kEndTable, batch.Ends)
        && SendRunAlarms(server, batch.Alarms) && SendRows(server, batch, direct) && server.Exec("COMMIT");
    if (!sent) {
        cause = server.Problem();
        state = server.SqlState();
        if (server.IsOpen())
            (void)server.Exec("ROLLBACK"); // the failure is in `cause`; a closed connection rolled back
    }
    return sent;
}

bool SendBatch(CServerConnection& server, const Batch& batch, std::string& cause)
{
    std::string state;
    // Rows that came in from another forwarder since the look: sent again, stored once.
    return SendBatchOnce(server, batch, true, cause, state)
        || (state == kUniqueViolation && server.IsOpen() && SendBatchOnce(server, batch, false, cause, state));
}

bool SavePosition(sqlite3* db, ForwardTarget& target, const Batch& batch, std::string& cause)
{
    CStoreStatement position;
    CStoreStatement run;
    bool saved = StoreExec(db, "BEGIN IMMEDIATE")
        && position.Prepare(db, "UPDATE forward_target SET row_id = max(row_id, ?2) WHERE id = ?1")
        && run.Prepare(db,
            "INSERT INTO forward_run(target_id, run_id, ended) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(target_id, run_id) DO UPDATE SET ended = max(ended, excluded.ended)");
    if (saved && batch.RowCount != 0) {
        position.Int(1, target.Id);
        position.Int(2, batch.LastRowId);
        saved = position.Step() == SQLITE_DONE;
    }
    for (const auto& [runId, ended] : batch.SentRuns) {
        if (!saved)
            break;
        run.Int(1, target.Id);
        run.Int(2, runId);
        run.Int(3, ended ? 1 : 0);
        saved = run.Step() == SQLITE_DONE;
        run.Reset();
    }
    if (!saved || !StoreExec(db, "COMMIT")) {
        cause = "keeping the forwarding position in the station's store: " + StoreErrorText(db);
        (void)StoreExec(db, "ROLLBACK"); // the batch is sent again later and stored once
        return false;
    }
    if (batch.RowCount != 0 && batch.LastRowId > target.RowId)
        target.RowId = batch.LastRowId;
    return true;
}

} // namespace

bool PrepareForwardSession(CServerConnection& server, std::string& cause)
{
    if (!server.ExecScript(kSessionTables)) {
        cause = server.Problem();
        return false;
    }
    return true;
}

bool ForwardBatch(sqlite3* db, CServerConnection& server, ForwardTarget& target, int64_t maxRows,
    ForwardBatchResult& result, std::string& cause)
{
    result = {};
    Batch batch;
    if (!ReadBatch(db, target, maxRows, batch, cause))
        return false;
    if (batch.RowCount == 0 && batch.SentRuns.empty())
        return true;
    if (!SendBatch(server, batch, cause) || !SavePosition(db, target, batch, cause))
        return false;
    result.Rows = batch.RowCount;
    result.Readings = batch.ReadingCount;
    result.Runs = static_cast<int64_t>(batch.SentRuns.size());
    result.More = batch.RowCount == maxRows;
    return true;
}

bool ReadServerSchemaVersion(CServerConnection& server, int& version, std::string& cause)
{
    ServerResult result;
    if (!server.Exec("SELECT to_regclass('vx_schema') IS NOT NULL", {}, &result) || result.Rows.empty()) {
        cause = server.Problem();
        return false;
    }
    version = 0;
    if (result.Rows[0][0].value_or("f") != "t")
        return true;
    if (!server.Exec("SELECT coalesce(max(version), 0) FROM vx_schema", {}, &result) || result.Rows.empty()) {
        cause = server.Problem();
        return false;
    }
    version = std::stoi(result.Rows[0][0].value_or("0"));
    return true;
}
