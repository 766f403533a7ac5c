// The temperature a row was recorded with: kept as the recorder was handed it and given back, and a
// store of version 2 (which kept none) backed up, then migrated with every row it held.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/store_migrate.h"
#include "store/store_queries.h"
#include "store/store_schema.h"
#include "store/store_test_support.h"

namespace {

const std::string kFixture = std::string(VX_STORE_FIXTURES) + "/store_v1.sqlite";

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A store of version 2 as that program left it: the version-1 fixture taken to version 2 by its
// own migration, and a run of version-2 rows (a serial, a judgement id) written by plain SQL.
void WriteVersion2Store(const std::string& path)
{
    std::filesystem::copy_file(kFixture, path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string script = std::string("BEGIN;") + StoreMigrationFrom(1)
        + "INSERT INTO run(id, uuid, station_id, start_ms, lot) VALUES(90, 'v2-run', 1, 1765800000000, 'L2');"
          "INSERT INTO row(id, run_id, number, time_ms, serial, total_judge) VALUES"
          " (900, 90, 1, 1765800001000, 'SN-1', 1), (901, 90, 2, 1765800002000, NULL, 2);"
          "INSERT INTO reading(row_id, channel, value_text, value, comparator, judge) VALUES"
          " (900, 1, '+1.0E+00', 1.0, 5, 1), (901, 1, '+2.0E+00', 2.0, 6, 2);"
          "INSERT INTO reading_count VALUES(90, 1, 1, 5, 1), (90, 1, 2, 6, 1);"
          "PRAGMA user_version=2; COMMIT;";
    char* error = nullptr;
    const int code = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    const std::string cause = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(code, SQLITE_OK) << cause;
}

const char* const kRowsOfVersion2 = "SELECT id, run_id, number, time_ms, serial, retest, total_judge, gap FROM row"
                                    " ORDER BY id";
const char* const kReadings = "SELECT * FROM reading ORDER BY row_id, channel";

std::vector<StoreRow> RowsOf(CResultStore& store, int64_t runId)
{
    CStoreQueries queries(store.Handle());
    std::vector<StoreRow> rows;
    EXPECT_TRUE(queries.ForEachRow(runId, [&rows](const StoreRow& row) {
        rows.push_back(row);
        return true;
    })) << queries.Problem();
    return rows;
}

TEST(StoreTemperature, AVersion2StoreIsBackedUpThenMigratedWithItsRows)
{
    CStoreFolder folder;
    const std::string path = folder / "results.sqlite";
    WriteVersion2Store(path);
    std::vector<std::string> rowsBefore, readingsBefore, countsBefore;
    {
        CStoreReader v2(path);
        ASSERT_EQ(QueryInt(v2.Db(), "PRAGMA user_version"), 2);
        rowsBefore = QueryRows(v2.Db(), kRowsOfVersion2);
        readingsBefore = QueryRows(v2.Db(), kReadings);
        countsBefore = QueryRows(v2.Db(), "SELECT sum(n) FROM reading_count");
    }
    const std::string original = ReadBytes(path);
    ASSERT_EQ(rowsBefore.size(), 6U) << "the fixture's rows and the version-2 run's";

    CResultStore store;
    ASSERT_TRUE(store.Open(path)) << store.Problem();
    sqlite3* db = store.Handle();
    EXPECT_EQ(QueryInt(db, "PRAGMA user_version"), kStoreSchemaVersion);
    EXPECT_EQ(QueryRows(db, kRowsOfVersion2), rowsBefore);
    EXPECT_EQ(QueryRows(db, kReadings), readingsBefore);
    // Counted anew by the day of their rows: as many, each on its day.
    EXPECT_EQ(QueryRows(db, "SELECT sum(n) FROM reading_count"), countsBefore);
    EXPECT_EQ(QueryRows(db, kCountsAsKept), QueryRows(db, kCountsOfReadings));
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM row WHERE temperature IS NOT NULL"), 0);
    EXPECT_EQ(QueryText(db, "PRAGMA integrity_check"), "ok");

    // The backup is the version-2 file as it was, readable as such.
    const std::string backup = StoreBackupPath(path, 2);
    ASSERT_TRUE(std::filesystem::exists(backup));
    {
        CStoreReader old(backup);
        EXPECT_EQ(QueryInt(old.Db(), "PRAGMA user_version"), 2);
        EXPECT_EQ(QueryRows(old.Db(), kRowsOfVersion2), rowsBefore);
        EXPECT_EQ(QueryRows(old.Db(), kReadings), readingsBefore);
        EXPECT_EQ(QueryText(old.Db(), "SELECT count(*) FROM pragma_table_info('row') WHERE name = 'temperature'"), "0");
    }
    EXPECT_FALSE(ReadBytes(backup).empty());
    EXPECT_NE(ReadBytes(path), original) << "the store itself was migrated";

    // Column for column a new store's tables, and it takes rows with their temperature.
    CStoreFolder fresh;
    CResultStore made;
    ASSERT_TRUE(made.Open(fresh / "results.sqlite")) << made.Problem();
    const char* kShape = "SELECT m.type, m.name, p.cid, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk"
                         " FROM sqlite_schema m LEFT JOIN pragma_table_info(m.name) p ORDER BY m.name, p.cid";
    EXPECT_EQ(QueryRows(db, kShape), QueryRows(made.Handle(), kShape));
    StoreRun run = MakeRun();
    ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
    StoreRow row = MakeRow(1, 2, "SN-9");
    row.Temperature = "23.5";
    ASSERT_TRUE(store.AppendRow(row)) << store.Problem();
    const std::vector<StoreRow> back = RowsOf(store, store.RunId());
    ASSERT_EQ(back.size(), 1U);
    EXPECT_EQ(back[0].Temperature, "23.5");
    const std::vector<StoreRow> old = RowsOf(store, 90);
    ASSERT_EQ(old.size(), 2U);
    EXPECT_EQ(old[0].Serial, "SN-1");
    EXPECT_EQ(old[1].TotalJudge, "FAIL");
    EXPECT_EQ(old[1].Temperature, "") << "a row stored before the migration has none";
}

TEST(StoreTemperature, ARowsTemperatureComesBackAsItWasGiven)
{
    CStoreFolder folder;
    CResultStore store;
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    StoreRun run = MakeRun();
    ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
    // The instrument's reply as the recorder was handed it: a sign, no fraction, blanks kept.
    const std::vector<std::string> temperatures { "23.0", "", "-5.25", "+100", " 21.4" };
    std::vector<StoreRow> rows;
    for (size_t i = 0; i < temperatures.size(); ++i) {
        rows.push_back(MakeRow(static_cast<int>(i) + 1, 2));
        rows.back().Temperature = temperatures[i];
    }
    StoreRow gap;
    gap.Gap = true;
    gap.TimeMs = rows.back().TimeMs + 1;
    rows.push_back(gap);
    ASSERT_TRUE(store.AppendRows(rows)) << store.Problem();
    ASSERT_TRUE(store.AppendRow(rows.front())) << store.Problem();
    std::vector<std::string> back;
    for (const StoreRow& row : RowsOf(store, store.RunId()))
        back.push_back(row.Temperature);
    EXPECT_EQ(back, (std::vector<std::string> { "23.0", "", "-5.25", "+100", " 21.4", "", "23.0" }));
    EXPECT_EQ(QueryInt(store.Handle(), "SELECT count(*) FROM row WHERE temperature IS NULL"), 2)
        << "no temperature costs no text";
}

} // namespace
