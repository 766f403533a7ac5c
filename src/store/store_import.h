#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recording/result_reader.h"
#include "store/result_store.h"

class CImportQueue;
struct ImportBlock;

// Result files into the store, and result files compared with the store.
//
// Importing: every run of a text file (any separator, either decimal mark) or workbook becomes a
// stored run, its rows read with the result reader on a thread of their own and written many to a
// statement, thousands to a transaction. A run is known by its
// result file's path and the time of its first row: a run already in the store under that file with
// a first row at that time (to the file's precision) is passed over, whether an earlier import or
// the capture itself stored it. So importing a file twice adds nothing, and importing a file a
// capture has since appended to adds only the new runs (a hash of the whole file would change with
// every run appended and bring the earlier runs in again).

// The facts a file itself does not hold, filled by the caller from what lies beside it (the setup
// snapshot): called once a run's first row is known, before the run is stored.
using DescribeRun = std::function<void(
    const std::string& path, const ResultRun& run, StoreRun& stored, std::vector<StoreChannel>& channels)>;

struct ImportCounts {
    int64_t RunsAdded = 0;
    int64_t RunsKnown = 0; // already in the store
    int64_t RowsAdded = 0;
    int64_t RowsRead = 0;
};

class CStoreImport {
public:
    explicit CStoreImport(CResultStore& store)
        : m_store(store)
    {
    }

    void SetDescribe(DescribeRun describe) { m_describe = std::move(describe); }
    // Called every `every` rows read with the rows read so far in this file.
    void SetProgress(std::function<void(int64_t rows)> progress, int64_t every)
    {
        m_progress = std::move(progress);
        m_every = every;
    }

    // Imports one file. False with Problem() when it is no result file, cannot be read whole (the
    // rows read before the fault are kept), or the store refuses a row.
    [[nodiscard]] bool Import(const std::string& path, ImportCounts& counts);
    [[nodiscard]] const std::string& Problem() const { return m_problem; }

private:
    struct State;
    [[nodiscard]] bool WriteBlocks(State& state, CImportQueue& queue);
    [[nodiscard]] bool StartRun(State& state, const ImportBlock& block);
    [[nodiscard]] bool Commit(State& state);
    [[nodiscard]] bool EndRun(State& state);
    [[nodiscard]] bool Known(const State& state, int64_t firstMs, int64_t precisionMs, bool& known);

    CResultStore& m_store;
    DescribeRun m_describe;
    std::function<void(int64_t)> m_progress;
    int64_t m_every = 0;
    std::string m_problem;
};

// The local clock's offset from UTC over the last half hour asked: a million rows ask mostly within
// one, and offsets change on the hour or half hour only.
struct LocalClockCache {
    int64_t HalfHour = INT64_MIN;
    int64_t OffsetSeconds = 0;
};

// The UTC milliseconds of a time the result reader read on the station's local clock (seconds since
// 1970 as if the clock were UTC), and the clock's offset from UTC then, in minutes.
[[nodiscard]] int64_t UtcMsOfLocal(
    double localSeconds, int32_t* utcOffsetMin = nullptr, LocalClockCache* cache = nullptr);

// The local-clock seconds a run's rows count from: 0 when the file dates its rows. A file with times
// but no dates counts them from midnight: the day is then the file's last change; a file without
// times starts at that change.
[[nodiscard]] double LocalBaseOf(const std::string& path, const ResultRun& run);
// The local-clock seconds of a row of that run.
[[nodiscard]] double LocalSecondsOf(double base, const ResultRun& run, const ResultRow& row);

// The channel each position of a run's rows measured: 0 on the front terminals; on the MUX the
// channel whose name the header gives (from `known`, the snapshot's channels, else the number in
// the name "CH05"), else the position's number.
[[nodiscard]] std::vector<int32_t> ChannelsOfLayout(const ResultLayout& layout, const std::vector<StoreChannel>& known);

// A row read from a file as the store keeps it; `number` counts the run's rows that are no gap.
void ToStoreRow(
    const ResultRun& run, const ResultRow& row, const std::vector<int32_t>& channels, int32_t number, StoreRow& stored);

// What differs between a stored run and its result file.
struct RunDifference {
    bool FileRead = false; // the file could be read and holds the run
    int64_t FileRows = 0;
    int64_t StoreRows = 0;
    std::vector<std::string> OnlyInFile; // "row N, TIME" of each row the store lacks (the first few)
    std::vector<std::string> OnlyInStore;
    std::string Problem; // why the file could not be compared
};

// Compares the stored run (its rows in order) with the run of `path` that began at `firstMs`. Rows
// are matched by time (to the file's precision) and value texts.
[[nodiscard]] bool CompareRunWithFile(const std::string& path, int64_t firstMs,
    const std::function<bool(const std::function<bool(const StoreRow&)>&)>& storedRows, RunDifference& difference);
