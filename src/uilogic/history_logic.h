#pragma once

#include <array>
#include <cstdint>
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

// The store's questions. Every call returns false with Problem() when the store cannot be read.
class CHistoryQueries {
public:
    explicit CHistoryQueries(CResultStore& store)
        : m_store(store)
    {
    }
    // The runs the filter lets through, newest first; false with kEnterDate for a bad date.
    [[nodiscard]] bool ListRuns(const HistoryFilter& filter, std::vector<HistoryRun>& runs);
    // Every measurement of a serial, newest first.
    [[nodiscard]] bool FindSerial(const std::string& serial, std::vector<HistoryMeasurement>& found);
    // A stored run read into the live view's model as ReadResultRun reads a file's run:
    // shown.Runs holds that one run; `setup` gets its conditions when it kept them.
    [[nodiscard]] bool ReadRun(int64_t runId, CLiveViewModel& model, ResultShown& shown,
        const ResultRunObserver& observer, std::string& setup);
    const std::string& Problem() const { return m_problem; }

private:
    bool Fail(const std::string& what);

    CResultStore& m_store;
    std::string m_problem;
};
