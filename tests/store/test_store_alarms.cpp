// The alarms kept with each run: the version 5 migration, and the alarms written and read back.
#include <filesystem>
#include <gtest/gtest.h>
#include <tuple>

#include "store/store_migrate.h"
#include "store/store_queries.h"
#include "store/store_schema.h"
#include "store_test_support.h"

namespace {

// The fixture is copied into a fresh folder before each use, so the stored file itself is never
// opened or migrated.
const std::string kV1Fixture = std::string(VX_STORE_FIXTURES) + "/store_v1.sqlite";

} // namespace

TEST(StoreAlarms, AVersion4StoreIsBackedUpThenGainsTheAlarmsTableWithItsRunsKept)
{
    CStoreFolder folder;
    const std::string path = folder / "results.sqlite";
    // Without options, copy_file throws if the target already exists, so the path must be new in
    // this folder.
    std::filesystem::copy_file(kV1Fixture, path);
    {
        // The version-1 fixture taken to version 4 by the migrations that version's program had.
        CStoreReader v1(path);
        // All three migrations and the version stamp run in one transaction, so the file ends
        // either fully at version 4 or unchanged; the step to version 5 is left to
        // CResultStore::Open.
        const std::string script = std::string("BEGIN;") + StoreMigrationFrom(1) + StoreMigrationFrom(2)
            + StoreMigrationFrom(3) + "PRAGMA user_version=4; COMMIT;";
        ASSERT_EQ(sqlite3_exec(v1.Db(), script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(v1.Db());
    }
    // The rows and runs are kept as text before the migration so they can be compared field for
    // field afterwards.
    std::vector<std::string> rowsBefore, runsBefore;
    {
        CStoreReader v4(path);
        rowsBefore = QueryRows(v4.Db(), "SELECT * FROM row ORDER BY id");
        runsBefore = QueryRows(v4.Db(), "SELECT * FROM run ORDER BY id");
        ASSERT_FALSE(rowsBefore.empty());
        // QueryText gives back the error message as its result, which is how the missing table is
        // shown at version 4.
        ASSERT_EQ(QueryText(v4.Db(), "SELECT count(*) FROM alarm"), "ERROR: no such table: alarm");
    }
    CResultStore store;
    // Opening the version-4 file is what migrates it: the checks below expect version 5, the old
    // rows and runs unchanged, an empty alarm table, and a copy at StoreBackupPath(path, 4).
    ASSERT_TRUE(store.Open(path)) << store.Problem();
    sqlite3* db = store.Handle();
    EXPECT_EQ(QueryInt(db, "PRAGMA user_version"), 5);
    EXPECT_EQ(QueryRows(db, "SELECT * FROM row ORDER BY id"), rowsBefore);
    EXPECT_EQ(QueryRows(db, "SELECT * FROM run ORDER BY id"), runsBefore);
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM alarm"), 0);
    {
        // The backup is a readable store still at version 4 with the same rows.
        CStoreReader backup(StoreBackupPath(path, 4));
        EXPECT_EQ(QueryInt(backup.Db(), "PRAGMA user_version"), 4);
        EXPECT_EQ(QueryRows(backup.Db(), "SELECT * FROM row ORDER BY id"), rowsBefore);
    }

    // The migrated file takes a run's alarms as a new one does, and gives them back in order.
    StoreRun run = MakeRun();
    ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
    ASSERT_TRUE(store.AppendRow(MakeRow(1, 3))) << store.Problem();
    // Both alarms share one row number and one time, so reading them back in this order shows the
    // insertion order is kept.
    const std::vector<StoreAlarm> alarms = {
        { 1, 1765800000373, 17, "CH17", "consecutive-fail", "CH17 4 consecutive FAIL" },
        { 1, 1765800000373, 0, "FRONT", "run-rule", "FRONT run rule 1 broken" },
    };
    for (const StoreAlarm& alarm : alarms)
        ASSERT_TRUE(store.AppendAlarm(alarm)) << store.Problem();
    // The first alarm's text is also used as the run's end cause, and end.Cause checks it below.
    ASSERT_TRUE(store.EndRun(RunEnd::Stopped, alarms[0].Text)) << store.Problem();
    // Once EndRun has closed the run, AppendAlarm returns false instead of attaching the alarm to
    // the finished run.
    EXPECT_FALSE(store.AppendAlarm(alarms[0])) << "no run is open";
    CStoreQueries queries(db);
    int64_t id = 0;
    StoreRun found;
    StoredEnd end;
    std::vector<StoreChannel> channels;
    ASSERT_EQ(queries.FindRun(run.Uuid, id, found, end, channels), RunLookup::Found);
    EXPECT_EQ(end.How, RunEnd::Stopped);
    EXPECT_EQ(end.Cause, "CH17 4 consecutive FAIL");
    std::vector<StoreAlarm> read;
    ASSERT_TRUE(queries.Alarms(id, read)) << queries.Problem();
    const auto fields
        = [](const StoreAlarm& a) { return std::tie(a.RowNumber, a.TimeMs, a.Channel, a.Name, a.Kind, a.Text); };
    ASSERT_EQ(read.size(), alarms.size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_TRUE(fields(read[i]) == fields(alarms[i])) << read[i].Text;
    // The check returns no row when every alarm's run exists, and QueryText reports that empty
    // result as "NULL".
    EXPECT_EQ(QueryText(db, "PRAGMA foreign_key_check"), "NULL");
}
