// The forwarder's position checked against what the server holds after each connection.
#include <sqlite3.h>
#include <vector>

#include "store/forward_batch.h"
#include "store/server_connection.h"
#include "store/store_sql.h"

namespace {

// How many runs ended last are looked for on the server: a lost batch is one of the last sent.
constexpr int kEndsChecked = 50;

// The store's last row at or before `rowId` (id 0: none) and its run.
bool StoreRowAtOrBefore(sqlite3* db, int64_t rowId, int64_t& id, std::string& uuid)
{
    CStoreStatement row;
    if (!row.Prepare(db,
            "SELECT w.id, r.uuid FROM row w JOIN run r ON r.id = w.run_id WHERE w.id <= ?1 ORDER BY w.id DESC "
            "LIMIT 1"))
        return false;
    row.Int(1, rowId);
    const int code = row.Step();
    id = 0;
    if (code == SQLITE_ROW) {
        id = sqlite3_column_int64(row.Get(), 0);
        uuid = reinterpret_cast<const char*>(sqlite3_column_text(row.Get(), 1));
    }
    return code == SQLITE_ROW || code == SQLITE_DONE;
}

bool ServerHasRow(CServerConnection& server, const std::string& uuid, int64_t seq, bool& has)
{
    ServerResult result;
    if (!server.Exec(
            "SELECT count(*) FROM run_row WHERE run_uuid = $1 AND seq = $2", { uuid, std::to_string(seq) }, &result)
        || result.Rows.empty())
        return false;
    has = result.Rows[0][0].value_or("0") != "0";
    return true;
}

// Whether the server holds the ends of the runs the store says it was sent last.
bool ServerHasEnds(sqlite3* db, CServerConnection& server, int64_t targetId, bool& has, bool& storeFailed)
{
    CStoreStatement ended;
    if (!ended.Prepare(db,
            "SELECT r.uuid FROM forward_run f JOIN run r ON r.id = f.run_id WHERE f.target_id = ?1 AND f.ended <> 0 "
            "ORDER BY f.run_id DESC LIMIT ?2")) {
        storeFailed = true;
        return false;
    }
    ended.Int(1, targetId);
    ended.Int(2, kEndsChecked);
    std::string uuids = "{";
    int64_t count = 0;
    int code = SQLITE_ROW;
    while ((code = ended.Step()) == SQLITE_ROW) {
        uuids += (count++ == 0 ? "" : ",")
            + std::string(reinterpret_cast<const char*>(sqlite3_column_text(ended.Get(), 0)));
    }
    if (code != SQLITE_DONE) {
        storeFailed = true;
        return false;
    }
    has = true;
    if (count == 0)
        return true;
    ServerResult result;
    if (!server.Exec("SELECT count(*) FROM run_end WHERE run_uuid = ANY($1::uuid[])", { uuids + "}" }, &result)
        || result.Rows.empty())
        return false;
    has = result.Rows[0][0].value_or("0") == std::to_string(count);
    return true;
}

// The last row at or before `from` that the server holds (0: none), looked for in growing steps
// back: what a server loses is the last of what it was sent.
bool LastRowHeld(sqlite3* db, CServerConnection& server, int64_t from, int64_t& held, bool& storeFailed)
{
    int64_t step = 1000;
    int64_t position = from;
    held = 0;
    while (position > 0) {
        int64_t id = 0;
        std::string uuid;
        bool has = false;
        if (!StoreRowAtOrBefore(db, position, id, uuid)) {
            storeFailed = true;
            return false;
        }
        if (id == 0)
            return true;
        if (!ServerHasRow(server, uuid, id, has))
            return false;
        if (has) {
            held = id;
            return true;
        }
        position = id > step ? id - step : 0;
        step *= 2;
    }
    return true;
}

bool SaveRewound(sqlite3* db, const ForwardTarget& target, int64_t position)
{
    CStoreStatement rewind;
    CStoreStatement runs;
    const bool saved = StoreExec(db, "BEGIN IMMEDIATE")
        && rewind.Prepare(db, "UPDATE forward_target SET row_id = ?2 WHERE id = ?1")
        && runs.Prepare(db, "DELETE FROM forward_run WHERE target_id = ?1");
    if (saved) {
        rewind.Int(1, target.Id);
        rewind.Int(2, position);
        runs.Int(1, target.Id);
    }
    if (!saved || rewind.Step() != SQLITE_DONE || runs.Step() != SQLITE_DONE || !StoreExec(db, "COMMIT")) {
        (void)StoreExec(db, "ROLLBACK"); // the caller reports the store's error; the check runs again
        return false;
    }
    return true;
}

} // namespace

bool CheckForwardPosition(
    sqlite3* db, CServerConnection& server, ForwardTarget& target, bool& rewound, std::string& cause)
{
    rewound = false;
    int64_t held = 0;
    bool storeFailed = false;
    bool endsHeld = true;
    if (!LastRowHeld(db, server, target.RowId, held, storeFailed)
        || !ServerHasEnds(db, server, target.Id, endsHeld, storeFailed)) {
        cause = storeFailed ? "reading the station's store: " + StoreErrorText(db) : server.Problem();
        return false;
    }
    int64_t last = 0;
    std::string uuid;
    if (!StoreRowAtOrBefore(db, target.RowId, last, uuid)) {
        cause = "reading the station's store: " + StoreErrorText(db);
        return false;
    }
    if (held == last && endsHeld)
        return true;
    if (!SaveRewound(db, target, held)) {
        cause = "keeping the forwarding position in the station's store: " + StoreErrorText(db);
        return false;
    }
    target.RowId = held;
    rewound = true;
    return true;
}

bool OpenForwarding(
    CServerConnection& server, const std::string& conninfo, sqlite3* db, ForwardTarget& target, std::string& cause)
{
    if (!server.Open(conninfo)) {
        cause = server.Problem();
        return false;
    }
    bool rewound = false; // the server lost batches it had taken: they go again
    return PrepareForwardSession(server, cause) && CheckForwardPosition(db, server, target, rewound, cause);
}
