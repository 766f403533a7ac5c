#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/live_view_model.h"
#include "recording/result_reader.h"
#include "settings/meas_set_data.h"

// Showing a run of a result file as the live view shows a run in progress: its rows are fed to
// the live view's model in the order recorded, with the row's time since the run's first row, so
// that the trend, the map, the statistics and the summary of a file are those of the live run.

inline constexpr size_t kNewestRun = std::numeric_limits<size_t>::max();

// What was read of a file to show one of its runs.
struct ResultShown {
    std::vector<ResultRun> Runs; // every run read, oldest first (the file's runs when Whole)
    size_t Run = 0; // the run shown
    int64_t Rows = 0; // its rows shown, gap rows included
    bool Whole = true; // false: only rows 1 to Rows could be shown (Problem says why)
    std::string Problem; // why the rest was not shown, or why nothing could be
    std::string Skipped; // the lines of the file passed over (the rest was read), for the operator
};

// Sees each run begin and each row of the run shown, besides the model (the window's map).
struct ResultRunObserver {
    std::function<void(const ResultRun&)> Begin;
    std::function<void(const ResultRun&, const ResultRow&)> Row;
    // Called every few thousand rows with the rows read; false stops the reading, and what was
    // read is shown.
    std::function<bool(int64_t rows)> Progress;
};

// Puts one row of a past run into the model: a gap row marks where the link was lost (lostAt, NaN
// while none is open), and the loss is drawn once the run goes on after it, as in a live run.
void AddShownRow(CLiveViewModel& model, const ResultRun& run, const ResultRow& row, double& lostAt);

// Reads run `run` (kNewestRun: the file's last) into the model, which is emptied first; its
// statistics judge capability against the limits of the run's setup snapshot (none without one). False,
// with shown.Problem, when the file is no result file or has no such run; a file that can be read
// only in part is shown in part (shown.Whole false). The file is opened for reading only.
[[nodiscard]] bool ReadResultRun(const std::string& path, size_t run, CLiveViewModel& model, ResultShown& shown,
    const ResultRunObserver& observer = {});

// Writes the readings of one channel (kFrontChannelName: the front terminals) of run `run` as
// CSV: seconds since the run's first row, the value as recorded ("C" decimal point), and its
// judgement (the channel's in a scan, else the comparator's); a lost link as a "LINK LOST" row.
// False with the reason when the file cannot be read or `out` cannot be written; `out` is never
// the result file itself.
[[nodiscard]] bool WriteChannelReadings(
    const std::string& path, size_t run, const std::string& channel, const std::string& out, std::string& problem);

// "Rows 1 to N shown; the rest could not be read (why)." for a partial view, the lines passed over
// for a view read around them; empty for a whole one.
[[nodiscard]] std::string PartialViewText(const ResultShown& shown);

// The settings file a run's start left beside its result file (NAME.setup-YYYYMMDD-hhmmss.vxf): the
// newest one written no later than the run's first row. Empty when there is none.
[[nodiscard]] std::string SetupSnapshotOf(const std::string& resultPath, const ResultRun& run);
// Reads the conditions of a setup snapshot; false when it cannot be read.
[[nodiscard]] bool LoadSetupSnapshot(const std::string& path, MeasSetData& data);
// The same from the snapshot's text (as the station's store keeps it); false when empty or unreadable.
[[nodiscard]] bool LoadSetupText(const std::string& text, MeasSetData& data);
