// The store written and read back: runs, rows, readings and gap rows as the capture hands them
// over, a full disk refusing a whole row, two captures writing to one file at once, and the size
// a reading takes on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "store/store_test_support.h"

namespace {

const std::string kNoNumber = "NULL"; // a reading whose text is no number keeps no number

struct ReadingCase {
    const char* Name;
    StoreReading Reading;
    std::string StoredValue; // the number as SQLite gives it back, or NULL
};

const ReadingCase kReadings[] = {
    { "a value", { 1, "+1.00012E+00", 1.00012, "IN", "PASS" }, "1.00012" },
    { "a high value", { 2, "+2.20000E+00", 2.2, "HI", "FAIL" }, "2.2" },
    { "an overflow", { 3, "+OVER", std::nan(""), "HI", "FAIL" }, kNoNumber },
    { "a low value with spaces kept", { 4, " -0.5000E-03 ", -0.0005, "LO", "FAIL" }, "-0.0005" },
    { "an error reading", { 5, "ERR", std::nan(""), "", "ERR" }, kNoNumber },
    { "a channel left out", { 6, "", std::nan(""), "OFF", "OFF" }, kNoNumber },
};

} // namespace

TEST(ResultStore, RowsReadingsAndGapRowsReadBackAsWritten)
{
    CStoreFolder folder;
    const std::string path = folder / "results.sqlite";
    StoreRun run = MakeRun();
    {
        CResultStore store;
        ASSERT_TRUE(store.Open(path)) << store.Problem();
        const std::vector<StoreChannel> channels
            = { { 1, "R1", "ohm", "1.1", "0.9", "1.0" }, { 2, "R2", "mohm", "", "", "" } };
        ASSERT_TRUE(store.BeginRun(run, channels)) << store.Problem();
        StoreRow row = MakeRow(1, 0, "SN-0001");
        row.TotalJudge = "FAIL";
        row.Retest = 2;
        for (const ReadingCase& reading : kReadings)
            row.Readings.push_back(reading.Reading);
        ASSERT_TRUE(store.AppendRow(row)) << store.Problem();
        StoreRow gap;
        gap.Gap = true;
        gap.TimeMs = 1765800009999;
        ASSERT_TRUE(store.AppendRow(gap)) << store.Problem();
        ASSERT_TRUE(store.AppendRow(MakeRow(2, 2))) << store.Problem();
        ASSERT_TRUE(store.EndRun(RunEnd::Failed, "Communication with the instrument failed.")) << store.Problem();
    }
    // Closed, the store has folded its log back: the checkpoint's own thread holds the file no longer.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    CStoreReader reader(path);
    sqlite3* db = reader.Db();
    EXPECT_EQ(QueryRows(db,
                  "SELECT s.name, r.uuid, r.start_ms, r.utc_offset_min, r.program, r.version, r.idn, r.model,"
                  " r.instrument_serial, r.interface, r.port, r.method, r.interval_s, r.count, r.channel,"
                  " r.result_path, r.setup_text, r.operator, r.lot, r.part_no, r.note, r.ended, r.cause,"
                  " r.end_ms > r.start_ms FROM run r JOIN station s ON s.id = r.station_id"),
        std::vector<std::string> { "LINE-2-ST-4|" + run.Uuid
            + "|1765800000123|-300|VX6207App|0.1.0|VX,VX6207A2,123456,1.02|VX6207A2|123456|LAN|192.168.0.10:7000|"
              "INTERVAL|0.5|100|SCAN|results/scan.csv|[MEAS]\r\nRange=3\r\n|Hanna|LOT-7|HARNESS-12|after the "
              "fixture's repair|3|Communication with the instrument failed.|1" });
    EXPECT_EQ(QueryRows(db, "SELECT channel, name, unit, upper, lower, reference FROM run_channel ORDER BY channel"),
        (std::vector<std::string> { "1|R1|ohm|1.1|0.9|1.0", "2|R2|mohm|NULL|NULL|NULL" }));
    EXPECT_EQ(QueryRows(db,
                  "SELECT number, time_ms, serial, retest, j.text, gap FROM row"
                  " LEFT JOIN judgement j ON j.id = row.total_judge ORDER BY row.id"),
        (std::vector<std::string> {
            "1|1765800000373|SN-0001|2|FAIL|0", "0|1765800009999|NULL|0|NULL|1", "2|1765800000623|NULL|0|PASS|0" }));
    for (const ReadingCase& reading : kReadings) {
        SCOPED_TRACE(reading.Name);
        const std::string where
            = " FROM reading WHERE row_id = 1 AND channel = " + std::to_string(reading.Reading.Channel);
        EXPECT_EQ(QueryText(db, "SELECT value_text" + where), reading.Reading.ValueText);
        EXPECT_EQ(QueryText(db, "SELECT value" + where), reading.StoredValue);
        EXPECT_EQ(QueryText(db, "SELECT coalesce((SELECT text FROM judgement WHERE id = comparator), '')" + where),
            reading.Reading.Comparator);
        EXPECT_EQ(QueryText(db, "SELECT coalesce((SELECT text FROM judgement WHERE id = judge), '')" + where),
            reading.Reading.Judge);
    }
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM reading WHERE row_id = 2"), 0) << "a gap row has no readings";
    EXPECT_EQ(QueryRows(db, kCountsAsKept), QueryRows(db, kCountsOfReadings));
    EXPECT_EQ(QueryInt(db, "SELECT sum(n) FROM reading_count"), 8);
    EXPECT_EQ(QueryText(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QueryInt(db, "PRAGMA user_version"), kStoreSchemaVersion);
    EXPECT_EQ(QueryText(db, "PRAGMA integrity_check"), "ok");
}

TEST(ResultStore, EachRunGetsItsOwnRandomUuidUnlessOneIsGiven)
{
    CStoreFolder folder;
    CResultStore store;
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    const std::regex uuidV4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::vector<std::string> uuids;
    for (int i = 0; i < 3; ++i) {
        StoreRun run = MakeRun();
        ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
        EXPECT_TRUE(std::regex_match(run.Uuid, uuidV4)) << run.Uuid;
        uuids.push_back(run.Uuid);
        ASSERT_TRUE(store.EndRun(RunEnd::Completed, {}));
    }
    EXPECT_NE(uuids[0], uuids[1]);
    EXPECT_NE(uuids[1], uuids[2]);
    StoreRun given = MakeRun();
    given.Uuid = "0b7e4b4e-8f0e-4c2a-9d55-3c1f6f2d7a10";
    ASSERT_TRUE(store.BeginRun(given, {})) << store.Problem();
    EXPECT_EQ(given.Uuid, "0b7e4b4e-8f0e-4c2a-9d55-3c1f6f2d7a10");
    EXPECT_EQ(QueryInt(store.Handle(), "SELECT count(*) FROM station"), 1) << "one station, found again";
    StoreRun twice = MakeRun();
    twice.Uuid = given.Uuid;
    EXPECT_FALSE(store.BeginRun(twice, {})) << "a run is stored once";
    EXPECT_NE(store.Problem().find("UNIQUE"), std::string::npos) << store.Problem();
}

TEST(ResultStore, TimesMeasuredCountsTheSerialsMeasurementsInTheLot)
{
    CStoreFolder folder;
    CResultStore store;
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    const struct {
        const char* Lot;
        std::vector<std::string> Serials;
    } kRuns[] = {
        { "LOT-A", { "SN-1", "SN-2", "SN-1" } },
        { "LOT-A", { "SN-1" } },
        { "LOT-B", { "SN-1", "SN-3" } },
        { "", { "SN-4" } },
    };
    for (const auto& runCase : kRuns) {
        StoreRun run = MakeRun(runCase.Lot);
        ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
        int number = 0;
        for (const std::string& serial : runCase.Serials)
            ASSERT_TRUE(store.AppendRow(MakeRow(++number, 2, serial))) << store.Problem();
        StoreRow gap;
        gap.Gap = true;
        gap.Serial = "SN-1"; // a lost link is no measurement of the part
        ASSERT_TRUE(store.AppendRow(gap)) << store.Problem();
        ASSERT_TRUE(store.EndRun(RunEnd::Stopped, {}));
    }
    const struct {
        const char* Lot;
        const char* Serial;
        int Times;
    } kQuestions[] = {
        { "LOT-A", "SN-1", 3 },
        { "LOT-A", "SN-2", 1 },
        { "LOT-A", "SN-3", 0 },
        { "LOT-B", "SN-1", 1 },
        { "", "SN-4", 1 },
        { "", "SN-1", 0 },
        { "LOT-A", "", 0 },
    };
    for (const auto& question : kQuestions) {
        SCOPED_TRACE(std::string(question.Lot) + " " + question.Serial);
        EXPECT_EQ(store.TimesMeasured(question.Lot, question.Serial), question.Times);
    }
}

TEST(ResultStore, RowsNeedAnOpenStoreAndAStartedRun)
{
    CStoreFolder folder;
    CResultStore store;
    EXPECT_FALSE(store.AppendRow(MakeRow(1, 1)));
    EXPECT_NE(store.Problem().find("not open"), std::string::npos) << store.Problem();
    StoreRun run = MakeRun();
    EXPECT_FALSE(store.BeginRun(run, {}));
    EXPECT_EQ(store.TimesMeasured("LOT", "SN"), -1);
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    EXPECT_FALSE(store.AppendRow(MakeRow(1, 1)));
    EXPECT_NE(store.Problem().find("no run"), std::string::npos) << store.Problem();
    EXPECT_FALSE(store.EndRun(RunEnd::Completed, {}));
    EXPECT_EQ(QueryInt(store.Handle(), "SELECT count(*) FROM row"), 0);
}

// A full disk refuses the whole row and keeps every row before it; once there is room again the
// next row is written, even one whose judgement text first came with the refused row.
TEST(ResultStore, AFullDiskRefusesAWholeRowAndKeepsTheOthers)
{
    CStoreFolder folder;
    CResultStore store;
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    StoreRun run = MakeRun();
    ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
    const int64_t pages = QueryInt(store.Handle(), "PRAGMA page_count");
    ASSERT_EQ(
        QueryText(store.Handle(), "PRAGMA max_page_count=" + std::to_string(pages + 3)), std::to_string(pages + 3));
    int written = 0;
    std::string problem;
    for (int number = 1; number <= 10000 && problem.empty(); ++number) {
        StoreRow row = MakeRow(number, 6);
        row.Readings[0].Judge = "ERR" + std::to_string(number); // a judgement text new with each row
        if (store.AppendRow(row))
            ++written;
        else
            problem = store.Problem();
    }
    ASSERT_FALSE(problem.empty()) << "the disk never filled";
    EXPECT_NE(problem.find("full"), std::string::npos) << problem;
    EXPECT_NE(problem.find(store.Path()), std::string::npos) << problem;
    sqlite3* db = store.Handle();
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM row"), written);
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM reading"), written * 6) << "no half row";
    ASSERT_EQ(QueryText(db, "PRAGMA max_page_count=1000000"), "1000000");
    StoreRow again = MakeRow(written + 1, 6);
    again.Readings[0].Judge = "ERR" + std::to_string(written + 1);
    EXPECT_TRUE(store.AppendRow(again)) << store.Problem();
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM reading"), (written + 1) * 6);
    EXPECT_EQ(QueryRows(db, kCountsAsKept), QueryRows(db, kCountsOfReadings)) << "the refused row is not counted";
    EXPECT_EQ(QueryText(db, "PRAGMA foreign_key_check"), "NULL");
}

// Two captures (the window and the CLI) on one new file: both create-or-open it, both write
// every row; the second waits for the first's transaction instead of failing.
TEST(ResultStore, TwoWritersOnOneFileBothCompleteAllRows)
{
    CStoreFolder folder;
    const std::string path = folder / "results.sqlite";
    constexpr int kRows = 400;
    std::string problems[2];
    bool done[2] = { false, false };
    auto capture = [&](int which) {
        CResultStore store;
        if (!store.Open(path)) {
            problems[which] = store.Problem();
            return;
        }
        StoreRun run = MakeRun(which == 0 ? "LOT-W" : "LOT-C");
        if (!store.BeginRun(run, { { 1, "R1", "ohm", "", "", "" } })) {
            problems[which] = store.Problem();
            return;
        }
        for (int number = 1; number <= kRows; ++number) {
            if (!store.AppendRow(MakeRow(number, 6, "SN-" + std::to_string(number)))) {
                problems[which] = store.Problem();
                return;
            }
        }
        done[which] = store.EndRun(RunEnd::Completed, {});
        if (!done[which])
            problems[which] = store.Problem();
    };
    std::thread window(capture, 0);
    std::thread cli(capture, 1);
    window.join();
    cli.join();
    EXPECT_TRUE(done[0]) << problems[0];
    EXPECT_TRUE(done[1]) << problems[1];
    CStoreReader reader(path);
    EXPECT_EQ(QueryRows(reader.Db(),
                  "SELECT run.lot, count(*), sum(row.number) FROM row JOIN run ON run.id = row.run_id"
                  " GROUP BY run.lot ORDER BY run.lot"),
        (std::vector<std::string> { "LOT-C|400|80200", "LOT-W|400|80200" }));
    EXPECT_EQ(QueryInt(reader.Db(), "SELECT count(*) FROM reading"), 2 * kRows * 6);
    EXPECT_EQ(QueryRows(reader.Db(), kCountsAsKept), QueryRows(reader.Db(), kCountsOfReadings));
}

// A reading costs at most 64 bytes of the file, indexes included: 10,000 MUX scans of 6 channels.
TEST(ResultStore, AReadingTakesAtMost64BytesOnDisk)
{
    CStoreFolder folder;
    const std::string path = folder / "results.sqlite";
    constexpr int kRows = 10000;
    constexpr int kChannels = 6;
    {
        CResultStore store;
        ASSERT_TRUE(store.Open(path)) << store.Problem();
        StoreRun run = MakeRun();
        ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
        std::vector<StoreRow> rows;
        for (int number = 1; number <= kRows; ++number)
            rows.push_back(MakeRow(number, kChannels, "SN-" + std::to_string(100000 + number)));
        ASSERT_TRUE(store.AppendRows(rows)) << store.Problem();
        ASSERT_TRUE(store.EndRun(RunEnd::Completed, {}));
    }
    CStoreReader reader(path);
    const int64_t bytes = QueryInt(reader.Db(), "PRAGMA page_count") * QueryInt(reader.Db(), "PRAGMA page_size");
    const double perReading = static_cast<double>(bytes) / (kRows * kChannels);
    std::printf("bytes per reading: %.1f\n", perReading);
    EXPECT_LE(perReading, 64.0);
}
