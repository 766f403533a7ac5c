/*
 * Keeps and reports the forwarder's record for one server in the station's store.
 * LoadForwardTarget finds or inserts the forward_target row, and CountWaitingRows counts the store
 * rows after its position. ReadForwardStatus combines the two into a ForwardStatus, and
 * ForwardStatusText turns that into the status bar line. SaveForwardOutage writes the outage
 * fields back so another process can read them.
 */
#include "store/forward_state.h"

#include <cstdio>
#include <ctime>

#include "store/store_sql.h"

std::string ForwardStatusText(const ForwardStatus& status)
{
    char text[512];
    switch (status.State) {
    case ForwardState::Off:
        // Off gives an empty string.
        return {};
    case ForwardState::InSync:
        return kServerInSync;
    case ForwardState::Waiting:
        std::snprintf(text, sizeof text, kServerRowsWaiting, static_cast<long long>(status.Waiting));
        return text;
    case ForwardState::Unreachable:
        break;
    }
    // Milliseconds are truncated to whole seconds for the C time functions.
    const std::time_t since = static_cast<std::time_t>(status.UnreachableSinceMs / 1000);
    std::tm local {};
#ifdef _WIN32
    // The Windows and POSIX calls take their arguments in opposite order, so each platform has its
    // own branch.
    localtime_s(&local, &since);
#else
    localtime_r(&since, &local);
#endif
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    return std::string("Server: unreachable since ") + clock + " (" + status.Reason + ")";
}

bool LoadForwardTarget(sqlite3* db, const std::string& server, ForwardTarget& target, std::string& cause)
{
    CStoreStatement insert;
    // OR IGNORE leaves an existing record as it is, so the SELECT below finds either the new row
    // or the old one.
    if (!insert.Prepare(db, "INSERT OR IGNORE INTO forward_target(server) VALUES (?1)")) {
        cause = StoreErrorText(db);
        return false;
    }
    insert.TextAlways(1, server);
    if (insert.Step() != SQLITE_DONE) {
        cause = StoreErrorText(db);
        return false;
    }
    CStoreStatement select;
    if (!select.Prepare(db,
            "SELECT id, row_id, coalesce(unreachable_since_ms, 0), coalesce(reason, '') FROM forward_target "
            "WHERE server = ?1")) {
        cause = StoreErrorText(db);
        return false;
    }
    select.TextAlways(1, server);
    if (select.Step() != SQLITE_ROW) {
        cause = StoreErrorText(db);
        return false;
    }
    target.Id = sqlite3_column_int64(select.Get(), 0);
    target.RowId = sqlite3_column_int64(select.Get(), 1);
    target.UnreachableSinceMs = sqlite3_column_int64(select.Get(), 2);
    target.Reason = reinterpret_cast<const char*>(sqlite3_column_text(select.Get(), 3));
    return true;
}

bool CountWaitingRows(sqlite3* db, const ForwardTarget& target, int64_t& waiting, std::string& cause)
{
    CStoreStatement count;
    // Position 0 counts every row of the store.
    if (!count.Prepare(db, "SELECT count(*) FROM row WHERE id > ?1")) {
        cause = StoreErrorText(db);
        return false;
    }
    count.Int(1, target.RowId);
    if (count.Step() != SQLITE_ROW) {
        cause = StoreErrorText(db);
        return false;
    }
    waiting = sqlite3_column_int64(count.Get(), 0);
    return true;
}

bool SaveForwardOutage(sqlite3* db, const ForwardTarget& target, std::string& cause)
{
    CStoreStatement update;
    if (!update.Prepare(db, "UPDATE forward_target SET unreachable_since_ms = ?2, reason = ?3 WHERE id = ?1")) {
        cause = StoreErrorText(db);
        return false;
    }
    update.Int(1, target.Id);
    update.IdOrNull(2, target.UnreachableSinceMs);
    update.Text(3, target.Reason);
    if (update.Step() != SQLITE_DONE) {
        cause = StoreErrorText(db);
        return false;
    }
    return true;
}

bool ReadForwardStatus(sqlite3* db, const std::string& server, ForwardStatus& status, std::string& cause)
{
    ForwardTarget target;
    if (!LoadForwardTarget(db, server, target, cause) || !CountWaitingRows(db, target, status.Waiting, cause))
        return false;
    status.UnreachableSinceMs = target.UnreachableSinceMs;
    status.Reason = target.Reason;
    // A recorded outage wins over the row count, so the state is Unreachable even when no rows
    // wait.
    if (target.UnreachableSinceMs != 0)
        status.State = ForwardState::Unreachable;
    else
        status.State = status.Waiting == 0 ? ForwardState::InSync : ForwardState::Waiting;
    return true;
}
