/*
 * Creates or upgrades the server schema inside one transaction. InitServerSchema opens it with
 * BEGIN, lets Migrate do the work, then commits, or rolls back on any failure. Migrate takes the
 * advisory lock, reads the stored version and refuses a newer one. It also refuses an unversioned
 * database that already holds this program's table names, then applies each script from the next
 * version up to kServerSchemaVersion in order.
 */
#include "store/server_migrate.h"

#include "store/forward_batch.h"
#include "store/server_connection.h"
#include "store/server_schema.h"

namespace {

// Any number the stations agree on: the lock only orders schema changes among themselves.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(620700001)";

bool Migrate(CServerConnection& server, int& from, std::string& cause)
{
    // The lock is held until COMMIT or ROLLBACK, so a second station reads the version only after
    // the first has finished. `cause` may already be set by the version read; otherwise libpq's
    // problem is used.
    if (!server.Exec(kSchemaLock) || !ReadServerSchemaVersion(server, from, cause)) {
        if (cause.empty())
            cause = server.Problem();
        return false;
    }
    if (from > kServerSchemaVersion) {
        cause = NewerServerSchemaCause(from);
        return false;
    }
    if (from == 0) {
        // An empty database or one of something else: our tables must not meet theirs.
        ServerResult result;
        if (!server.Exec("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() "
                         "AND tablename IN ('run', 'run_end', 'run_channel', 'run_row', 'reading')",
                {}, &result)) {
            cause = server.Problem();
            return false;
        }
        // No row, or any count but "0", refuses; a lone `run` table gives "1".
        if (result.Rows.empty() || result.Rows[0][0].value_or("0") != "0") {
            cause = "the database holds tables of another kind under this program's names";
            return false;
        }
    }
    // Starting from 0 runs scripts 1 and 2, from 1 only script 2, and from 2 none.
    for (int version = from + 1; version <= kServerSchemaVersion; ++version) {
        const char* script = ServerMigrationTo(version);
        if (script == nullptr || !server.ExecScript(script)) {
            cause = "creating schema version " + std::to_string(version) + ": "
                + (script == nullptr ? std::string("no script") : server.Problem());
            return false;
        }
    }
    return true;
}

} // namespace

std::string NewerServerSchemaCause(int version)
{
    return "the server's schema version " + std::to_string(version) + " is newer than version "
        + std::to_string(kServerSchemaVersion) + ", the newest this program knows";
}

bool InitServerSchema(CServerConnection& server, int& from, std::string& cause)
{
    from = 0;
    if (!server.Exec("BEGIN")) {
        cause = server.Problem();
        return false;
    }
    if (!Migrate(server, from, cause)) {
        // A time-out or abort closes the connection, and then there is nothing to roll back.
        if (server.IsOpen())
            (void)server.Exec("ROLLBACK"); // the failure is in `cause`
        return false;
    }
    if (!server.Exec("COMMIT")) {
        cause = server.Problem();
        return false;
    }
    return true;
}
