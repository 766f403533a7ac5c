#pragma once

#include <ctime>
#include <string>

#include "acquisition/meas_workers.h"
#include "base/user_prompt.h"
#include "settings/ini_section.h"
#include "settings/meas_set_data.h"
#include "settings/setting_data.h"

class CInstrumentLink;
class IProgressWindow;

// What a run leaves beside its result file so that it can be traced later: the instrument's
// conditions as a settings file (NAME.setup-YYYYMMDD-hhmmss.vxf, loadable as any other) and the
// run's own description (NAME.setup-YYYYMMDD-hhmmss.ini, section [RUN]): which instrument, how
// it was reached, when, by which program, how readings were taken and what a row holds.

// What the [RUN] section says about a run besides its start.
struct RunFacts {
    std::string Idn; // the whole "*idn?" reply
    std::string Model;
    std::string Serial;
    std::string Program; // name and version
    std::string Result; // the result file, named without its folder (the record lies beside it)
    CaptureMethod Method = CaptureMethod::Key;
    double IntervalSec = 0.0;
    int32_t Count = 1;
    std::string Channel; // "FRONT", "SCAN" or the MUX channel measured
};

// "DIR/NAME.setup-YYYYMMDD-hhmmss.EXT" for the result file "DIR/NAME.RESULTEXT" and the local
// start time; a repeat above 1 is added as "-2", "-3", ... before the extension.
[[nodiscard]] std::string SetupPathFor(
    const std::string& resultPath, const std::tm& start, const char* extension, int repeat = 1);

// The start that SetupPathFor wrote into a name, read from what follows ".setup-" ("20261213-145501.vxf"
// or "20261213-145501-2.vxf"), as seconds since 1970 on the local clock; false when it is none.
[[nodiscard]] bool SetupStampOf(const std::string& tail, double& stamp);

// ISO 8601 local time with its offset from UTC: "2026-12-13T11:46:11+01:00".
[[nodiscard]] std::string IsoLocalTime(std::time_t moment);

// The [RUN] keys of a run, in the order written.
[[nodiscard]] IniKeys RunKeys(
    const RunFacts& facts, const CInstrumentLink& link, const CSettingData& config, std::time_t start);

enum class SnapshotResult { Saved, ReadFailed, WriteFailed };

// What a saved snapshot holds, for the run's record in the station's store.
struct SnapshotTaken {
    std::string SettingsPath; // the .vxf file written
    MeasSetData Data; // the conditions read
};

// Reads the instrument's present conditions with the read-all sequence (what it does not report
// is taken from `base`, whose ModelCode must be the instrument's), then writes both files. The
// progress window, when given, shows the read. On failure neither file is left behind and the
// caller tells the operator (kFailedToLoadSettings with `problem`: the request that failed, when
// known; or kFailedToSaveData with `problem`: the file and the system's reason).
[[nodiscard]] SnapshotResult SaveSetupSnapshot(const std::string& resultPath, std::time_t start,
    const MeasSetData& base, const IniKeys& run, CInstrumentLink& link, IUserPrompt& prompt, IProgressWindow* progress,
    std::string& problem, SnapshotTaken* taken = nullptr);

// The offset of the local time from UTC at a moment, in minutes.
[[nodiscard]] int32_t UtcOffsetMinutes(std::time_t moment);

inline constexpr const char* kRunSection = "RUN";
