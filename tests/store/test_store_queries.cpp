// The store's questions and the import's reading of result files, on stores written with
// CResultStore in a temporary folder.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/store_import.h"
#include "store/store_queries.h"
#include "temp_folder.h"

namespace {

// On the MUX, a PASS or FAIL channel judgement decides and ERR gives Other, while dashes or an
// empty judgement fall back to the comparator; on the front terminals the judgement is ignored, so
// PASS with HI still fails.
TEST(StoreQueries, AReadingIsJudgedAsTheRunStatisticsJudgeIt)
{
    struct Case {
        bool Mux;
        const char* Judge;
        const char* Comparator;
        StoreVerdict Verdict;
    } const cases[] = {
        { true, "PASS", "HI", StoreVerdict::Pass }, // the channel judgement decides on the MUX
        { true, "FAIL", "IN", StoreVerdict::Fail },
        { true, "ERR", "IN", StoreVerdict::Other },
        { true, "---", "IN", StoreVerdict::Pass }, // dashes: no channel judgement, the comparator's
        { true, "", "LO", StoreVerdict::Fail },
        { false, "PASS", "HI", StoreVerdict::Fail }, // the front terminals: the comparator alone
        { false, "", "IN", StoreVerdict::Pass },
        { false, "", "Hi", StoreVerdict::Fail },
        { false, "", "Lo", StoreVerdict::Fail },
        { false, "", "OFF", StoreVerdict::Other },
        { false, "", "", StoreVerdict::Other },
    };
    // The bool Mux is streamed as 0 or 1 in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(VerdictOf(c.Mux, c.Judge, c.Comparator), c.Verdict) << c.Mux << " " << c.Judge << " " << c.Comparator;
}

// The front terminals always map to channel 0; on the MUX a name in the snapshot gives its stored
// number, "CHnn" gives nn, and any other name gives its 1-based position.
TEST(StoreImport, EachPositionOfAHeaderIsItsChannel)
{
    // Each snapshot entry is a channel number and a name, with its other four texts empty.
    const std::vector<StoreChannel> snapshot { { 7, "HARNESS", "", "", "", "" }, { 9, "CH02", "", "", "", "" } };
    struct Case {
        bool Mux;
        std::vector<std::string> Names;
        std::vector<StoreChannel> Known;
        std::vector<int32_t> Channels;
    } const cases[] = {
        { false, { "x" }, {}, { 0 } }, // the front terminals
        { true, { "CH01", "CH05", "CH42" }, {}, { 1, 5, 42 } }, // the number in the default names
        { true, { "HARNESS", "CH02" }, snapshot, { 7, 9 } }, // the snapshot's names come first
        { true, { "LEFT", "RIGHT" }, {}, { 1, 2 } }, // else the position
        { true, { "CH99", "CH100" }, {}, { 1, 2 } }, // no channel of the MUX
    };
    for (const Case& c : cases) {
        ResultLayout layout;
        layout.MuxOn = c.Mux;
        // ChannelsOfLayout reads only as many names as Steps says, so Steps must match the names
        // filled in.
        layout.Steps = static_cast<int>(c.Names.size());
        for (size_t i = 0; i < c.Names.size(); ++i)
            layout.Names[i] = c.Names[i];
        EXPECT_EQ(ChannelsOfLayout(layout, c.Known), c.Channels) << c.Names.front();
    }
}

// The offset is in minutes east of UTC, the opposite sign to POSIX TZ; with "UTC+03:30", local
// 1796099400.5 plus 12600 s gives 1796112000500 ms and an offset of -210.
TEST(StoreImport, LocalClockTimesBecomeUtcWithTheirOffset)
{
#ifdef _WIN32
    GTEST_SKIP() << "the zones are given in the POSIX form";
#else
    // At the summer-time change, local 1774749540 at offset 60 and local 1774753200 at offset 120
    // are only 60 seconds apart in UTC (1774745940 and 1774746000), even though their local times
    // differ by an hour.
    struct Case {
        const char* Zone;
        double Local; // seconds on the local clock
        int64_t UtcMs;
        int32_t Offset;
    } const cases[] = {
        { "UTC0", 1796112000.250, 1796112000250, 0 },
        { "UTC-01:00", 1796115600.0, 1796112000000, 60 }, // POSIX: west positive
        { "UTC+03:30", 1796099400.5, 1796112000500, -210 },
        // Summer time begins at 02:00 local: a minute before and the first second after it.
        { "CET-1CEST,M3.5.0,M10.5.0/3", 1774749540.0, 1774745940000, 60 },
        { "CET-1CEST,M3.5.0,M10.5.0/3", 1774753200.0, 1774746000000, 120 },
    };
    // setenv changes TZ for the whole process, so the old value is kept here and put back after
    // the cases.
    const std::string before = std::getenv("TZ") == nullptr ? std::string() : std::getenv("TZ");
    // The cache is given the CET times in increasing order, so it must notice the offset changing
    // between them.
    LocalClockCache cache; // an import's rows in order: the cache follows the offset's change
    for (const Case& c : cases) {
        setenv("TZ", c.Zone, 1);
        tzset();
        int32_t offset = 0;
        EXPECT_EQ(UtcMsOfLocal(c.Local, &offset), c.UtcMs) << c.Zone;
        EXPECT_EQ(offset, c.Offset) << c.Zone;
        // Only the CET cases, whose names start with 'C', use the cache, so it only ever sees one
        // zone.
        if (c.Zone[0] == 'C') {
            EXPECT_EQ(UtcMsOfLocal(c.Local, nullptr, &cache), c.UtcMs) << c.Local;
        }
    }
    // tzset runs after the restore so later local-time conversions read the restored zone.
    if (before.empty())
        unsetenv("TZ");
    else
        setenv("TZ", before.c_str(), 1);
    tzset();
#endif
}

TEST(StoreImport, ARowReadKeepsTheTextsOfTheColumnsItHas)
{
    ResultRun run;
    run.Layout.MuxOn = true;
    run.Layout.MuxScan = true;
    run.Layout.Steps = 2;
    // -1 marks a column the file lacks; here there are no comparator columns, and the judgements
    // are in columns 5 and 8.
    run.Layout.Comp.fill(-1);
    run.Layout.Judge.fill(-1);
    run.Layout.Judge[0] = 5;
    run.Layout.Judge[1] = 8;
    ResultRow row;
    row.Steps.Values[0] = "1.2345E+00";
    row.Steps.Values[1] = "OverRange";
    row.Steps.Judges[0] = "PASS";
    row.Steps.Judges[1] = "FAIL";
    row.Total = "FAIL";
    StoreRow stored;
    // {3, 4} are the channels of the two steps, and 12 is the row number.
    ToStoreRow(run, row, { 3, 4 }, 12, stored);
    ASSERT_EQ(stored.Readings.size(), 2U);
    EXPECT_EQ(stored.Number, 12);
    EXPECT_EQ(stored.TotalJudge, "FAIL");
    EXPECT_EQ(stored.Readings[0].Channel, 3);
    EXPECT_DOUBLE_EQ(stored.Readings[0].Value, 1.2345);
    EXPECT_EQ(stored.Readings[0].Comparator, ""); // no comparator column: nothing invented
    EXPECT_EQ(stored.Readings[1].ValueText, "OverRange");
    EXPECT_TRUE(std::isnan(stored.Readings[1].Value));
    EXPECT_EQ(stored.Readings[1].Judge, "FAIL");
    // The same row marked as a gap now yields number 0 and no readings, even though its steps are
    // still filled.
    row.Gap = true;
    ToStoreRow(run, row, { 3, 4 }, 13, stored);
    EXPECT_TRUE(stored.Gap);
    EXPECT_EQ(stored.Number, 0);
    // The readings from the first call are gone, so ToStoreRow replaces the output row's readings
    // instead of appending to them.
    EXPECT_TRUE(stored.Readings.empty());
}

// A store of three runs whose UUIDs share their first characters two by two.
class StoreOfRuns : public ::testing::Test {
protected:
    // start is advanced before use, so the runs begin 60000, 120000 and 180000 ms after the base,
    // each with rows 1 s, 2 s and 3 s later; row 2 of each run fails with HI on channel 2.
    void SetUp() override
    {
        m_folder = MakeTempFolder("vx-store-queries");
        ASSERT_TRUE(m_store.Open(m_folder + "/results.sqlite")) << m_store.Problem();
        const char* const uuids[] = { "aaaa1111-0000-4000-8000-000000000001", "aaaa2222-0000-4000-8000-000000000002",
            "bbbb1111-0000-4000-8000-000000000003" };
        int64_t start = 1796112000000;
        for (const char* uuid : uuids) {
            StoreRun run;
            run.Uuid = uuid;
            run.StartMs = start += 60000;
            run.Channel = "SCAN";
            ASSERT_TRUE(m_store.BeginRun(run, { { 1, "LEFT", "", "", "", "" }, { 2, "RIGHT", "", "", "", "" } }))
                << m_store.Problem();
            for (int number = 1; number <= 3; ++number) {
                StoreRow row;
                row.Number = number;
                row.TimeMs = start + number * 1000;
                row.Serial = "P" + std::to_string(number);
                row.TotalJudge = number == 2 ? "FAIL" : "PASS";
                row.Readings = { { 1, "1.0E+00", 1.0, "IN", "PASS" },
                    { 2, number == 2 ? "2.0E+00" : "1.0E+00", 1.0, number == 2 ? "HI" : "IN",
                        number == 2 ? "FAIL" : "PASS" } };
                ASSERT_TRUE(m_store.AppendRow(row)) << m_store.Problem();
            }
            ASSERT_TRUE(m_store.EndRun(RunEnd::Completed, "")) << m_store.Problem();
        }
    }
    // The store is closed before its folder is removed, and the error_code overload keeps a failed
    // removal from throwing.
    void TearDown() override
    {
        m_store.Close();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    std::string m_folder;
    CResultStore m_store;
};

// Prefixes are matched regardless of case; "aaaa" and the empty prefix match more than one run and
// are Ambiguous, and "a%" is Unknown because % is taken literally.
TEST_F(StoreOfRuns, ARunIsFoundByAUniqueStartOfItsUuid)
{
    CStoreQueries queries(m_store.Handle());
    struct Case {
        const char* Prefix;
        RunLookup Lookup;
        const char* Uuid;
    } const cases[] = {
        { "aaaa1", RunLookup::Found, "aaaa1111-0000-4000-8000-000000000001" },
        { "AAAA2", RunLookup::Found, "aaaa2222-0000-4000-8000-000000000002" }, // any case
        { "bbbb1111-0000-4000-8000-000000000003", RunLookup::Found, "bbbb1111-0000-4000-8000-000000000003" },
        { "aaaa", RunLookup::Ambiguous, "" }, { "", RunLookup::Ambiguous, "" }, { "cccc", RunLookup::Unknown, "" },
        { "a%", RunLookup::Unknown, "" }, // no pattern characters
    };
    for (const Case& c : cases) {
        int64_t id = 0;
        StoreRun run;
        StoredEnd end;
        std::vector<StoreChannel> channels;
        EXPECT_EQ(queries.FindRun(c.Prefix, id, run, end, channels), c.Lookup) << c.Prefix;
        if (c.Lookup != RunLookup::Found)
            continue;
        EXPECT_EQ(run.Uuid, c.Uuid);
        EXPECT_EQ(end.How, RunEnd::Completed);
        ASSERT_EQ(channels.size(), 2U);
        // ChannelName looks up a number in the channel snapshot given to BeginRun.
        EXPECT_EQ(ChannelName(channels, 2), "RIGHT");
    }
}

TEST_F(StoreOfRuns, RowsComeBackInOrderWithTheirTextsAndStepsInPlace)
{
    CStoreQueries queries(m_store.Handle());
    int64_t id = 0;
    StoreRun run;
    StoredEnd end;
    std::vector<StoreChannel> channels;
    // "bbbb" matches only the third run.
    ASSERT_EQ(queries.FindRun("bbbb", id, run, end, channels), RunLookup::Found);
    std::vector<StoreRow> rows;
    ASSERT_TRUE(queries.ForEachRow(id, [&rows](const StoreRow& row) {
        rows.push_back(row);
        return true;
    })) << queries.Problem();
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[1].Number, 2);
    EXPECT_EQ(rows[1].Serial, "P2");
    EXPECT_EQ(rows[1].TotalJudge, "FAIL");
    ASSERT_EQ(rows[1].Readings.size(), 2U);
    EXPECT_EQ(rows[1].Readings[1].ValueText, "2.0E+00");
    EXPECT_EQ(rows[1].Readings[1].Comparator, "HI");
    StepArrays steps;
    // ToStepArrays returns the number of steps it filled and takes the names from the channel
    // snapshot.
    EXPECT_EQ(ToStepArrays(rows[1], channels, steps), 2);
    EXPECT_EQ(steps.Names[0], "LEFT");
    EXPECT_EQ(steps.Judges[1], "FAIL");
    int seen = 0;
    // The callback returns false on the second row (++seen < 2 fails at 2), so iteration stops
    // there.
    ASSERT_TRUE(queries.ForEachRow(id, [&seen](const StoreRow&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2); // the reader stopped when asked
}

// Channel 1 passes in all 9 rows (3 runs × 3 rows); channel 2 fails in row 2 of each run, giving 6
// passed and 3 failed.
TEST_F(StoreOfRuns, YieldCountsEveryJudgedReadingOnce)
{
    CStoreQueries queries(m_store.Handle());
    std::vector<YieldLine> lines;
    ASSERT_TRUE(queries.Yield(YieldGroup::Channel, {}, lines)) << queries.Problem();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].Group, "1");
    EXPECT_EQ(lines[0].Passed, 9);
    EXPECT_EQ(lines[0].Failed, 0);
    EXPECT_EQ(lines[1].Passed, 6);
    EXPECT_EQ(lines[1].Failed, 3);
    StoreFilter since;
    // base + 150000 falls after all of the second run's times and before the third run starts at
    // base + 180000, so channel 2 counts 2 passed and 1 failed.
    since.SinceMs = 1796112000000 + 150000; // the last run alone
    ASSERT_TRUE(queries.Yield(YieldGroup::Channel, since, lines)) << queries.Problem();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].Passed, 2);
    EXPECT_EQ(lines[1].Failed, 1);
    std::vector<SerialHit> hits;
    // Serial P2 appears once in each run, so there are three hits, newest first.
    ASSERT_TRUE(queries.FindSerial("P2", hits)) << queries.Problem();
    ASSERT_EQ(hits.size(), 3U);
    EXPECT_EQ(hits[0].Uuid, "bbbb1111-0000-4000-8000-000000000003"); // newest first
    EXPECT_GT(hits[0].Row.TimeMs, hits[1].Row.TimeMs);
    std::vector<std::string> integrity;
    ASSERT_TRUE(queries.Integrity(integrity));
    EXPECT_EQ(integrity, std::vector<std::string> { "ok" });
}

} // namespace
