/*
 * Brings an opened SQLite store to the schema version this program writes. PrepareStoreSchema
 * turns foreign keys off, takes the write lock with BEGIN IMMEDIATE and hands over to
 * CreateOrMigrate, which reads user_version. An empty file gets the current schema; an older one
 * runs one migration script per version up to the current one. Both paths then pass a foreign key
 * check and set user_version inside that same transaction. BackUpStore copies the file beforehand
 * through SQLite's backup API, under the name StoreBackupPath gives.
 */
#include "store/store_migrate.h"

#include "store/result_store.h"
#include "store/store_schema.h"
#include "store/store_sql.h"

std::string StoreBackupPath(const std::string& path, int version)
{
    // For example, "line.db" at version 3 gives "line.db.v3.bak".
    return path + ".v" + std::to_string(version) + ".bak";
}

std::string NewerSchemaCause(int64_t version)
{
    return "its schema version " + std::to_string(version) + " is newer than version "
        + std::to_string(kStoreSchemaVersion) + ", the newest this program knows";
}

bool BackUpStore(sqlite3* db, const std::string& backupPath, std::string& cause)
{
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(backupPath.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        cause = "cannot write the backup " + backupPath + ": " + StoreErrorText(copy);
        sqlite3_close(copy);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db, "main");
    if (backup == nullptr) {
        cause = "cannot write the backup " + backupPath + ": " + StoreErrorText(copy);
        sqlite3_close(copy);
        return false;
    }
    // A step of all pages retries while another connection holds the file; the busy time-out of
    // the source connection does not apply here, so wait in the same steps.
    int code = SQLITE_OK;
    // At most 100 tries with 50 ms between them, so about five seconds of waiting before the busy
    // or locked code is reported as the cause.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A page count of -1 copies every remaining page in one step; only SQLITE_DONE means the
        // copy is complete.
        code = sqlite3_backup_step(backup, -1);
        if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
            break;
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(backup); // its result repeats the step's, kept in `code`
    const bool done = code == SQLITE_DONE;
    if (!done)
        cause = "cannot write the backup " + backupPath + ": " + sqlite3_errstr(code);
    sqlite3_close(copy);
    return done;
}

namespace {

bool CreateOrMigrate(sqlite3* db, std::string& cause)
{
    int64_t version = 0;
    if (!StoreQueryInt(db, "PRAGMA user_version", version)) {
        cause = StoreErrorText(db);
        return false;
    }
    if (version > kStoreSchemaVersion) {
        cause = NewerSchemaCause(version);
        return false;
    }
    if (version == kStoreSchemaVersion)
        return true;
    // Version 0 with no tables is a new file that gets the current schema. Version 0 with tables
    // of its own belongs to some other program and is refused.
    if (version == 0) {
        int64_t tables = 0;
        if (!StoreQueryInt(db, "SELECT count(*) FROM sqlite_schema", tables)) {
            cause = StoreErrorText(db);
            return false;
        }
        if (tables != 0) {
            cause = kOtherDatabaseCause;
            return false;
        }
        if (!StoreExec(db, kStoreSchemaCurrent)) {
            cause = StoreErrorText(db);
            return false;
        }
    }
    // From 0 the loop does not run, because the freshly created schema is already current. For
    // example, from version 2 with current version 4, the scripts from 2 and from 3 run in turn.
    for (int64_t from = version; from > 0 && from < kStoreSchemaVersion; ++from) {
        const char* script = StoreMigrationFrom(static_cast<int>(from));
        if (script == nullptr) {
            cause = "no migration from schema version " + std::to_string(from);
            return false;
        }
        if (!StoreExec(db, script)) {
            cause = "migration from schema version " + std::to_string(from) + " failed: " + StoreErrorText(db);
            return false;
        }
    }
    int64_t broken = 0;
    // Foreign keys are off while tables are rebuilt, so their references are checked once here. A
    // failed query and a dangling row give the same cause.
    if (!StoreQueryInt(db, "SELECT count(*) FROM pragma_foreign_key_check", broken) || broken != 0) {
        cause = "the migrated store has rows without their run or row";
        return false;
    }
    // The version is written last and inside the transaction, so any earlier failure rolls back to
    // the old version and the old tables together.
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(kStoreSchemaVersion);
    if (!StoreExec(db, setVersion.c_str())) {
        cause = StoreErrorText(db);
        return false;
    }
    return true;
}

} // namespace

bool PrepareStoreSchema(sqlite3* db, std::string& cause, bool& busy)
{
    // Tables are rebuilt during a migration: foreign keys cannot be switched inside a transaction.
    if (!StoreExec(db, "PRAGMA foreign_keys=OFF") || !StoreExec(db, "BEGIN IMMEDIATE")) {
        cause = StoreErrorText(db);
        busy = StoreBusy(db);
        return false;
    }
    if (!CreateOrMigrate(db, cause)) {
        // Busy is read before the rollback, because the rollback's own result would replace the
        // error that the failure left on the connection.
        busy = StoreBusy(db);
        (void)StoreExec(db, "ROLLBACK"); // the failure is already in `cause`
        return false;
    }
    if (!StoreExec(db, "COMMIT") || !StoreExec(db, "PRAGMA foreign_keys=ON")) {
        cause = StoreErrorText(db);
        busy = StoreBusy(db);
        (void)StoreExec(db, "ROLLBACK"); // nothing left to do when the commit itself failed
        return false;
    }
    return true;
}
