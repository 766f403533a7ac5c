// The station's results store beside the text file: 6-channel MUX scan rows recorded to the text
// file alone and to the text file and the store (one transaction per row, as a capture writes
// them), then the `yield --by channel` and `--by day` aggregates over a store of many readings (one
// run that goes on past midnight of the station's clock), the bytes a reading takes and the peak
// memory while the store grows (it should stay flat); last, `db import` of a 6-channel MUX scan
// result file.
// Usage: bench_store [READINGS] [ROWS] [IMPORTED]: READINGS in the aggregated store (default
// 10,000,000), ROWS recorded in the append comparison (default 20,000), IMPORTED rows in the file
// imported (default 1,000,000); 0 leaves that part out. Prints figures; never asserts on time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "acquisition/step_arrays.h"
#include "base/numeric_locale.h"
#include "base/user_prompt.h"
#include "bench_rows.h"
#include "recording/result_reader.h"
#include "recording/save_file.h"
#include "store/result_store.h"
#include "store/store_import.h"
#include "store/store_queries.h"

namespace {

constexpr int kChannels = 6;

double PeakMiB()
{
    rusage usage {};
    (void)::getrusage(RUSAGE_SELF, &usage); // cannot fail for RUSAGE_SELF
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Row `number` of a scan: every 50th part fails on one channel.
void FillScan(long number, StepArrays& steps, StoreRow& row)
{
    FillStoreRow(number, kChannels, 20, row);
    for (int channel = 0; channel < kChannels; ++channel) {
        const StoreReading& reading = row.Readings[static_cast<size_t>(channel)];
        steps.Values[static_cast<size_t>(channel)] = reading.ValueText;
        steps.Comps[static_cast<size_t>(channel)] = reading.Comparator;
        steps.Judges[static_cast<size_t>(channel)] = reading.Judge;
        steps.Names[static_cast<size_t>(channel)] = "R" + std::to_string(channel + 1);
    }
}

// Rows per second recording `rows` scans to a text file, and to the store as well when given.
double RecordRows(const std::string& folder, const std::string& name, long rows, CResultStore* store)
{
    CSettingData config(folder);
    CRecordingPrompt prompt;
    CSaveFileMuxScan recorder(config, kChannels, prompt);
    if (!recorder.Open(folder + "/" + name))
        return 0.0;
    StepArrays steps;
    StoreRow row;
    const auto start = std::chrono::steady_clock::now();
    for (long number = 1; number <= rows; ++number) {
        FillScan(number, steps, row);
        if (!recorder.Record(
                static_cast<int>(number), steps.Values, steps.Comps, steps.Judges, steps.Names, row.TotalJudge, ""))
            return 0.0;
        if (store != nullptr && !store->AppendRow(row)) {
            std::fprintf(stderr, "%s\n", store->Problem().c_str());
            return 0.0;
        }
    }
    if (!recorder.Finish())
        return 0.0;
    return static_cast<double>(rows) / SecondsSince(start);
}

// Rows per second importing a result file of `rows` scans into a new store, as `db import` does.
double ImportRows(const std::string& folder, long rows)
{
    CSettingData config(folder);
    config.SaveTimeMs = 1;
    CRecordingPrompt prompt;
    const std::string path = folder + "/imported.csv";
    {
        CSaveFileMuxScan recorder(config, kChannels, prompt);
        if (!recorder.Open(path))
            return 0.0;
        StepArrays steps;
        StoreRow row;
        for (long number = 1; number <= rows; ++number) {
            FillScan(number, steps, row);
            if (!recorder.Record(static_cast<int>(number - 1), steps.Values, steps.Comps, steps.Judges, steps.Names,
                    row.TotalJudge, ""))
                return 0.0;
        }
        if (!recorder.Finish())
            return 0.0;
    }
    // The file read alone, to tell the reading's share from the store's.
    CResultReader reader;
    int64_t read = 0;
    const auto readStart = std::chrono::steady_clock::now();
    (void)reader.Read(
        path, [](size_t, const ResultRun&) { return true; },
        [&read](size_t, const ResultRow&) { return ++read > 0; }); // the count below tells a short read
    std::printf("import read_only rows %lld rows_per_s %.0f\n", static_cast<long long>(read),
        static_cast<double>(read) / SecondsSince(readStart));
    const double peakBefore = PeakMiB();
    CResultStore store;
    if (!store.Open(folder + "/imported.sqlite")) {
        std::fprintf(stderr, "%s\n", store.Problem().c_str());
        return 0.0;
    }
    CStoreImport import(store);
    ImportCounts counts;
    const auto start = std::chrono::steady_clock::now();
    if (!import.Import(path, counts) || counts.RowsAdded != rows) {
        std::fprintf(
            stderr, "import: %s (%lld rows)\n", import.Problem().c_str(), static_cast<long long>(counts.RowsAdded));
        return 0.0;
    }
    const double seconds = SecondsSince(start);
    store.Close();
    std::printf("import rows %ld in %.2f s peak_mib before %.1f after %.1f\n", rows, seconds, peakBefore, PeakMiB());
    return static_cast<double>(rows) / seconds;
}

// Fills a store with `readings` readings in batches (as an import does), printing the peak memory.
bool BuildStore(CResultStore& store, long readings)
{
    StoreRun run;
    run.Station = "BENCH";
    run.Channel = "SCAN";
    run.UtcOffsetMin = 300; // 12:00 to 21:15 UTC is 17:00 to 02:15 at UTC+05:00: two days
    if (!store.BeginRun(run, {}))
        return false;
    const long rows = readings / kChannels;
    std::vector<StoreRow> batch(10000);
    StepArrays steps;
    for (long first = 1; first <= rows; first += static_cast<long>(batch.size())) {
        batch.resize(static_cast<size_t>(std::min<long>(static_cast<long>(batch.size()), rows - first + 1)));
        for (size_t i = 0; i < batch.size(); ++i)
            FillScan(first + static_cast<long>(i), steps, batch[i]);
        if (!store.AppendRows(batch)) {
            std::fprintf(stderr, "%s\n", store.Problem().c_str());
            return false;
        }
        if ((first - 1) % 200000 == 0)
            std::printf("readings %ld peak_mib %.1f\n", (first - 1) * kChannels, PeakMiB());
    }
    return store.EndRun(RunEnd::Completed, {});
}

// Passed and failed readings per group, as `db yield --by` asks it; the seconds it took.
double YieldBy(sqlite3* db, YieldGroup by, const char* name)
{
    const auto start = std::chrono::steady_clock::now();
    CStoreQueries queries(db);
    std::vector<YieldLine> lines;
    if (!queries.Yield(by, {}, lines))
        return -1.0;
    const double seconds = SecondsSince(start);
    for (const YieldLine& line : lines)
        std::printf("%s %s passed %lld failed %lld\n", name, line.Group.c_str(), static_cast<long long>(line.Passed),
            static_cast<long long>(line.Failed));
    return seconds;
}

// The append comparison: rows per second to the text file alone and with the store.
bool AppendFigures(const std::string& root, long rows)
{
    CResultStore store;
    if (!store.Open(root + "/append.sqlite")) {
        std::fprintf(stderr, "%s\n", store.Problem().c_str());
        return false;
    }
    StoreRun run;
    run.Station = "BENCH";
    if (!store.BeginRun(run, {}))
        return false;
    const double fileOnly = RecordRows(root, "file-only.csv", rows, nullptr);
    const double withStore = RecordRows(root, "with-store.csv", rows, &store);
    (void)store.EndRun(RunEnd::Completed, {}); // only the figures matter here
    store.Close();
    std::printf("append rows_per_s file %.0f file+store %.0f store_us_per_row %.1f ratio_append %.3f\n", fileOnly,
        withStore, 1.0e6 / withStore - 1.0e6 / fileOnly, withStore / fileOnly);
    return true;
}

// The aggregate: a store of `readings` readings built, `yield --by channel` over it, its size.
bool AggregateFigures(const std::string& root, long readings)
{
    CResultStore store;
    const auto buildStart = std::chrono::steady_clock::now();
    if (!store.Open(root + "/aggregate.sqlite") || !BuildStore(store, readings)) {
        std::fprintf(stderr, "%s\n", store.Problem().c_str());
        return false;
    }
    const double buildSeconds = SecondsSince(buildStart);
    store.Close();
    // A new connection, as the CLI opens the store for one question.
    if (!store.Open(root + "/aggregate.sqlite"))
        return false;
    const double yieldSeconds = YieldBy(store.Handle(), YieldGroup::Channel, "channel");
    const double daySeconds = YieldBy(store.Handle(), YieldGroup::Day, "day");
    sqlite3_stmt* size = nullptr;
    double bytes = 0.0;
    if (sqlite3_prepare_v2(store.Handle(), "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size", -1,
            &size, nullptr)
            == SQLITE_OK
        && sqlite3_step(size) == SQLITE_ROW)
        bytes = sqlite3_column_double(size, 0);
    sqlite3_finalize(size);
    store.Close();
    std::printf("stored readings %ld in %.1f s (%.0f readings/s)\n", readings, buildSeconds,
        static_cast<double>(readings) / buildSeconds);
    std::printf("yield_by_channel_s %.3f yield_by_day_s %.3f bytes_per_reading %.1f "
                "peak_mib %.1f\n",
        yieldSeconds, daySeconds, bytes / static_cast<double>(readings), PeakMiB());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const long readings = argc > 1 ? std::atol(argv[1]) : 10000000;
    const long rows = argc > 2 ? std::atol(argv[2]) : 20000;
    const long imported = argc > 3 ? std::atol(argv[3]) : 1000000;
    char pattern[] = "/tmp/vx-bench-store-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (folder == nullptr)
        return 1;
    const std::string root = folder;
    const bool done = (rows <= 0 || AppendFigures(root, rows)) && (readings <= 0 || AggregateFigures(root, readings));
    double importRate = 0.0;
    if (done && imported > 0)
        importRate = ImportRows(root, imported);
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (!done || (imported > 0 && importRate <= 0.0))
        return 1;
    if (imported > 0)
        std::printf("import_rows_per_s %.0f\n", importRate);
    return 0;
}
