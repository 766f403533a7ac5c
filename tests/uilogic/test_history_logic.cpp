// The History window's questions to a store written as a capture writes it: the runs each filter
// lets through, a part's every measurement, a stored run read as a file's run is read, and the
// station's days and times.
#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>

#include "base/user_prompt.h"
#include "settings/file_manager.h"
#include "temp_folder.h"
#include "ui/stored_runs.h"
#include "uilogic/history_logic.h"

namespace {

// Each test gets a fresh temp folder holding a station database filled by WriteStoredRuns and
// opened as the store. TearDown closes the store before deleting the folder, and any removal error
// is swallowed through the error_code.
class HistoryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder("vx-history");
        m_path = m_folder + "/station.sqlite";
        ASSERT_TRUE(WriteStoredRuns(m_path));
        ASSERT_TRUE(m_store.Open(m_path)) << m_store.Problem();
    }
    void TearDown() override
    {
        m_store.Close();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    std::string m_folder;
    std::string m_path;
    CResultStore m_store;
};

} // namespace

// ParseDay takes only zero-padded year-month-day text naming a real calendar day and yields days
// since the Unix epoch; the epoch day itself gives 0. A leap day passes only in a leap year, and a
// one-digit month, slashes or empty text are refused. StationTime takes epoch milliseconds and an
// offset in minutes, so 60 shows the same instant one hour later and -300 five hours earlier.
TEST(HistoryDays, ReadsDaysAndWritesTheStationsTime)
{
    const struct {
        const char* Text;
        bool Day;
        int64_t Days;
    } days[] = {
        { "1970-01-01", true, 0 },
        { "2025-12-14", true, 20436 },
        { "2024-02-29", true, 19782 },
        { "2025-02-29", false, 0 },
        { "2025-13-01", false, 0 },
        { "2025-1-01", false, 0 },
        { "2025/01/01", false, 0 },
        { "", false, 0 },
    };
    for (const auto& c : days) {
        // Seeded with -1 so a parse that reports success without writing would show. The value is
        // checked only for accepted days.
        int64_t parsed = -1;
        EXPECT_EQ(ParseDay(c.Text, parsed), c.Day) << c.Text;
        if (c.Day) {
            EXPECT_EQ(parsed, c.Days) << c.Text;
        }
    }
    EXPECT_EQ(StationTime(1765700000000, 0), "2025-12-14 08:13:20");
    EXPECT_EQ(StationTime(1765700000000, 60), "2025-12-14 09:13:20");
    // Across midnight backwards, west of Greenwich.
    EXPECT_EQ(StationTime(1765670400000, -300), "2025-12-13 19:00:00");
}

TEST_F(HistoryStore, EachFilterListsItsRunsNewestFirst)
{
    // The lots name the two sample runs: L1 is the older MUX scan and L2 the newer front run, and
    // L2 precedes L1 whenever both pass. From and until each take the whole named day at the
    // station's offset. Giving both the later day keeps only L2, and until the earlier day keeps
    // only L1.
    const struct {
        const char* Name;
        HistoryFilter Filter;
        std::vector<std::string> Lots;
    } cases[] = {
        { "all", {}, { "L2", "L1" } },
        { "lot", { "", "", "L1", "", "", HistoryResult::Any, "" }, { "L1" } },
        { "operator", { "", "", "", "Bob", "", HistoryResult::Any, "" }, { "L2" } },
        { "part", { "", "", "", "", "P-100", HistoryResult::Any, "" }, { "L2", "L1" } },
        { "unknown part", { "", "", "", "", "P-999", HistoryResult::Any, "" }, {} },
        { "passed", { "", "", "", "", "", HistoryResult::Passed, "" }, { "L2" } },
        { "failed", { "", "", "", "", "", HistoryResult::Failed, "" }, { "L1" } },
        { "not completed", { "", "", "", "", "", HistoryResult::NotCompleted, "" }, { "L2" } },
        // Days at the station's offset (+60 min): the scan started 2025-12-14 09:13 there.
        { "from the scan's day", { "2025-12-14", "", "", "", "", HistoryResult::Any, "" }, { "L2", "L1" } },
        { "until the scan's day", { "", "2025-12-14", "", "", "", HistoryResult::Any, "" }, { "L1" } },
        { "the next day", { "2025-12-15", "2025-12-15", "", "", "", HistoryResult::Any, "" }, { "L2" } },
        { "before both", { "", "2025-12-13", "", "", "", HistoryResult::Any, "" }, {} },
        { "station", { "", "", "", "", "", HistoryResult::Any, "LINE-3" }, { "L2", "L1" } },
        { "another station", { "", "", "", "", "", HistoryResult::Any, "LINE-4" }, {} },
    };
    CHistoryQueries queries(m_store);
    for (const auto& c : cases) {
        std::vector<HistoryRun> runs;
        ASSERT_TRUE(queries.ListRuns(c.Filter, runs)) << c.Name << ": " << queries.Problem();
        std::vector<std::string> lots;
        for (const HistoryRun& run : runs)
            lots.push_back(run.Lot);
        EXPECT_EQ(lots, c.Lots) << c.Name;
    }
    std::vector<HistoryRun> runs;
    ASSERT_TRUE(queries.ListRuns({}, runs));
    ASSERT_EQ(runs.size(), 2u);
    // The older run's expected cells, column by column. Its time is shown at the +60-minute
    // offset, and the counts 3 and 1 agree with 66.67 as (3 - 1) / 3 in percent to two decimals.
    const std::vector<std::string> scan = { "2025-12-14 09:13:20", "LINE-3", "Ann", "L1", "P-100", "VX6207-02 123456",
        "KEY SCAN", "3", "1", "66.67", "Completed" };
    for (size_t column = 0; column < scan.size(); ++column)
        EXPECT_EQ(HistoryRunCell(runs[1], column), scan[column]) << column;
    // In the column where the older run reads Completed, the newer run reads Stopped.
    EXPECT_EQ(HistoryRunCell(runs[0], 10), "Stopped");
    EXPECT_EQ(HistoryRunCell(runs[0], 9), "100.00"); // front readings judged by their comparator
    // A day typed as day.month.year fails the listing and leaves kEnterDate as the problem.
    EXPECT_FALSE(queries.ListRuns({ "14.12.2025", "", "", "", "", HistoryResult::Any, "" }, runs));
    EXPECT_EQ(queries.Problem(), kEnterDate);
}

TEST_F(HistoryStore, ASerialFindsEveryMeasurementOfThePart)
{
    CHistoryQueries queries(m_store);
    // Per serial, the expected cells of part columns 2, 3 and 4 for every measurement found, in
    // the order found. S2 has one failed measurement naming CH2, and S3 finds nothing.
    const struct {
        const char* Serial;
        std::vector<std::string> Judgements, Failed, Retests;
    } cases[] = {
        { "S1", { "PASS", "PASS" }, { "", "" }, { "1", "0" } },
        { "S2", { "FAIL" }, { "CH2" }, { "0" } },
        { "S3", {}, {}, {} },
    };
    for (const auto& c : cases) {
        std::vector<HistoryMeasurement> found;
        ASSERT_TRUE(queries.FindSerial(c.Serial, found)) << queries.Problem();
        std::vector<std::string> judgements, failed, retests;
        for (const HistoryMeasurement& one : found) {
            judgements.push_back(HistoryPartCell(one, 2));
            failed.push_back(HistoryPartCell(one, 3));
            retests.push_back(HistoryPartCell(one, 4));
            // Every measurement's Failed flag must agree with column 3 being non-empty, and column
            // 5 must show lot L1 for each.
            EXPECT_EQ(one.Failed, !HistoryPartCell(one, 3).empty()) << c.Serial;
            EXPECT_EQ(HistoryPartCell(one, 5), "L1");
        }
        EXPECT_EQ(judgements, c.Judgements) << c.Serial;
        EXPECT_EQ(failed, c.Failed) << c.Serial;
        EXPECT_EQ(retests, c.Retests) << c.Serial;
    }
}

TEST_F(HistoryStore, AStoredRunReadsAsItsFileWould)
{
    CHistoryQueries queries(m_store);
    std::vector<HistoryRun> runs;
    ASSERT_TRUE(queries.ListRuns({}, runs));
    ASSERT_EQ(runs.size(), 2u);
    CLiveViewModel model;
    ResultShown shown;
    std::vector<ResultRow> rows;
    ResultRunObserver observer;
    // Only the first read collects rows. The later reads pass {} as the observer, so rows stays at
    // the scan run's three.
    observer.Row = [&rows](const ResultRun&, const ResultRow& row) { rows.push_back(row); };
    std::string setup;
    ASSERT_TRUE(queries.ReadRun(runs[1].Id, model, shown, observer, setup)) << queries.Problem();
    ASSERT_EQ(shown.Runs.size(), 1u);
    const ResultLayout& layout = shown.Runs[0].Layout;
    // The scan run reads back with the MUX on and scanning: three steps, three rows, shown whole.
    // Row 1 step 1 is the failing reading, judged FAIL against its Hi comparator, which also fails
    // the row's total.
    EXPECT_TRUE(layout.MuxOn && layout.MuxScan);
    EXPECT_EQ(layout.Steps, 3);
    EXPECT_EQ(shown.Rows, 3);
    EXPECT_TRUE(shown.Whole);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Steps.Values[1], "+2.00000E+00");
    EXPECT_EQ(rows[1].Steps.Comps[1], "Hi");
    EXPECT_EQ(rows[1].Steps.Judges[1], "FAIL");
    EXPECT_EQ(rows[1].Total, "FAIL");
    EXPECT_DOUBLE_EQ(rows[2].Seconds, 2.0);
    EXPECT_EQ(model.ChannelNames(), (std::vector<std::string> { "CH1", "CH2", "CH3" }));
    // The front run: one channel, not the MUX.
    ASSERT_TRUE(queries.ReadRun(runs[0].Id, model, shown, {}, setup));
    EXPECT_FALSE(shown.Runs[0].Layout.MuxOn);
    EXPECT_EQ(shown.Rows, 2);
    EXPECT_EQ(model.ChannelNames(), (std::vector<std::string> { "FRONT" }));
    // A run the store does not hold is told, not shown.
    EXPECT_FALSE(queries.ReadRun(runs[0].Id + 100, model, shown, {}, setup));
    EXPECT_NE(queries.Problem().find("holds no run"), std::string::npos);
}

TEST_F(HistoryStore, AStoredRunIsJudgedByTheConditionsItKept)
{
    // CH2 (1.0, 2.0, 1.1) kept a window of 0.95 to 2.05 ohm: with a band of 10 % of its span, 1.0
    // and 2.0 lie within 0.11 of a limit.
    MeasSetData kept;
    // CH2 is index 1 of channel table 0, given an absolute comparator. The limits use a scale
    // where 1000000000 is one ohm, so they read back below as 2.05 and 0.95.
    InitMeasSetData(kept, 10);
    kept.ModelCode = 10;
    kept.MuxOn = 1;
    MeasCondition& second = kept.Channels(0)[1];
    second.CompOn = 1;
    second.CompMode = CompareMode::Abs;
    second.CompUpper = 2050000000;
    second.CompLower = 950000000;
    CRecordingPrompt prompt;
    CFileManager file(prompt);
    file.Data = kept;
    // The file manager turns the set into the text a settings file would hold. That text is then
    // written straight into the older run's setup_text column with SQL.
    const std::string text = file.Text();
    ASSERT_FALSE(text.empty());

    CHistoryQueries queries(m_store);
    std::vector<HistoryRun> runs;
    ASSERT_TRUE(queries.ListRuns({}, runs));
    ASSERT_EQ(runs.size(), 2u);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(m_store.Handle(), "UPDATE run SET setup_text = ?1 WHERE id = ?2", -1, &update, nullptr),
        SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the text during the bind, so the statement does not
    // depend on the string's storage.
    sqlite3_bind_text(update, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(update, 2, runs[1].Id);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);

    // A fresh model per margin, set before ReadRun because the marginal count depends on it. At 10
    // % the readings 1.0 and 2.0 both fall within 0.11 of a limit and count as marginal; at 0 %
    // none do.
    for (const double percent : { 10.0, 0.0 }) {
        CLiveViewModel model;
        model.SetMarginPercent(percent);
        ResultShown shown;
        std::string setup;
        ASSERT_TRUE(queries.ReadRun(runs[1].Id, model, shown, {}, setup)) << queries.Problem();
        // ReadRun hands back the kept setup text unchanged. It judges CH2's statistics by that
        // text's window, giving lower and upper limits plus Cp, Cpk, Pp and Ppk.
        EXPECT_EQ(setup, text);
        const std::vector<ChannelStatistics>& channels = model.Statistics().Channels();
        ASSERT_EQ(channels.size(), 3u);
        const CapabilityFigures figures = channels[1].Capability();
        ASSERT_TRUE(figures.Limits.Lower && figures.Limits.Upper);
        EXPECT_NEAR(*figures.Limits.Lower, 0.95, 1e-12);
        EXPECT_NEAR(*figures.Limits.Upper, 2.05, 1e-12);
        EXPECT_TRUE(figures.Cp && figures.Cpk && figures.Pp && figures.Ppk);
        EXPECT_EQ(channels[1].Marginal, percent > 0 ? 2 : 0);
        EXPECT_FALSE(channels[0].Capability().Limits.Any()); // CH1 kept no comparator
    }
}
