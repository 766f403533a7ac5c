// Result files written by the recorders and read back for the results view and "summary": the
// statistics of every run equal those of the rows recorded, in every text dialect and in
// workbooks with continuation sheets; bad files give a clear message or a partial view and are
// never changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/numeric_locale.h"
#include "host/result_view.h"
#include "recording/recording_test_support.h"
#include "recording/result_reader.h"
#include "recording/save_excel.h"
#include "recording/save_file.h"

namespace {

// Front records one step without a MUX, Scan records three steps through a MUX, and Manual records
// one MUX step named CH5; WriteRuns derives its mux, scan and steps settings from this alone.
enum class Layout { Front, Scan, Manual };

// The rows of one run: readings of three channels (or the front), one of them failing now and
// then, with an over-range and an unmeasured reading among them.
std::vector<StepArrays> RowsOf(Layout layout, int count, int seed)
{
    std::vector<StepArrays> rows;
    for (int r = 0; r < count; ++r) {
        StepArrays steps;
        for (size_t c = 0; c < 3; ++c) {
            steps.Names[c] = layout == Layout::Manual ? "CH5" : "CH" + std::to_string(c + 1);
            // k mixes row, channel and seed so each run, seeded with its index, gets its own
            // pattern; for example row 1, channel 2, seed 0 gives k = 5, which is over-range, and
            // row 2, channel 1, seed 0 gives k = 7, which is unmeasured.
            const int k = r * 3 + static_cast<int>(c) + seed;
            steps.Values[c] = k % 11 == 5 ? "OverRange"
                : k % 13 == 7             ? "-----------"
                                          : FormatC("%.5E", 1.0 + c * 0.5 + (k % 7) * 1.25e-5);
            // Only the middle channel ever fails, on every third k, so the pass and fail counts
            // differ per channel.
            const bool failing = c == 1 && k % 3 == 0;
            steps.Comps[c] = failing ? "HI" : "IN";
            // A single MUX channel records no channel judgement; its list keeps the dashes.
            steps.Judges[c] = layout == Layout::Manual ? "---" : failing ? "FAIL" : "PASS";
        }
        rows.push_back(steps);
    }
    return rows;
}

// Expected results of WriteRuns, to compare with what the reader finds in the file.
struct Written {
    CRunStatistics Statistics; // of the last run, as a capture counts it
    // A gap row counts here but adds no reading, so with two runs this holds 8 and 10 while the
    // last run has only 9 readings.
    std::vector<int64_t> Rows; // of each run, gap rows included
};

// Writes `runs` runs of the layout into `path` as the recorders do, one recorder a run, and a
// lost link in the middle of the last run.
Written WriteRuns(
    const std::string& path, bool workbook, Layout layout, const CSettingData& config, int runs, int maxSheetRows = 0)
{
    Written written;
    CRecordingPrompt prompt;
    // Front records without a MUX; only Scan has three steps per row, and Manual keeps one step.
    const bool mux = layout != Layout::Front;
    const bool scan = layout == Layout::Scan;
    const int steps = scan ? 3 : 1;
    // Each run gets a fresh recorder on the same path, and the reader later finds every run in
    // that one file.
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<CSaveResult> recorder;
        if (workbook) {
            auto excel = mux
                ? (scan ? std::unique_ptr<CSaveExcelBase>(new CSaveExcelMuxScan(config, steps, prompt, path))
                        : std::unique_ptr<CSaveExcelBase>(new CSaveExcelMuxManual(config, steps, prompt, path)))
                : std::unique_ptr<CSaveExcelBase>(new CSaveExcelNorm(config, prompt, path));
            // A small limit such as 7 makes a run of 8 or more rows spill onto continuation
            // sheets.
            if (maxSheetRows > 0)
                excel->Excel().MaxRows = maxSheetRows;
            recorder = std::move(excel);
        } else {
            recorder = CreateRecorder(SaveTarget::File, mux, scan, config, steps, prompt, path);
        }
        EXPECT_TRUE(recorder->Open(path));
        // Run r writes 8 + r rows seeded by r, so runs differ in length and content and a read of
        // the wrong run shows up.
        const std::vector<StepArrays> rows = RowsOf(layout, 8 + run, run);
        // Cleared at each run, so only the last run's figures remain, matching what the newest-run
        // view reads.
        written.Statistics.Clear();
        int64_t count = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            // The lost link goes before the fifth row of the last run only; it is counted in the
            // rows but never added to the statistics.
            if (run + 1 == runs && r == 4) {
                EXPECT_TRUE(recorder->RecordGap(std::time(nullptr), rows[r].Names));
                ++count;
            }
            const StepArrays& row = rows[r];
            EXPECT_TRUE(
                recorder->Record(static_cast<int>(r), row.Values, row.Comps, row.Judges, row.Names, "FAIL", "23.5"));
            // Uses the same steps, mux and scan as the recorder so the expected figures match the
            // layout the reader sees.
            written.Statistics.AddRow(row, steps, mux, scan);
            ++count;
        }
        EXPECT_TRUE(recorder->Finish());
        written.Rows.push_back(count);
    }
    return written;
}

// Every figure of both tables, channel by channel.
void ExpectSameStatistics(const CRunStatistics& read, const CRunStatistics& recorded)
{
    ASSERT_EQ(read.Channels().size(), recorded.Channels().size());
    for (size_t i = 0; i < read.Channels().size(); ++i) {
        const ChannelStatistics& a = read.Channels()[i];
        const ChannelStatistics& b = recorded.Channels()[i];
        SCOPED_TRACE(b.Name);
        EXPECT_EQ(a.Name, b.Name);
        // std::tie compares every counter in one check and prints both tuples when any differs.
        EXPECT_EQ(std::tie(a.Readings, a.Passed, a.Failed, a.Other, a.OverRange, a.NotMeasured, a.Numeric),
            std::tie(b.Readings, b.Passed, b.Failed, b.Other, b.OverRange, b.NotMeasured, b.Numeric));
        EXPECT_EQ(a.Minimum, b.Minimum);
        EXPECT_EQ(a.Maximum, b.Maximum);
        // The mean allows the few ULPs of rounding gtest permits, while minimum and maximum must
        // match exactly.
        EXPECT_DOUBLE_EQ(a.Mean, b.Mean);
    }
    // The formatted table also checks how the figures are rendered, not just their values.
    EXPECT_EQ(read.FormatTable(), recorded.FormatTable());
}

TEST(ResultView, EveryDialectAndLayoutReadsBackAsRecorded)
{
    struct Case {
        const char* Name;
        bool Workbook;
        Layout Shape;
        // The case names spell out what each Separator and Decimal index selects.
        int Separator;
        int Decimal;
        bool Number, Date, Time, TimeMs;
        int MaxSheetRows;
    };
    const Case cases[] = {
        { "comma, point, scan", false, Layout::Scan, 0, 0, true, true, true, false, 0 },
        { "comma, comma, scan", false, Layout::Scan, 0, 1, true, true, true, true, 0 },
        { "semicolon, point, front", false, Layout::Front, 1, 0, true, false, true, false, 0 },
        { "semicolon, comma, scan", false, Layout::Scan, 1, 1, false, true, true, false, 0 },
        { "tab, point, manual", false, Layout::Manual, 2, 0, true, true, true, false, 0 },
        { "tab, comma, front", false, Layout::Front, 2, 1, false, false, false, false, 0 },
        { "blank, point, scan", false, Layout::Scan, 3, 0, true, true, true, true, 0 },
        { "blank, comma, front", false, Layout::Front, 3, 1, true, true, false, false, 0 },
        { "workbook, scan, continuation sheets", true, Layout::Scan, 0, 0, true, true, true, false, 7 },
        { "workbook, front", true, Layout::Front, 0, 0, false, true, true, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CTempFolder folder;
        const std::string path = folder / (c.Workbook ? "result.xlsx" : "result.csv");
        CSettingData config = ConfigWith(c.Number, c.Date, c.Time, true, true, true);
        config.SaveTimeMs = c.TimeMs;
        config.Separator = c.Separator;
        config.Decimal = c.Decimal;
        const Written written = WriteRuns(path, c.Workbook, c.Shape, config, 2, c.MaxSheetRows);
        // Bytes taken before reading, so the comparison at the end shows the reader wrote nothing.
        const std::string before = ReadAll(path);

        CLiveViewModel model;
        ResultShown shown;
        // kNewestRun selects the last run, whose index with two runs is 1.
        ASSERT_TRUE(ReadResultRun(path, kNewestRun, model, shown)) << shown.Problem;
        EXPECT_TRUE(shown.Whole) << shown.Problem;
        ASSERT_EQ(shown.Runs.size(), 2U);
        EXPECT_EQ(shown.Run, 1U);
        EXPECT_EQ(shown.Runs[0].Rows, written.Rows[0]);
        EXPECT_EQ(shown.Rows, written.Rows[1]);
        // A run has a start stamp exactly when a date or time column was saved.
        EXPECT_EQ(shown.Runs[1].Started.empty(), !c.Date && !c.Time);
        ExpectSameStatistics(model.Statistics(), written.Statistics);
        // The lost link counts once the run went on, and breaks every channel's line.
        EXPECT_EQ(model.Statistics().Gaps(), 1);
        // The gap must show as a NaN point in the trend, which breaks the drawn line.
        const CTrendSeries* series = model.Series(model.ChannelNames().front());
        ASSERT_NE(series, nullptr);
        EXPECT_TRUE(std::any_of(series->Points().begin(), series->Points().end(),
            [](const TrendPoint& point) { return std::isnan(point.Value); }));
        // The reader must not modify the file it reads.
        EXPECT_EQ(ReadAll(path), before) << "the file was changed";
    }
}

// Three runs of 8, 9 and 10 readings, each read by its index; index 3 is past the end and must
// fail with a message giving the count.
TEST(ResultView, EachRunOfAFileCanBeShown)
{
    CTempFolder folder;
    const std::string path = folder / "three.csv";
    CSettingData config = ConfigWith(true, true, true, true, true, false);
    const Written written = WriteRuns(path, false, Layout::Scan, config, 3);
    for (size_t run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        CLiveViewModel model;
        ResultShown shown;
        ASSERT_TRUE(ReadResultRun(path, run, model, shown)) << shown.Problem;
        EXPECT_EQ(shown.Run, run);
        EXPECT_EQ(shown.Rows, written.Rows[run]);
        // Readings exclude the gap row, so run 2 shows 11 rows but 10 readings.
        EXPECT_EQ(model.Statistics().Channels().front().Readings, 8 + static_cast<int64_t>(run));
        EXPECT_FALSE(shown.Runs[run].Started.empty());
    }
    CLiveViewModel model;
    ResultShown shown;
    EXPECT_FALSE(ReadResultRun(path, 3, model, shown));
    EXPECT_NE(shown.Problem.find("holds 3 run(s)"), std::string::npos) << shown.Problem;
}

TEST(ResultView, BadFilesGiveAMessageOrAPartialViewAndStayAsTheyAre)
{
    const std::string header = "Number,Date,Time,MeasValue,CompJudge,\r\n";
    const std::string row = "1,\"2026-12-13\",\"10:00:00\",1.00000E+00,IN\r\n";
    // Three MiB with no line end, so no row boundary is ever found.
    std::string huge(3 << 20, 'x');
    struct Case {
        const char* Name;
        const char* FileName;
        std::string Content;
        // True only when part of the file could be read; a failure shows nothing.
        bool Shown; // a partial view; else nothing is shown
        int64_t Rows;
        const char* Message;
    };
    const Case cases[] = {
        { "a foreign CSV", "people.csv", "Name,Age\r\nBob,3\r\n", false, 0, "is not a result file" },
        { "an empty file", "empty.csv", "", false, 0, "holds no header row" },
        { "one endless line", "endless.csv", huge, false, 0, "longer than any row" },
        { "cut in the middle of a row", "cut.csv", header + row + row + "3,\"2026-12", true, 2, "line 4 is cut short" },
        { "a workbook still being written", "book.xlsx.partial", "PK\x03\x04", false, 0, "still being written" },
        { "a workbook cut short", "cut.xlsx", std::string("PK\x03\x04", 4) + huge.substr(0, 1000), false, 0,
            "no workbook" },
        { "no such file", nullptr, "", false, 0, "no-such.csv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CTempFolder folder;
        // The missing-file case only names a path and never writes it.
        const std::string path = folder / (c.FileName != nullptr ? c.FileName : "no-such.csv");
        if (c.FileName != nullptr)
            std::ofstream(path, std::ios::binary) << c.Content;
        CLiveViewModel model;
        ResultShown shown;
        // The return value tells a partial view from no view, and Problem holds the message in
        // both cases.
        EXPECT_EQ(ReadResultRun(path, kNewestRun, model, shown), c.Shown);
        EXPECT_NE(shown.Problem.find(c.Message), std::string::npos) << shown.Problem;
        if (c.Shown) {
            EXPECT_FALSE(shown.Whole);
            EXPECT_EQ(shown.Rows, c.Rows);
            EXPECT_EQ(model.Statistics().Channels().front().Readings, c.Rows);
            // rfind at position 0 checks that the text starts with the row range.
            EXPECT_EQ(
                PartialViewText(shown).rfind(FormatC("Rows 1 to %lld shown;", static_cast<long long>(c.Rows)), 0), 0U);
        }
        if (c.FileName != nullptr)
            EXPECT_EQ(ReadAll(path), c.Content) << "the file was changed";
        else
            EXPECT_FALSE(std::filesystem::exists(path)) << "a file was created";
    }
}

// Damaged lines are spliced into a clean three-run file, then every run is read back.
TEST(ResultView, ADamagedLineIsNamedAndHidesNoLaterRun)
{
    // Lines of another shape (a row a crash cut short, run into the next run's header) placed
    // among three runs: each is named, and every run and row around them reads as recorded.
    struct Case {
        const char* Name;
        // 0 stands for the line holding the second run's header, which depends on the row count of
        // run 0.
        std::vector<size_t> Before; // the file's lines (0-based) the damaged lines go before
        const char* Message;
    };
    const Case cases[] = {
        { "inside the first run", { 3 }, "line 4 has 2 fields where its header has" },
        { "before the second header", { 0 }, "the line was passed over and the rows after it were read" },
        { "two of them", { 2, 5 }, "line 3 has 2 fields where its header has" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CTempFolder folder;
        const std::string path = folder / "damaged.csv";
        CSettingData config = ConfigWith(true, true, true, true, true, false);
        const Written written = WriteRuns(path, false, Layout::Scan, config, 3);
        std::vector<std::string> lines;
        {
            std::ifstream in(path, std::ios::binary);
            // getline drops the newline, so it is added back; the carriage return stays in the
            // line.
            for (std::string line; std::getline(in, line);)
                lines.push_back(line + "\n");
        }
        const size_t secondHeader = static_cast<size_t>(written.Rows[0]) + 1;
        // Inserting from the last place backward keeps earlier indexes valid; for {2, 5}, index 5
        // is filled first, then 2.
        for (auto at = c.Before.rbegin(); at != c.Before.rend(); ++at) {
            const size_t place = *at == 0 ? secondHeader : *at;
            // The damaged line has only two fields, like a row a crash cut short.
            lines.insert(lines.begin() + static_cast<long>(place), "7,\"2026-12\r\n");
        }
        std::string content;
        for (const std::string& line : lines)
            content += line;
        // trunc replaces the whole file with the spliced content, which the final check compares
        // against.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        for (size_t run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            CLiveViewModel model;
            ResultShown shown;
            ASSERT_TRUE(ReadResultRun(path, run, model, shown)) << shown.Problem;
            // A damaged line outside the run read still leaves that run whole.
            EXPECT_TRUE(shown.Whole);
            EXPECT_EQ(shown.Rows, written.Rows[run]);
            EXPECT_EQ(model.Statistics().Channels().front().Readings, 8 + static_cast<int64_t>(run));
        }
        // The newest run is read to the file's end, past every damaged line.
        CLiveViewModel model;
        ResultShown shown;
        ASSERT_TRUE(ReadResultRun(path, kNewestRun, model, shown)) << shown.Problem;
        EXPECT_EQ(shown.Runs.size(), 3U);
        EXPECT_EQ(shown.Rows, written.Rows[2]);
        ExpectSameStatistics(model.Statistics(), written.Statistics);
        // The partial-view text for the newest run must name the first damaged line met.
        EXPECT_NE(PartialViewText(shown).find(c.Message), std::string::npos) << PartialViewText(shown);
        EXPECT_EQ(ReadAll(path), content) << "the file was changed";
    }
}

TEST(ResultView, TheRunsOwnSetupSnapshotGivesTheLimits)
{
    CTempFolder folder;
    const std::string path = folder / "limits.csv";
    // Two starts left snapshots; a run takes the newest one written before its first row.
    for (const char* name : { "limits.setup-20261213-100000.vxf", "limits.setup-20261213-110000.vxf",
             "limits.setup-20261213-120000.ini", "other.setup-20261213-105900.vxf" })
        std::ofstream(folder / name) << "";
    ResultRun run;
    run.StartStamp = (20435.0) * 86400 + 10.5 * 3600; // 2025-12-13 10:30, before every snapshot
    EXPECT_EQ(SetupSnapshotOf(path, run), "");
    // 10.99 hours is 10:59:24, after the 10:59:00 snapshot of the other file; the 10:00:00
    // snapshot is chosen because the other name is ignored.
    run.StartStamp = (20800.0) * 86400 + 10.99 * 3600; // 2026-12-13 10:59
    EXPECT_EQ(std::filesystem::path(SetupSnapshotOf(path, run)).filename(), "limits.setup-20261213-100000.vxf");
    // Without a start time the newest matching snapshot is taken, not the 12:00 .ini.
    run.StartStamp = -1; // a file without times
    EXPECT_EQ(std::filesystem::path(SetupSnapshotOf(path, run)).filename(), "limits.setup-20261213-110000.vxf");
}

} // namespace

TEST(ResultView, TimesWithoutDatesGoOnPastMidnightOneDayOnce)
{
    // Rows stamped with times only: each that is earlier than the one before by more than half a
    // day has passed midnight, once; the rows after it go on from there.
    struct Case {
        const char* Name;
        std::vector<const char*> Times;
        // Across two midnights, 12:00 then 01:00 is 22 hours back, so 01:00 counts as the next
        // day, 13 h or 46800 s after the first row.
        std::vector<double> Seconds; // since the first row
    };
    const Case cases[] = {
        { "across midnight", { "23:59:58.500", "23:59:59.500", "00:00:00.250", "00:00:01.250", "00:00:02.250" },
            { 0.0, 1.0, 1.75, 2.75, 3.75 } },
        { "across two midnights", { "12:00:00", "23:00:00", "01:00:00", "11:00:00", "23:30:00", "00:30:00" },
            { 0.0, 39600.0, 46800.0, 82800.0, 127800.0, 131400.0 } },
        { "a step back within the day", { "10:00:00", "09:00:00", "10:00:01" }, { 0.0, -3600.0, 1.0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CTempFolder folder;
        // No Date column, so only the times order the rows.
        std::string text = "Number,Time,MeasValue,\r\n";
        for (size_t i = 0; i < c.Times.size(); ++i)
            text += FormatC("%d,\"%s\",1.0E+00\r\n", static_cast<int>(i + 1), c.Times[i]);
        std::ofstream(folder / "t.csv", std::ios::binary) << text;
        std::vector<double> seconds;
        CResultReader reader;
        // Every run is accepted and each row's Seconds is collected in file order.
        EXPECT_EQ(reader.Read(
                      folder / "t.csv", [](size_t, const ResultRun&) { return true; },
                      [&](size_t, const ResultRow& row) {
                          seconds.push_back(row.Seconds);
                          return true;
                      }),
            ResultReadEnd::Whole);
        ASSERT_EQ(seconds.size(), c.Seconds.size());
        for (size_t i = 0; i < seconds.size(); ++i)
            EXPECT_NEAR(seconds[i], c.Seconds[i], 1e-6) << i;
    }
}
