#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/report_data.h"

class CResultStore;

// Where a report's rows come from: a run of a result file (its setup snapshot and run record
// beside it when there are), a run of the station's store, or every run of a lot in the store.
// Each returns false with `problem`, in the operator's words, when there is nothing to report.

// `run` is 0-based; kNewestRun (result_view.h) picks the file's last run.
[[nodiscard]] bool ReportFromFile(const std::string& path, size_t run, ReportData& data, std::string& problem);
// The run whose UUID is `uuid` or begins with it.
[[nodiscard]] bool ReportFromStoredRun(
    CResultStore& store, const std::string& uuid, ReportData& data, std::string& problem);
// The UUID of the run with the store's id `runId`; false when there is none.
[[nodiscard]] bool StoredRunUuid(CResultStore& store, int64_t runId, std::string& uuid);
[[nodiscard]] bool ReportFromLot(CResultStore& store, const std::string& lot, ReportData& data, std::string& problem);

inline constexpr const char* kReportUnknownRun = "There is no run %s in the store.";
inline constexpr const char* kReportAmbiguousRun = "%s names more than one run; give more of its UUID.";
inline constexpr const char* kReportUnknownLot = "There is no run of lot %s in the store.";
