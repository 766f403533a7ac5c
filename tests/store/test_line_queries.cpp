// The db listings' questions as a line asks them: per station, and the parts of the server's
// answers that need no server (a UUID's prefix, the order of the groups).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/line_queries.h"
#include "store_test_support.h"

namespace {

TEST(LineQueries, AUuidPrefixNamesTheRangeOfTheRunsThatBeginWithIt)
{
    struct Case {
        const char* Prefix;
        bool Possible;
        const char* Low;
        const char* High;
    } const cases[] = {
        { "", true, "00000000-0000-0000-0000-000000000000", "ffffffff-ffff-ffff-ffff-ffffffffffff" },
        { "aB12", true, "ab120000-0000-0000-0000-000000000000", "ab12ffff-ffff-ffff-ffff-ffffffffffff" },
        { "ab12cd34-", true, "ab12cd34-0000-0000-0000-000000000000", "ab12cd34-ffff-ffff-ffff-ffffffffffff" },
        { "ab12cd34-5", true, "ab12cd34-5000-0000-0000-000000000000", "ab12cd34-5fff-ffff-ffff-ffffffffffff" },
        { "ab12cd34-5678-4abc-8def-0123456789AB", true, "ab12cd34-5678-4abc-8def-0123456789ab",
            "ab12cd34-5678-4abc-8def-0123456789ab" },
        { "ab12cd345", false, "", "" }, // a digit where the hyphen goes
        { "-", false, "", "" }, { "a%", false, "", "" }, // no pattern characters, no quotes
        { "a'", false, "", "" }, { "ab12cd34-5678-4abc-8def-0123456789ab0", false, "", "" }, // longer than a UUID
    };
    for (const Case& c : cases) {
        std::string low;
        std::string high;
        ASSERT_EQ(UuidPrefixRange(c.Prefix, low, high), c.Possible) << c.Prefix;
        if (!c.Possible)
            continue;
        EXPECT_EQ(low, c.Low) << c.Prefix;
        EXPECT_EQ(high, c.High) << c.Prefix;
    }
}

TEST(LineQueries, YieldGroupsListInTheStationsOrder)
{
    struct Case {
        YieldGroup By;
        std::vector<std::string> Met;
        std::vector<std::string> Listed;
    } const cases[] = {
        { YieldGroup::Channel, { "12", "0", "2", "1" }, { "FRONT", "1", "2", "12" } },
        { YieldGroup::Station, { "ST-b", "ST-B", "", "ST-A" }, { "", "ST-A", "ST-B", "ST-b" } }, // by bytes
        { YieldGroup::Day, { "2026-12-03", "2026-11-30", "2026-12-01" }, { "2026-11-30", "2026-12-01", "2026-12-03" } },
    };
    for (const Case& c : cases) {
        std::vector<YieldLine> lines;
        for (const std::string& group : c.Met)
            lines.push_back({ group, 1, 0, 0 });
        OrderYieldLines(c.By, lines);
        std::vector<std::string> listed;
        for (const YieldLine& line : lines)
            listed.push_back(line.Group);
        EXPECT_EQ(listed, c.Listed) << c.Met.front();
    }
}

TEST(LineQueries, AServerFieldReadsAsTheStationsValue)
{
    EXPECT_EQ(FieldText(std::nullopt), "");
    EXPECT_EQ(FieldText(std::string("L1")), "L1");
    EXPECT_EQ(FieldInt(std::string("1796112000000")), 1796112000000);
    EXPECT_EQ(FieldInt(std::nullopt), 0);
    EXPECT_EQ(FieldInt(std::string("x")), 0);
    EXPECT_DOUBLE_EQ(FieldReal(std::string("1.02")), 1.02);
    EXPECT_TRUE(std::isnan(FieldReal(std::nullopt))); // no number, as the station keeps it
}

// A store shared by two stations (an import of another station's files, or a copied file): three
// runs on ST-A and ST-B, each row of ST-B failing on channel 2.
class StoreOfStations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_store.Open(m_folder / "results.sqlite")) << m_store.Problem();
        const char* const stations[] = { "ST-A", "ST-B", "ST-A" };
        int64_t start = 1796112000000;
        for (const char* station : stations) {
            StoreRun run = MakeRun(station[3] == 'A' ? "L1" : "L2");
            run.Station = station;
            run.StartMs = start += 3600000;
            ASSERT_TRUE(m_store.BeginRun(run, {})) << m_store.Problem();
            for (int number = 1; number <= 2; ++number) {
                StoreRow row = MakeRow(number, 2, std::string("S-") + station);
                row.TimeMs = start + number * 1000;
                if (station[3] == 'B') {
                    row.TotalJudge = "FAIL";
                    row.Readings[1].Judge = "FAIL";
                }
                ASSERT_TRUE(m_store.AppendRow(row)) << m_store.Problem();
            }
            ASSERT_TRUE(m_store.EndRun(RunEnd::Completed, "")) << m_store.Problem();
        }
    }

    CStoreFolder m_folder;
    CResultStore m_store;
};

TEST_F(StoreOfStations, EachListingKeepsToTheStationAsked)
{
    CStationQueries queries(m_store.Handle());
    struct Case {
        const char* Station;
        size_t Runs;
        int64_t Passed; // readings on channel 2
        int64_t Failed;
        size_t Hits; // measurements of S-ST-A
    } const cases[] = {
        { "", 3, 4, 2, 4 }, { "ST-A", 2, 4, 0, 4 }, { "ST-B", 1, 0, 2, 0 }, { "ST-C", 0, 0, 0, 0 },
        { "st-a", 0, 0, 0, 0 }, // a station's name is exact
    };
    for (const Case& c : cases) {
        StoreFilter filter;
        filter.Station = c.Station;
        std::vector<StoredRunLine> runs;
        ASSERT_TRUE(queries.Runs(filter, runs)) << queries.Problem();
        EXPECT_EQ(runs.size(), c.Runs) << c.Station;
        for (const StoredRunLine& run : runs)
            EXPECT_TRUE(filter.Station.empty() || run.Station == filter.Station) << c.Station;
        std::vector<YieldLine> lines;
        ASSERT_TRUE(queries.Yield(YieldGroup::Channel, filter, lines)) << queries.Problem();
        const YieldLine second = lines.size() == 2 ? lines[1] : YieldLine {};
        EXPECT_EQ(second.Passed, c.Passed) << c.Station;
        EXPECT_EQ(second.Failed, c.Failed) << c.Station;
        std::vector<SerialHit> hits;
        ASSERT_TRUE(queries.FindSerial("S-ST-A", hits)) << queries.Problem();
        KeepStation(c.Station, hits);
        EXPECT_EQ(hits.size(), c.Hits) << c.Station;
    }
}

TEST_F(StoreOfStations, YieldByStationCountsEachStationsReadings)
{
    CStationQueries queries(m_store.Handle());
    struct Case {
        const char* Lot;
        std::vector<std::string> Lines; // station passed failed
    } const cases[] = {
        { "", { "ST-A 8 0", "ST-B 2 2" } },
        { "L2", { "ST-B 2 2" } },
        { "L9", {} },
    };
    for (const Case& c : cases) {
        StoreFilter filter;
        filter.Lot = c.Lot;
        std::vector<YieldLine> lines;
        ASSERT_TRUE(queries.Yield(YieldGroup::Station, filter, lines)) << queries.Problem();
        std::vector<std::string> listed;
        for (const YieldLine& line : lines)
            listed.push_back(line.Group + " " + std::to_string(line.Passed) + " " + std::to_string(line.Failed));
        EXPECT_EQ(listed, c.Lines) << c.Lot;
    }
}

} // namespace
