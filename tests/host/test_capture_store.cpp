// Captures against the simulator that feed the station's results store: every row the file has is
// in the store with the same texts, a store that cannot take the run refuses the Start before
// anything is recorded, a full store stops the capture as a full disk does, two captures share
// one store, and a run that never ended is named at the next Start.
#include <gtest/gtest.h>

#include <sqlite3.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif
#include <thread>

#include "base/file_io.h"
#include "host/host_rig.h"
#include "host/store_feed.h"
#include "recording/result_reader.h"

namespace {

// StoredRow is one row of the store's row table with its readings. Values and Comps run in
// parallel, one entry per channel in channel order. A NULL total judgement shows as an empty
// Total.
struct StoredRow {
    int Number = 0;
    std::string Serial;
    int Retest = 0;
    bool Gap = false;
    std::string Total;
    std::vector<std::string> Values; // by channel
    std::vector<std::string> Comps;
};

// A NULL column comes back as an empty string, so callers compare with "" in every case.
std::string Text(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Runs a query and hands each result row on.
template <typename OnRow> bool Query(sqlite3* db, const std::string& sql, OnRow onRow)
{
    // A prepare failure is reported as a non-fatal test failure carrying the SQL and SQLite's
    // message. Stepping stops at the first result that is not a row, so a step error ends the loop
    // silently, like the end of the rows.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        return false;
    }
    while (sqlite3_step(statement) == SQLITE_ROW)
        onRow(statement);
    sqlite3_finalize(statement);
    return true;
}

// The store read with plain SQL, as any other program would read it.
class CStoreReader {
public:
    explicit CStoreReader(const std::string& path)
    {
        // The store is opened read-only, so the checks cannot change what the capture wrote. A
        // failed open is an expectation, not an assertion, so the test goes on.
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
    }
    ~CStoreReader() { sqlite3_close(m_db); }

    // The where text is spliced into the SQL as given; the default "1" selects every row. The
    // first query collects the rows and their ids. Readings are fetched per row afterwards, once
    // the first statement is finalised.
    std::vector<StoredRow> Rows(const std::string& where = "1")
    {
        std::vector<StoredRow> rows;
        std::vector<int64_t> ids;
        (void)Query(m_db,
            "SELECT row.id, number, serial, retest, gap, (SELECT text FROM judgement WHERE id = total_judge) "
            "FROM row JOIN run ON run.id = row.run_id WHERE "
                + where + " ORDER BY row.id",
            [&](sqlite3_stmt* s) {
                ids.push_back(sqlite3_column_int64(s, 0));
                // Values and Comps start empty here and are filled by the per-row reading queries
                // below.
                rows.push_back({ sqlite3_column_int(s, 1), Text(s, 2), sqlite3_column_int(s, 3),
                    sqlite3_column_int(s, 4) != 0, Text(s, 5), {}, {} });
            });
        for (size_t i = 0; i < rows.size(); ++i) {
            (void)Query(m_db,
                "SELECT value_text, (SELECT text FROM judgement WHERE id = comparator) FROM reading WHERE row_id = "
                    + std::to_string(ids[i]) + " ORDER BY channel",
                [&](sqlite3_stmt* s) {
                    rows[i].Values.push_back(Text(s, 0));
                    rows[i].Comps.push_back(Text(s, 1));
                });
        }
        return rows;
    }
    // One text of the runs, newest last: "column" of each.
    std::vector<std::string> RunTexts(const std::string& column)
    {
        std::vector<std::string> texts;
        (void)Query(
            m_db, "SELECT " + column + " FROM run ORDER BY id", [&](sqlite3_stmt* s) { texts.push_back(Text(s, 0)); });
        return texts;
    }

private:
    sqlite3* m_db = nullptr;
};

// The rows of a result file read back as any reader of results reads them.
std::vector<ResultRow> FileRows(const std::string& path)
{
    std::vector<ResultRow> rows;
    CResultReader reader;
    EXPECT_EQ(reader.Read(
                  path, [](size_t, const ResultRun&) { return true; },
                  [&](size_t, const ResultRow& row) {
                      rows.push_back(row);
                      return true;
                  }),
        ResultReadEnd::Whole)
        << reader.Problem();
    return rows;
}

// Every file row is the store row at its place: the same values and comparator texts, channel by channel.
void ExpectSameRows(const std::vector<ResultRow>& file, const std::vector<StoredRow>& store, const std::string& name,
    bool workbook = false)
{
    // The size is asserted first, so indexing both vectors below stays in range. Gap rows are
    // compared only on the gap flag. Other rows must match on number and on each channel's value
    // and comparator text, for as many channels as the store holds.
    ASSERT_EQ(file.size(), store.size()) << name;
    for (size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(store[i].Gap, file[i].Gap) << name << " row " << i;
        if (file[i].Gap)
            continue;
        EXPECT_EQ(store[i].Number, file[i].Place) << name << " row " << i;
        ASSERT_FALSE(store[i].Values.empty()) << name << " row " << i;
        for (size_t position = 0; position < store[i].Values.size(); ++position) {
            // A workbook keeps a value as a number; a text file, as the text the store has.
            if (workbook)
                EXPECT_DOUBLE_EQ(std::stod(store[i].Values[position]), std::stod(file[i].Steps.Values[position]))
                    << name << " row " << i;
            else
                EXPECT_EQ(store[i].Values[position], file[i].Steps.Values[position]) << name << " row " << i;
            EXPECT_EQ(store[i].Comps[position], file[i].Steps.Comps[position]) << name << " row " << i;
        }
    }
}

SimOptions Front()
{
    SimOptions options;
    options.Model = "VX6207";
    return options;
}

// A rig whose captures feed a store in its folder.
struct StoreRig : SessionRig {
    // Every capture from this rig writes to results.sqlite in the rig folder. The operator, lot,
    // part number and station set here are what the tests later read back from the run table.
    explicit StoreRig(SimOptions options)
        : SessionRig(std::move(options))
    {
        Rig.Request.StorePath = Rig.Folder + "/results.sqlite";
        Rig.Request.Operator = "Ann";
        Rig.Request.Lot = "L7";
        Rig.Request.PartNo = "HX-100";
        Rig.Config.Station = "LINE-3";
    }
};

} // namespace

TEST(CaptureStore, EveryRecordedRowIsInTheStoreAsInTheFile)
{
    SimOptions triggered = Front();
    // The simulator raises a trigger every 5 ms, so trigger mode has readings to record.
    triggered.TriggerEveryMs = 5;
    const struct {
        const char* Name;
        SimOptions Options;
        CaptureMethod Method;
        // Key mode gets one press per serial. An empty serial is a press without one, and a
        // repeated serial is expected to count as a retest.
        std::vector<std::string> Serials; // key mode: one press each
        int Count;
        SaveTarget Destination;
        const char* Channel;
        // Retests expected in the store per press. In the first case the second SN-1 gets 1, while
        // the blank serial and SN-2 get 0.
        std::vector<int> Retests;
    } cases[] = {
        { "front, key with serials", Front(), CaptureMethod::Key, { "SN-1", "", "SN-1", "SN-2" }, 1, SaveTarget::File,
            "FRONT", { 0, 0, 1, 0 } },
        { "front, interval", Front(), CaptureMethod::Interval, {}, 4, SaveTarget::File, "FRONT", {} },
        { "front, trigger", triggered, CaptureMethod::Trigger, {}, 3, SaveTarget::File, "FRONT", {} },
        { "front, interval into a workbook", Front(), CaptureMethod::Interval, {}, 3, SaveTarget::Excel, "FRONT", {} },
        { "MUX scan, key with serials", MuxOptions({ 1, 2, 5 }, "AUTO"), CaptureMethod::Key, { "A-1", "A-2", "A-1" }, 1,
            SaveTarget::File, "SCAN", { 0, 0, 1 } },
        { "MUX scan, interval", MuxOptions({ 1, 3 }, "AUTO"), CaptureMethod::Interval, {}, 3, SaveTarget::File, "SCAN",
            {} },
        { "MUX channel, key with a serial", MuxOptions({ 1, 2, 3 }, "OFF", 2), CaptureMethod::Key, { "M-9", "" }, 1,
            SaveTarget::File, "2", { 0, 0 } },
        { "MUX channel, interval", MuxOptions({ 1, 2, 3 }, "OFF", 2), CaptureMethod::Interval, {}, 3, SaveTarget::Excel,
            "2", {} },
    };
    for (const auto& c : cases) {
        StoreRig rig(c.Options);
        RunRequest request = rig.Rig.Request;
        request.Method = c.Method;
        request.Count = c.Count;
        // Only trigger mode gets a record limit, equal to the count; the other methods pass 0.
        request.RecordLimit = c.Method == CaptureMethod::Trigger ? c.Count : 0;
        request.ChannelNo = 2;
        request.Destination = c.Destination;
        request.WorkbookPath = c.Destination == SaveTarget::Excel ? rig.Rig.Folder + "/results.xlsx" : "";
        ASSERT_EQ(rig.Session.Start(request), StartResult::Started) << c.Name << rig.Rig.Prompt.Texts.size();
        for (const std::string& serial : c.Serials)
            rig.Session.QueueCapture(serial);
        if (c.Method == CaptureMethod::Key)
            rig.Session.StopWhenServed();
        ASSERT_TRUE(rig.RunUntilIdle()) << c.Name;
        // The message after the assertion is built only when it fails, that is when Texts is
        // non-empty, so front() is never reached on an empty list.
        EXPECT_TRUE(rig.Rig.Prompt.Texts.empty()) << c.Name << ": " << rig.Rig.Prompt.Texts.front();

        const std::vector<ResultRow> file
            = FileRows(c.Destination == SaveTarget::Excel ? request.WorkbookPath : request.FilePath);
        CStoreReader store(request.StorePath);
        const std::vector<StoredRow> stored = store.Rows();
        // The expected row count is one per press in key mode, otherwise the requested count. For
        // example, "MUX scan, key with serials" expects 3.
        const size_t expected = c.Method == CaptureMethod::Key ? c.Serials.size() : static_cast<size_t>(c.Count);
        EXPECT_EQ(file.size(), expected) << c.Name;
        ExpectSameRows(file, stored, c.Name, c.Destination == SaveTarget::Excel);
        // The loop is bounded by both sizes, so a short store gives failures here rather than
        // reads past the end.
        for (size_t i = 0; i < c.Serials.size() && i < stored.size(); ++i) {
            EXPECT_EQ(stored[i].Serial, c.Serials[i]) << c.Name << " row " << i;
            EXPECT_EQ(stored[i].Retest, c.Retests[i]) << c.Name << " row " << i;
        }
        // The run's channel text is FRONT for the front terminals, SCAN for a MUX scan, or the
        // channel number for a single MUX channel.
        EXPECT_EQ(store.RunTexts("channel"), std::vector<std::string> { c.Channel }) << c.Name;
        EXPECT_EQ(store.RunTexts("ended"), std::vector<std::string> { "1" }) << c.Name; // completed
        EXPECT_EQ(
            store.RunTexts("operator || '/' || lot || '/' || part_no"), std::vector<std::string> { "Ann/L7/HX-100" })
            << c.Name;
        EXPECT_EQ(
            store.RunTexts("(SELECT name FROM station WHERE id = station_id)"), std::vector<std::string> { "LINE-3" })
            << c.Name;
    }
}

// Each case leaves an unusable store path: a directory, a CSV in place of a database, a schema
// newer than the store's, or a missing folder. Start must answer RecorderFailed with a single
// prompt. Nothing may reach the instrument, and no result or .setup- file may be left behind.
TEST(CaptureStore, AStoreThatCannotBeOpenedRefusesTheStartAndNothingIsRecorded)
{
    const struct {
        const char* Name;
        std::function<std::string(const std::string& folder)> Make; // returns the store's path
    } cases[] = {
        { "a folder",
            [](const std::string& folder) {
                std::filesystem::create_directory(folder + "/store");
                return folder + "/store";
            } },
        { "no database",
            [](const std::string& folder) {
                std::ofstream(folder + "/results.sqlite") << "Number,MeasValue\n1,+1.0E+00\n";
                return folder + "/results.sqlite";
            } },
        { "a newer schema",
            [](const std::string& folder) {
                sqlite3* db = nullptr;
                (void)sqlite3_open((folder + "/results.sqlite").c_str(), &db);
                (void)sqlite3_exec(db, "CREATE TABLE t(x); PRAGMA user_version = 99;", nullptr, nullptr, nullptr);
                sqlite3_close(db);
                return folder + "/results.sqlite";
            } },
        { "a folder that is not there", [](const std::string& folder) { return folder + "/none/results.sqlite"; } },
    };
    for (const auto& c : cases) {
        StoreRig rig(Front());
        // With SaveSetup on, a conditions file would otherwise be written; the .setup- count below
        // proves Start stopped before even that.
        rig.Rig.Config.SaveSetup = 1; // not even the conditions are kept beside the file
        RunRequest request = rig.Rig.Request;
        request.Method = CaptureMethod::Interval;
        request.StorePath = c.Make(rig.Rig.Folder);
        EXPECT_EQ(rig.Session.Start(request), StartResult::RecorderFailed) << c.Name;
        ASSERT_EQ(rig.Rig.Prompt.Texts.size(), 1U) << c.Name;
        const std::string& text = rig.Rig.Prompt.Texts.front();
        // The prompt must begin with kFailedToOpenFile, a newline, the store path and ": ".
        EXPECT_EQ(text.rfind(std::string(kFailedToOpenFile) + "\n" + request.StorePath + ": ", 0), 0U)
            << c.Name << ": " << text;
        // The 3 covers the newline, colon and space, so the size check demands a reason after the
        // path.
        EXPECT_GT(text.size(), std::string(kFailedToOpenFile).size() + request.StorePath.size() + 3) << c.Name;
        EXPECT_FALSE(rig.Session.Running()) << c.Name;
        EXPECT_TRUE(rig.Rig.Sim.ReceivedLines().empty()) << c.Name;
        EXPECT_FALSE(std::filesystem::exists(request.FilePath)) << c.Name;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(rig.Rig.Folder))
            files += entry.path().string().find(".setup-") != std::string::npos ? 1 : 0;
        EXPECT_EQ(files, 0U) << c.Name;
    }
}

// The store sits on a 400k tmpfs while the text file stays in the rig folder. The count of 100000
// is there so the store fills long before the run would end. Mounting needs privileges, so the
// test is skipped where the mount fails.
TEST(CaptureStore, AFullStoreStopsTheCaptureAsAFullDiskDoesAndKeepsTheRows)
{
#ifdef _WIN32
    GTEST_SKIP() << "a small file system is mounted on Linux only";
#else
    StoreRig rig(Front());
    const std::string disk = rig.Rig.Folder + "/disk";
    std::filesystem::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=400k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    RunRequest request = rig.Rig.Request;
    request.Method = CaptureMethod::Interval;
    request.Count = 100000;
    request.StorePath = disk + "/results.sqlite";
    ASSERT_EQ(rig.Session.Start(request), StartResult::Started);
    EXPECT_TRUE(rig.RunUntilIdle());
    const CMeasController& controller = rig.Session.Controller();
    // The capture must end with an error and one prompt starting with kFailedToSaveData, a
    // newline, the store path and ": ".
    EXPECT_TRUE(controller.EndedWithError());
    ASSERT_EQ(rig.Rig.Prompt.Texts.size(), 1U);
    EXPECT_EQ(
        rig.Rig.Prompt.Texts.front().rfind(std::string(kFailedToSaveData) + "\n" + request.StorePath + ": ", 0), 0U)
        << rig.Rig.Prompt.Texts.front();
    // The row the store refused is in the file, counted; every one before it is in both.
    const std::vector<ResultRow> file = FileRows(request.FilePath);
    // RowsRecorded counts the file's rows, including the last one the store could not take.
    EXPECT_EQ(file.size(), static_cast<size_t>(controller.RowsRecorded()));
    ASSERT_GT(file.size(), 1U);
    std::vector<StoredRow> stored;
    {
        CStoreReader store(request.StorePath);
        stored = store.Rows();
    }
    // The store holds exactly one row fewer than the file. That missing row must be the last,
    // since every earlier row is compared in place.
    EXPECT_EQ(stored.size() + 1, file.size());
    ExpectSameRows(std::vector<ResultRow>(file.begin(), file.end() - 1), stored, "full store");
    (void)::umount(disk.c_str()); // teardown
#endif
}

// Two rigs, one front and one MUX scan, share one store path. Each runs 25 interval readings on
// its own thread at the same time, and both runs must end completed with 25 rows each.
TEST(CaptureStore, TwoCapturesWritingToOneStoreAtOnceBothComplete)
{
    StoreRig first(Front());
    StoreRig second(MuxOptions({ 1, 2, 3 }, "AUTO"));
    constexpr int kRows = 25;
    RunRequest request = first.Rig.Request;
    request.Method = CaptureMethod::Interval;
    request.Count = kRows;
    second.Rig.Request.StorePath = request.StorePath;
    {
        // The station's store is there before its captures (two creating one file at once is the
        // store's own case).
        CResultStore existing;
        ASSERT_TRUE(existing.Open(request.StorePath)) << existing.Problem();
    }
    // These flags are written by the other thread and read only after join.
    bool secondStarted = false;
    bool secondEnded = false;
    std::thread other([&] {
        RunRequest mux = second.Rig.Request;
        mux.Method = CaptureMethod::Interval;
        mux.Count = kRows;
        secondStarted = second.Session.Start(mux) == StartResult::Started;
        // RunUntilIdle is skipped when the Start failed, so a refused start counts as not ended.
        secondEnded = secondStarted && second.RunUntilIdle();
    });
    const bool firstStarted = first.Session.Start(request) == StartResult::Started;
    const bool firstEnded = firstStarted && first.RunUntilIdle();
    other.join();
    for (StoreRig* rig : { &first, &second })
        EXPECT_TRUE(rig->Rig.Prompt.Texts.empty()) << rig->Rig.Prompt.Texts.front();
    ASSERT_TRUE(firstStarted && firstEnded && secondStarted && secondEnded);
    for (StoreRig* rig : { &first, &second })
        EXPECT_EQ(rig->Session.Controller().RowsRecorded(), kRows);
    CStoreReader store(request.StorePath);
    EXPECT_EQ(store.RunTexts("ended"), (std::vector<std::string> { "1", "1" }));
    EXPECT_EQ(store.RunTexts("(SELECT COUNT(*) FROM row WHERE run_id = run.id)"),
        (std::vector<std::string> { std::to_string(kRows), std::to_string(kRows) }));
    EXPECT_EQ(store.Rows("run.channel = 'FRONT'").size(), static_cast<size_t>(kRows));
    // Only the MUX scan run's rows are compared with the second rig's file; the front run is
    // checked by count only.
    ExpectSameRows(FileRows(second.Rig.Request.FilePath), store.Rows("run.channel = 'SCAN'"), "MUX scan");
}

// A run is left open in the store for a result file with one row, as a killed capture would leave
// it. When no one holds the file, the next Start must warn with the run's Uuid, its file and its
// row count. When a lock on the file is held, Start must stay silent.
TEST(CaptureStore, TheNextStartNamesARunThatNeverEndedUnlessItsCaptureStillWrites)
{
    for (const bool stillWritten : { false, true }) {
        StoreRig rig(Front());
        const std::string killedFile = rig.Rig.Folder + "/killed.csv";
        std::ofstream(killedFile) << "Number,MeasValue,CompJudge,\r\n1,+1.0000E+00,IN,\r\n";
        StoreRun killed;
        {
            CResultStore store;
            ASSERT_TRUE(store.Open(rig.Rig.Request.StorePath)) << store.Problem();
            killed.Station = "LINE-3";
            killed.ResultPath = killedFile;
            // A fixed start time in milliseconds.
            killed.StartMs = 1'765'000'000'000;
            // The warning is later expected to carry killed.Uuid, so BeginRun is relied on to fill
            // it in.
            ASSERT_TRUE(store.BeginRun(killed, {}));
            StoreRow row;
            row.Number = 1;
            row.Readings.push_back({ 0, "+1.0000E+00", 1.0, "IN", "" });
            ASSERT_TRUE(store.AppendRow(row));
            store.Close(); // as a killed capture leaves it: running
        }
        // The lock is declared outside the branch, so it is held through the Start and the whole
        // run.
        CFileLock writer;
        if (stillWritten) {
            ASSERT_EQ(writer.Acquire(killedFile, false), LockOutcome::Locked);
        }
        RunRequest request = rig.Rig.Request;
        request.Method = CaptureMethod::Interval;
        request.Count = 1;
        ASSERT_EQ(rig.Session.Start(request), StartResult::Started);
        EXPECT_TRUE(rig.RunUntilIdle());
        if (stillWritten) {
            EXPECT_TRUE(rig.Rig.Prompt.Texts.empty()) << rig.Rig.Prompt.Texts.front();
            continue;
        }
        ASSERT_EQ(rig.Rig.Prompt.Texts.size(), 1U);
        const std::string& warning = rig.Rig.Prompt.Texts.front();
        EXPECT_NE(warning.find("The run " + killed.Uuid + " "), std::string::npos) << warning;
        EXPECT_NE(warning.find(killedFile), std::string::npos) << warning;
        EXPECT_NE(warning.find("holds 1 row(s)"), std::string::npos) << warning;
    }
}

// Each case ends the capture in a different way and checks the run row. The ended code is 1 for
// the count reached, 2 for an operator stop and 3 for an error, and a cause is kept only on error.
// The descriptive fields and the conditions read at Start are checked as well.
TEST(CaptureStore, TheRunIsDescribedAndEndsInTheStoreAsTheCaptureEnded)
{
    SimOptions closing = Front();
    // The simulator hangs up after 12 lines, which ends the capture with an error.
    closing.CloseAfterLines = 12;
    const struct {
        const char* Name;
        SimOptions Options;
        bool OperatorStops;
        const char* File; // empty: the rig's
        const char* Ended;
        const char* Cause; // the start of the cause kept
    } cases[] = {
        { "the count reached", Front(), false, "", "1", "" },
        { "stopped by the operator", Front(), true, "", "2", "" },
        { "the instrument hung up", closing, false, "", "3", "Failed to capture measurement results.\n" },
        { "the file on a full disk", Front(), false, "/dev/full", "3", "Failed to save data.\n/dev/full: " },
    };
    for (const auto& c : cases) {
        // The full-disk case is skipped where /dev/full does not exist.
        if (std::string(c.File) == "/dev/full" && !std::filesystem::exists("/dev/full"))
            continue;
        StoreRig rig(c.Options);
        // The conditions' read would meet the hang-up first, and would be kept beside /dev/full.
        const bool setup = c.Options.CloseAfterLines == 0 && c.File[0] == '\0';
        rig.Rig.Config.SaveSetup = setup ? 1 : 0;
        RunRequest request = rig.Rig.Request;
        request.Method = CaptureMethod::Interval;
        // The operator-stop case runs slowly and nearly without end, so only the Stop ends it. The
        // others take 20 readings at no interval and end on the count.
        request.IntervalSec = c.OperatorStops ? 0.1 : 0.0;
        request.Count = c.OperatorStops ? 100000 : 20;
        request.Program = "vx6207-test 1.2.3";
        request.Note = "first article";
        if (c.File[0] != '\0')
            request.FilePath = c.File;
        ASSERT_EQ(rig.Session.Start(request), StartResult::Started) << c.Name;
        if (c.OperatorStops) {
            // The rig is pumped until two rows are recorded, with 20000 as the limit, so the stop
            // lands in a running capture.
            ASSERT_TRUE(rig.Rig.Host.Pump([&] { return rig.Rig.Sink.Recorded.size() >= 2; }, 20000)) << c.Name;
            (void)rig.Session.Stop(); // a false result is retried through WM_MEAS_END
        }
        ASSERT_TRUE(rig.RunUntilIdle()) << c.Name;
        CStoreReader store(request.StorePath);
        EXPECT_EQ(store.RunTexts("ended"), std::vector<std::string> { c.Ended }) << c.Name;
        const std::string cause = store.RunTexts("cause").front();
        EXPECT_EQ(cause.rfind(c.Cause, 0), 0U) << c.Name << ": " << cause;
        // The cause is empty exactly when the case expects none.
        EXPECT_EQ(cause.empty(), c.Cause[0] == '\0') << c.Name << ": " << cause;
        EXPECT_EQ(store.RunTexts("end_ms >= start_ms").front(), "1") << c.Name;
        EXPECT_EQ(store.RunTexts("program || ' ' || version || ' / ' || note"),
            std::vector<std::string> { "vx6207-test 1.2.3 / first article" })
            << c.Name;
        EXPECT_EQ(store.RunTexts("model || ' ' || instrument_serial || ' ' || interface || ' ' || method"),
            std::vector<std::string> { "VX6207 123456 LAN INTERVAL" })
            << c.Name;
        // The IDN must start with the simulator's maker and model, and the port must be on
        // 127.0.0.1.
        EXPECT_EQ(store.RunTexts("idn LIKE 'ZORVI,VX6207,%' AND port LIKE '127.0.0.1:%'").front(), "1") << c.Name;
        // The conditions read at Start: the settings file's text and the front terminals' unit.
        if (!setup)
            continue;
        EXPECT_EQ(store.RunTexts("instr(setup_text, 'MODEL,') > 0").front(), "1") << c.Name;
        // There must be exactly one front-terminal channel row, channel 0, with a non-empty unit.
        EXPECT_EQ(store.RunTexts("(SELECT COUNT(*) FROM run_channel WHERE channel = 0 AND unit <> '')").front(), "1")
            << c.Name;
    }
}
