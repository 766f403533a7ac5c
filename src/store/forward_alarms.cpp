/*
 * Reads a run's alarms from the station's SQLite store as COPY text lines and sends them to the
 * line server inside the caller's transaction. ReadRunAlarms only appends to `lines`, one line per
 * alarm. SendRunAlarms first asks the server whether it may insert into alarm, then copies into a
 * session temporary table and inserts with ON CONFLICT DO NOTHING.
 */
#include "store/forward_alarms.h"

#include <sqlite3.h>

#include "store/server_connection.h"
#include "store/store_sql.h"

namespace {

// A temporary table as the other tables of a batch have one (PrepareForwardSession), made only
// when a batch holds alarms, so that a server without alarms never sees their name.
const char* const kAlarmStaging
    = "CREATE TEMP TABLE IF NOT EXISTS vx_in_alarm (LIKE alarm INCLUDING DEFAULTS) ON COMMIT DELETE ROWS";
const char* const kAlarmCopy
    = "COPY vx_in_alarm(run_uuid, seq, row_number, time_ms, channel, name, kind, text) FROM STDIN";
const char* const kAlarmInsert = "INSERT INTO alarm SELECT * FROM vx_in_alarm ON CONFLICT DO NOTHING";
// to_regclass yields null when the server has no alarm table, and coalesce turns that null into
// false.
const char* const kMayInsertAlarms = "SELECT coalesce(has_table_privilege(to_regclass('alarm'), 'INSERT'), false)";

ServerValue TextColumn(sqlite3_stmt* stmt, int column)
{
    // A NULL column becomes nullopt, so COPY writes a null rather than empty text.
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return ServerValue(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
        static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
}

} // namespace

bool ReadRunAlarms(sqlite3* db, int64_t runId, const std::string& uuid, std::string& lines)
{
    CStoreStatement alarms;
    if (!alarms.Prepare(
            db, "SELECT id, row_number, time_ms, channel, name, kind, text FROM alarm WHERE run_id = ?1 ORDER BY id"))
        return false;
    alarms.Int(1, runId);
    int code = SQLITE_ROW;
    while ((code = alarms.Step()) == SQLITE_ROW) {
        // The UUID is the line's first field; the store's alarm id then fills the server's seq
        // column, as kAlarmCopy orders them.
        AppendCopyField(lines, ServerValue(uuid), true);
        for (int column = 0; column < 7; ++column)
            AppendCopyField(lines, TextColumn(alarms.Get(), column), false);
        lines += '\n';
    }
    // On a failed step, `lines` keeps whatever was appended before it.
    return code == SQLITE_DONE;
}

bool SendRunAlarms(CServerConnection& server, const std::string& lines)
{
    // With no alarms, no query runs at all, so a server without the alarm table is never asked
    // about it.
    if (lines.empty())
        return true;
    ServerResult may;
    if (!server.Exec(kMayInsertAlarms, {}, &may))
        return false;
    // An empty answer, or anything but "t", returns true: the batch goes on without the alarms.
    if (may.Rows.empty() || may.Rows[0].empty() || may.Rows[0][0].value_or("f") != "t")
        return true;
    return server.Exec(kAlarmStaging) && server.CopyIn(kAlarmCopy, lines) && server.Exec(kAlarmInsert);
}
