#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/result_view.h"
#include "store/result_store.h"

// View ▸ "History...": the station's runs from its results store, filtered, and every measurement
// of one part's serial, without a window. The store is read only; a capture may write to it at
// the same time (WAL).

enum class HistoryResult { Any, Passed, Failed, NotCompleted };
inline constexpr std::array<const char*, 4> kHistoryResultItems = { "All", "Passed", "Failed", "Not completed" };
inline constexpr const char* kEnterDate = "Enter a date as YYYY-MM-DD.";

// Dates are the station's own calendar days (the run's start at its UTC offset), both included.
struct HistoryFilter {
    std::string Since, Until; // "YYYY-MM-DD"; empty: no bound
    std::string Lot, Operator, PartNo; // exact; empty: any
    HistoryResult Result = HistoryResult::Any;
    std::string Station; // exact; empty: any (a line's runs come from many)
};

struct HistoryRun {
    int64_t Id = 0;
    int64_t StartMs = 0;
    int32_t UtcOffsetMin = 0;
    std::string Station, Operator, Lot, PartNo, Model, InstrumentSerial, Method, Channel, ResultPath, Cause;
    RunEnd Ended = RunEnd::Running;
    int64_t Rows = 0; // rows with readings (gap rows not counted)
    int64_t Failed = 0; // of them, rows whose part failed
};

struct HistoryMeasurement {
    int64_t RunId = 0;
    int64_t TimeMs = 0;
    int32_t UtcOffsetMin = 0;
    int32_t Number = 0;
    int32_t Retest = 0;
    bool Failed = false;
    std::string Serial, Judgement, FailedChannels, Station, Operator, Lot, PartNo;
};

// A day "YYYY-MM-DD" as days since 1970-01-01; false when it is no date.
[[nodiscard]] bool ParseDay(const std::string& text, int64_t& days);
// "YYYY-MM-DD hh:mm:ss" of a UTC time at an offset.
[[nodiscard]] std::string StationTime(int64_t utcMs, int32_t offsetMin);

inline constexpr std::array<const char*, 11> kHistoryRunColumns
    = { "Start", "Station", "Operator", "Lot", "Part No.", "Instrument", "Method", "Rows", "Failed", "Yield %", "End" };
inline constexpr std::array<const char*, 9> kHistoryPartColumns
    = { "Time", "Serial No.", "Judgement", "Failed channels", "Retest", "Lot", "Operator", "Part No.", "Station" };
[[nodiscard]] std::string HistoryRunCell(const HistoryRun& run, size_t column);
[[nodiscard]] std::string HistoryPartCell(const HistoryMeasurement& found, size_t column);

// Where History's runs come from: the station's store, or the line's server. Every call returns
// false with Problem() when the source cannot be read.
class IHistorySource {
public:
    virtual ~IHistorySource() = default;
    // The runs the filter lets through, newest first; false with kEnterDate for a bad date.
    [[nodiscard]] virtual bool ListRuns(const HistoryFilter& filter, std::vector<HistoryRun>& runs) = 0;
    // Every measurement of a serial, newest first.
    [[nodiscard]] virtual bool FindSerial(const std::string& serial, std::vector<HistoryMeasurement>& found) = 0;
    // A stored run read into the live view's model as ReadResultRun reads a file's run:
    // shown.Runs holds that one run; `setup` gets its conditions when it kept them.
    [[nodiscard]] virtual bool ReadRun(
        int64_t runId, CLiveViewModel& model, ResultShown& shown, const ResultRunObserver& observer, std::string& setup)
        = 0;
    [[nodiscard]] virtual const std::string& Problem() const = 0;
    // Where the runs come from, for the window's title: the store's file name, or the server.
    [[nodiscard]] virtual std::string Name() const = 0;
};

// What every source reads of a stored run before its rows.
struct StoredRunHead {
    std::string Channel; // "FRONT", "SCAN" or the MUX channel
    int64_t StartMs = 0;
    int32_t UtcOffsetMin = 0;
    std::string SetupText; // the conditions it was taken under, as the store keeps them
    // The channels its readings hold, by number, with the run's name of each (empty: none).
    std::vector<std::pair<int32_t, std::string>> Measured;
};
using StoredRowReader = std::function<bool(const std::function<bool(const StoreRow&)>&)>;
// The rows `forEachRow` gives read into the live view's model as a result file's run is read.
// False when the rows cannot be read.
[[nodiscard]] bool ReadStoredRun(const StoredRunHead& head, const StoredRowReader& forEachRow, CLiveViewModel& model,
    ResultShown& shown, const ResultRunObserver& observer);

// The days of a filter as bounds on the station's local time in ms (nullopt: no bound); false
// when a day is no date.
[[nodiscard]] bool HistoryBounds(
    const HistoryFilter& filter, std::optional<int64_t>& since, std::optional<int64_t>& until);

// The station's store.
class CHistoryQueries final : public IHistorySource {
public:
    explicit CHistoryQueries(CResultStore& store)
        : m_store(store)
    {
    }
    [[nodiscard]] bool ListRuns(const HistoryFilter& filter, std::vector<HistoryRun>& runs) override;
    [[nodiscard]] bool FindSerial(const std::string& serial, std::vector<HistoryMeasurement>& found) override;
    [[nodiscard]] bool ReadRun(int64_t runId, CLiveViewModel& model, ResultShown& shown,
        const ResultRunObserver& observer, std::string& setup) override;
    [[nodiscard]] const std::string& Problem() const override { return m_problem; }
    [[nodiscard]] std::string Name() const override;

private:
    bool Fail(const std::string& what);

    CResultStore& m_store;
    std::string m_problem;
};
