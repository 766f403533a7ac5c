#pragma once

// Bringing an opened store to the schema this program writes.
#include <sqlite3.h>
#include <string>

// The backup a migration leaves beside the store before it changes it: NAME.vN.bak.
std::string StoreBackupPath(const std::string& path, int version);

// Copies the whole store to `backupPath` with SQLite's backup API (a consistent copy even while
// another connection writes). False with the cause.
[[nodiscard]] bool BackUpStore(sqlite3* db, const std::string& backupPath, std::string& cause);

// Creates the schema in an empty file or migrates an older one, in one transaction that also sets
// user_version; refuses a newer version and a file that holds other tables. Another program that
// opens the same file at once waits for the transaction and then finds the work done. The caller
// makes the backup first. `busy` tells a failure of a lock that may be tried again.
[[nodiscard]] bool PrepareStoreSchema(sqlite3* db, std::string& cause, bool& busy);

// The cause given for a store of a version newer than this program knows.
std::string NewerSchemaCause(int64_t version);

// The cause given for an SQLite file that holds tables of something else.
inline constexpr const char* kOtherDatabaseCause = "it is a database of another kind (no results store in it)";
