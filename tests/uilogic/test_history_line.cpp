// History's line view: a station's store forwarded to the line's server lists, finds and opens
// its runs there as the station's History does, cell for cell and row for row. Needs the
// fixture's server (label server); skipped without it.
#include <gtest/gtest.h>

#include "store/line_server_support.h"
#include "temp_folder.h"
#include "ui/stored_runs.h"
#include "uilogic/history_line.h"

namespace {

// Flattens each listed run into one string: every History column's cell joined with '|', then the
// run's result path. Two listings then compare cell for cell in one EXPECT_EQ, and a mismatch
// prints whole rows.
std::vector<std::string> Cells(const std::vector<HistoryRun>& runs)
{
    std::vector<std::string> cells;
    for (const HistoryRun& run : runs) {
        std::string line;
        for (size_t column = 0; column < kHistoryRunColumns.size(); ++column)
            line += HistoryRunCell(run, column) + "|";
        cells.push_back(line + run.ResultPath);
    }
    return cells;
}

// Flattens a serial's measurements the same way: each part column's cell, then the measurement's
// number and failed flag.
std::vector<std::string> Cells(const std::vector<HistoryMeasurement>& found)
{
    std::vector<std::string> cells;
    for (const HistoryMeasurement& one : found) {
        std::string line;
        for (size_t column = 0; column < kHistoryPartColumns.size(); ++column)
            line += HistoryPartCell(one, column) + "|";
        cells.push_back(line + std::to_string(one.Number) + "|" + std::to_string(one.Failed));
    }
    return cells;
}

// Every row the observer saw, as the results view takes it.
std::vector<std::string> RowsOf(IHistorySource& source, int64_t runId, ResultShown& shown, std::string& setup)
{
    std::vector<std::string> rows;
    ResultRunObserver observer;
    // Each row becomes place, seconds, total and gap, then one name=value,comparator,judgement
    // group per step. The step count comes from the run's layout, so every step vector must hold
    // at least that many entries.
    observer.Row = [&rows](const ResultRun& run, const ResultRow& row) {
        std::string line = std::to_string(row.Place) + "|" + std::to_string(row.Seconds) + "|" + row.Total + "|"
            + std::to_string(row.Gap);
        for (int step = 0; step < run.Layout.Steps; ++step) {
            const auto at = static_cast<size_t>(step);
            line += " " + row.Steps.Names[at] + "=" + row.Steps.Values[at] + "," + row.Steps.Comps[at] + ","
                + row.Steps.Judges[at];
        }
        rows.push_back(line);
    };
    CLiveViewModel model;
    // A failed read is kept as a row carrying the source's problem text. Comparing two sources'
    // rows then also catches one side failing where the other succeeds.
    if (!source.ReadRun(runId, model, shown, observer, setup))
        rows.push_back("failed: " + source.Problem());
    return rows;
}

class HistoryLine : public ::testing::Test {
protected:
    // The order matters. The server database is created first; the station file is then written,
    // opened and forwarded to it. The line history is opened only once the runs are on the server.
    void SetUp() override
    {
        if (!m_database.Available())
            GTEST_SKIP() << "no test server (VX_TEST_SERVER): run through ctest, which starts one";
        std::string cause;
        ASSERT_TRUE(m_database.Create(cause)) << cause;
        // The station file gets the same sample runs that the station-side History tests read, so
        // both sides start from one set of data.
        ASSERT_TRUE(WriteStoredRuns(m_folder / "station.sqlite"));
        ASSERT_TRUE(m_store.Open(m_folder / "station.sqlite")) << m_store.Problem();
        ASSERT_TRUE(ForwardAll(m_store, m_database.Conninfo(), cause)) << cause;
        ASSERT_TRUE(m_line.Open(m_database.Conninfo())) << m_line.Problem();
    }

    CScopedTempFolder m_folder { "vx-history-line" };
    CLineDatabase m_database { "vx_history_line" };
    CResultStore m_store;
    CLineHistory m_line;
};

TEST_F(HistoryLine, TheLinesRunsListFindAndOpenAsTheStationsDo)
{
    CHistoryQueries station(m_store);
    // The empty filter comes first. Then each field is set alone: since, until, lot, operator,
    // part number, result and station, the order in which a failure message prints them. The two
    // station names cover a match and a miss.
    const HistoryFilter filters[] = {
        {},
        { "", "", "L1", "", "", HistoryResult::Any, "" },
        { "", "", "", "Bob", "", HistoryResult::Any, "" },
        { "", "", "", "", "P-100", HistoryResult::Any, "" },
        { "", "", "", "", "", HistoryResult::Passed, "" },
        { "", "", "", "", "", HistoryResult::Failed, "" },
        { "", "", "", "", "", HistoryResult::NotCompleted, "" },
        { "2025-12-14", "", "", "", "", HistoryResult::Any, "" },
        { "", "2025-12-14", "", "", "", HistoryResult::Any, "" },
        { "", "", "", "", "", HistoryResult::Any, "LINE-3" },
        { "", "", "", "", "", HistoryResult::Any, "LINE-4" },
    };
    for (const HistoryFilter& filter : filters) {
        std::vector<HistoryRun> here;
        std::vector<HistoryRun> there;
        ASSERT_TRUE(station.ListRuns(filter, here)) << station.Problem();
        ASSERT_TRUE(m_line.ListRuns(filter, there)) << m_line.Problem();
        EXPECT_EQ(Cells(there), Cells(here)) << filter.Since << filter.Until << filter.Lot << filter.Operator
                                             << filter.PartNo << static_cast<int>(filter.Result) << filter.Station;
    }
    std::vector<HistoryRun> runs;
    // A day not typed as year-month-day is refused by the line with the same problem text the
    // station gives.
    EXPECT_FALSE(m_line.ListRuns({ "14.12.2025", "", "", "", "", HistoryResult::Any, "" }, runs));
    EXPECT_EQ(m_line.Problem(), kEnterDate);
    for (const char* serial : { "S1", "S2", "S3" }) {
        std::vector<HistoryMeasurement> here;
        std::vector<HistoryMeasurement> there;
        ASSERT_TRUE(station.FindSerial(serial, here)) << station.Problem();
        ASSERT_TRUE(m_line.FindSerial(serial, there)) << m_line.Problem();
        EXPECT_EQ(Cells(there), Cells(here)) << serial;
    }
    // The unfiltered listings are matched by position, so both sides must order their runs alike.
    // Each side then reads a run by the id it listed itself.
    std::vector<HistoryRun> here;
    ASSERT_TRUE(station.ListRuns({}, here));
    ASSERT_TRUE(m_line.ListRuns({}, runs));
    ASSERT_EQ(runs.size(), here.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        ResultShown hereShown;
        ResultShown thereShown;
        std::string hereSetup;
        std::string thereSetup;
        const auto hereRows = RowsOf(station, here[i].Id, hereShown, hereSetup);
        EXPECT_EQ(RowsOf(m_line, runs[i].Id, thereShown, thereSetup), hereRows);
        EXPECT_EQ(thereSetup, hereSetup);
        ASSERT_EQ(thereShown.Runs.size(), 1u);
        EXPECT_EQ(thereShown.Runs[0].Started, hereShown.Runs[0].Started);
        EXPECT_EQ(thereShown.Runs[0].Layout.Steps, hereShown.Runs[0].Layout.Steps);
        EXPECT_EQ(thereShown.Runs[0].Layout.MuxScan, hereShown.Runs[0].Layout.MuxScan);
    }
    // An id the line never listed is told, not shown.
    ResultShown shown;
    std::string setup;
    // The failure row is the last one pushed, so back() finds it. rfind at position 0 tests that
    // the row starts with the prefix.
    EXPECT_EQ(RowsOf(m_line, 999, shown, setup).back().rfind("failed: ", 0), 0u);
}

} // namespace
