// Importing result files many rows to a statement and thousands to a transaction, the file read on a
// thread of its own: files longer than a transaction, a store that already holds rows, a store that
// refuses part way, and the value texts taken as numbers as a capture takes them.
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/numeric_locale.h"
#include "base/user_prompt.h"
#include "recording/save_file.h"
#include "settings/setting_data.h"
#include "store/store_import.h"
#include "store/store_import_rows.h"
#include "store/store_test_support.h"
#include "temp_folder.h"

namespace {

constexpr int kChannels = 3;

// Appends a run of `rows` MUX scan rows to a text file, a millisecond apart from `startMs` on: every
// 97th part fails on its second channel, and a gap row follows row `gapAfter` (0: none).
bool WriteRun(const std::string& folder, const std::string& path, int rows, int gapAfter, int64_t startMs)
{
    CSettingData config(folder);
    config.SaveMuxJudge = 1;
    CRecordingPrompt prompt;
    CSaveFileMuxScan recorder(config, kChannels, prompt);
    if (!recorder.Open(path))
        return false;
    StepArrays steps;
    for (int i = 0; i < kChannels; ++i)
        steps.Names[static_cast<size_t>(i)] = "CH" + std::to_string(2 * i + 1);
    for (int number = 0; number < rows; ++number) {
        const bool fails = number % 97 == 0;
        for (size_t i = 0; i < static_cast<size_t>(kChannels); ++i) {
            steps.Values[i] = FormatC("%+.5E", 1.0 + static_cast<double>((number + static_cast<int>(i)) % 50) * 1e-4);
            steps.Comps[i] = fails && i == 1 ? "HI" : "IN";
            steps.Judges[i] = fails && i == 1 ? "FAIL" : "PASS";
        }
        recorder.StampNextRow(startMs + number);
        if (!recorder.Record(number, steps.Values, steps.Comps, steps.Judges, steps.Names, fails ? "FAIL" : "PASS", ""))
            return false;
        if (number + 1 == gapAfter && !recorder.RecordGap(static_cast<std::time_t>(startMs / 1000), steps.Names))
            return false;
    }
    return recorder.Finish();
}

class StoreImportOfFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_store.Open(m_folder / "results.sqlite")) << m_store.Problem(); }

    CScopedTempFolder m_folder { "vx-store-import" };
    CResultStore m_store;
};

TEST(StoreImportValue, AValueTextIsANumberAsACaptureTakesIt)
{
    struct Case {
        const char* Text;
        double Value; // NaN: no number
    } const cases[] = {
        { "+1.00000E+00", 1.0 },
        { "-2.50000E-03", -0.0025 },
        { " +1.8E+00 ", 1.8 }, // blanks around it, as a fixed-width reply pads it
        { "1.", 1.0 },
        { ".5", 0.5 },
        { "12", 12.0 },
        { "", NAN },
        { "   ", NAN },
        { "LINK LOST", NAN },
        { "OverRange", NAN },
        { "-----------", NAN },
        { "+", NAN },
        { "++1", NAN },
        { "+-1", NAN },
        { "1,5", NAN }, // a decimal comma is the file's; the reader has made it a point already
        { "1e999", NAN }, // no finite number
        { "nan", NAN },
        { "inf", NAN },
        { "1.0E+00x", NAN },
    };
    for (const Case& c : cases) {
        const double value = ImportValueOf(c.Text);
        if (std::isnan(c.Value))
            EXPECT_TRUE(std::isnan(value)) << c.Text << " gave " << value;
        else
            EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    }
}

TEST_F(StoreImportOfFiles, RunsLongerThanATransactionAreStoredWholeBesideRowsAlreadyThere)
{
    // A captured run first: the import's rows take their ids after its rows, and a capture's row
    // after the import after those.
    StoreRun captured = MakeRun();
    ASSERT_TRUE(m_store.BeginRun(captured, {}));
    ASSERT_TRUE(m_store.AppendRow(MakeRow(1, 2)));
    ASSERT_TRUE(m_store.EndRun(RunEnd::Completed, {}));
    const std::string path = m_folder / "long.csv";
    constexpr int kFirst = 70001; // more than two transactions' rows
    constexpr int kSecond = 5;
    // Both runs begin in the same second: they are two runs all the same.
    constexpr int64_t kStartMs = 1765800000000;
    ASSERT_TRUE(WriteRun(m_folder.Path(), path, kFirst, 40000, kStartMs));
    ASSERT_TRUE(WriteRun(m_folder.Path(), path, kSecond, 0, kStartMs + 500));

    CStoreImport import(m_store);
    std::vector<int64_t> progress;
    const auto onProgress = [&progress](int64_t rows) { progress.push_back(rows); };
    import.SetProgress(onProgress, 20000);
    const std::string cacheBefore = QueryText(m_store.Handle(), "PRAGMA cache_size");
    ImportCounts counts;
    ASSERT_TRUE(import.Import(path, counts)) << import.Problem();
    EXPECT_EQ(counts.RunsAdded, 2);
    EXPECT_EQ(counts.RowsAdded, kFirst + 1 + kSecond);
    EXPECT_EQ(counts.RowsRead, kFirst + 1 + kSecond);
    EXPECT_EQ(progress, (std::vector<int64_t> { 20000, 40000, 60000 }));

    sqlite3* db = m_store.Handle();
    EXPECT_EQ(QueryRows(db,
                  "SELECT r.channel, count(w.id), sum(w.gap), max(w.number), count(DISTINCT w.number), min(w.id) "
                  "FROM run r JOIN row w ON w.run_id = r.id GROUP BY r.id ORDER BY r.id"),
        (std::vector<std::string> { "SCAN|1|0|1|1|1", "SCAN|70002|1|70001|70002|2", "SCAN|5|0|5|5|70004" }));
    // Each reading of a row in its channel, as the header names it, with its judgements.
    EXPECT_EQ(QueryRows(db,
                  "SELECT g.channel, count(*), sum(j.text = 'FAIL'), sum(c.text = 'HI'), sum(g.value IS NULL) "
                  "FROM reading g JOIN row w ON w.id = g.row_id JOIN judgement j ON j.id = g.judge "
                  "JOIN judgement c ON c.id = g.comparator WHERE w.run_id = 2 GROUP BY g.channel"),
        (std::vector<std::string> { "1|70001|0|0|0", "3|70001|722|722|0", "5|70001|0|0|0" }));
    EXPECT_EQ(QueryRows(db,
                  "SELECT w.number, w.total_judge IS NULL, g.value_text, g.value FROM row w "
                  "JOIN reading g ON g.row_id = w.id WHERE w.run_id = 2 AND w.number = 98 "
                  "ORDER BY g.channel"),
        (std::vector<std::string> {
            "98|0|+1.00470E+00|1.0047", "98|0|+1.00480E+00|1.0048", "98|0|+1.00490E+00|1.0049" }));
    EXPECT_EQ(QueryRows(db, kCountsAsKept), QueryRows(db, kCountsOfReadings));
    EXPECT_EQ(QueryRows(db, "SELECT ended FROM run ORDER BY id"), (std::vector<std::string> { "1", "1", "1" }));
    // Written without the foreign-key checks, every row and reading has what it refers to, and the
    // connection is as it was for the capture that follows: checking them, its own page cache.
    EXPECT_EQ(QueryText(db, "PRAGMA foreign_key_check"), "NULL");
    EXPECT_EQ(QueryText(db, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(QueryText(db, "PRAGMA cache_size"), cacheBefore);

    ImportCounts again;
    ASSERT_TRUE(import.Import(path, again)) << import.Problem();
    EXPECT_EQ(again.RunsAdded, 0);
    EXPECT_EQ(again.RunsKnown, 2);
    EXPECT_EQ(again.RowsAdded, 0);

    StoreRun after = MakeRun();
    ASSERT_TRUE(m_store.BeginRun(after, {}));
    EXPECT_TRUE(m_store.AppendRow(MakeRow(1, 2))) << m_store.Problem();
    EXPECT_EQ(QueryInt(db, "SELECT max(id) FROM row"), 70009);
}

TEST_F(StoreImportOfFiles, AStoreThatRefusesPartWayStopsTheReadingAndKeepsWholeTransactions)
{
    const std::string path = m_folder / "refused.csv";
    constexpr int kRows = 60000;
    ASSERT_TRUE(WriteRun(m_folder.Path(), path, kRows, 0, 1765800000000));
    // The store refuses a reading of the second transaction, as a full disk would.
    ASSERT_EQ(QueryText(m_store.Handle(),
                  "CREATE TEMP TRIGGER refuse BEFORE INSERT ON reading WHEN NEW.row_id > 40000 "
                  "BEGIN SELECT RAISE(ABORT, 'no room left'); END"),
        "NULL");
    CStoreImport import(m_store);
    ImportCounts counts;
    EXPECT_FALSE(import.Import(path, counts));
    EXPECT_NE(import.Problem().find("no room left"), std::string::npos) << import.Problem();
    EXPECT_NE(import.Problem().find(m_store.Path()), std::string::npos) << import.Problem();
    sqlite3* db = m_store.Handle();
    const int64_t kept = QueryInt(db, "SELECT count(*) FROM row");
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 40000);
    EXPECT_EQ(counts.RowsAdded, kept);
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM reading"), kept * kChannels);
    EXPECT_EQ(QueryRows(db, kCountsAsKept), QueryRows(db, kCountsOfReadings));
    EXPECT_EQ(QueryText(db, "SELECT ended FROM run"), "3");
    EXPECT_EQ(QueryText(db, "PRAGMA foreign_key_check"), "NULL");
    EXPECT_EQ(QueryText(db, "PRAGMA foreign_keys"), "1") << "checked again after a refused import";
    EXPECT_LT(counts.RowsRead, kRows); // the reading stopped with the writing
}

} // namespace
