// "db export RUN -o FILE": a stored run written again by the capture's own recorders, so that the
// file is the one the capture wrote (in the configured dialect, or as a workbook).
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_db.h"
#include "cli/cli_registry.h"
#include "recording/save_result.h"
#include "settings/setting_data.h"
#include "store/store_queries.h"

namespace {

struct ExportOptions {
    DbOptions Db;
    std::string Run;
    std::string Output;
};

bool IsWorkbookName(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension == ".xlsx" || extension == ".XLSX";
}

// The recorders write the local time of each stamp: make local time the station's at the run's
// start, so that the times read as they did in the capture's file wherever the export runs.
void UseStationZone(int32_t utcOffsetMin)
{
    const int32_t magnitude = utcOffsetMin < 0 ? -utcOffsetMin : utcOffsetMin;
    // POSIX zones count west of Greenwich as positive.
    const std::string zone = FormatC("UTC%c%02d:%02d", utcOffsetMin > 0 ? '-' : '+', magnitude / 60, magnitude % 60);
#ifdef _WIN32
    // The C runtime reads TZ in the same form, west of Greenwich positive.
    (void)_putenv_s("TZ", zone.c_str()); // fails only without memory; the local zone then stands
    _tzset();
#else
    (void)setenv("TZ", zone.c_str(), 1); // fails only without memory; the local zone then stands
    tzset();
#endif
}

// The positions of the run's rows: the first row that holds readings tells.
int StepsOf(IRunQueries& queries, int64_t runId)
{
    int steps = 1;
    (void)queries.ForEachRow(runId, [&steps](const StoreRow& row) {
        if (row.Gap)
            return true;
        steps = std::max<int>(1, static_cast<int>(row.Readings.size()));
        return false;
    }); // a failed read shows again when the rows are written
    return steps;
}

int RunExport(const ExportOptions& options)
{
    std::error_code error;
    if (std::filesystem::exists(options.Output, error)) {
        std::cerr << options.Output << " already exists; export writes a new file.\n";
        return kExitFailure;
    }
    DbBackend backend;
    if (const int status = OpenBackend(options.Db, backend); status != kExitOk)
        return status;
    IRunQueries& queries = *backend.Queries;
    int64_t id = 0;
    StoreRun run;
    StoredEnd end;
    std::vector<StoreChannel> channels;
    const RunLookup lookup = queries.FindRun(options.Run, id, run, end, channels);
    if (lookup != RunLookup::Found)
        return ReportRunLookup(static_cast<int>(lookup), options.Run, queries.Problem());

    CSettingData config;
    if (!options.Db.Config.empty())
        config.IniFile = options.Db.Config;
    config.Load();
    UseStationZone(run.UtcOffsetMin);
    const bool workbook = IsWorkbookName(options.Output);
    CStderrPrompt prompt;
    const auto recorder
        = CreateRecorder(workbook ? SaveTarget::Excel : SaveTarget::File, run.Channel != kStoreFrontName,
            run.Channel == "SCAN", config, StepsOf(queries, id), prompt, workbook ? options.Output : std::string());
    if (!recorder->Open(workbook ? run.InstrumentSerial : options.Output)) {
        std::cerr << kFailedToOpenFile << '\n' << options.Output << '\n';
        return kExitFailure;
    }
    StepArrays steps;
    bool written = true;
    int64_t rows = 0;
    const bool read = queries.ForEachRow(id, [&](const StoreRow& row) {
        if (row.Gap) {
            written = recorder->RecordGap(static_cast<std::time_t>(row.TimeMs / 1000), steps.Names);
        } else {
            (void)ToStepArrays(row, channels, steps); // the recorder takes the positions it was made for
            recorder->StampNextRow(row.TimeMs);
            written = recorder->Record(
                std::max(row.Number - 1, 0), steps.Values, steps.Comps, steps.Judges, steps.Names, row.TotalJudge, {});
        }
        rows += written ? 1 : 0;
        return written;
    });
    const bool finished = recorder->Finish();
    if (!read) {
        std::cerr << "The store could not be read: " << queries.Problem() << '\n';
        return kExitFailure;
    }
    if (!written || !finished) {
        std::cerr << "Failed to save data.\n" << recorder->KeptIn() << '\n';
        return kExitFailure;
    }
    std::cerr << FormatC("%lld row(s) written to ", static_cast<long long>(rows)) << options.Output << '\n';
    return kExitOk;
}

} // namespace

void AddDbExport(CLI::App& db, std::vector<std::pair<CLI::App*, std::function<int()>>>& runners)
{
    auto* sub = db.add_subcommand("export", "Write a stored run as the capture wrote it (text file or .xlsx)");
    auto options = std::make_shared<ExportOptions>();
    sub->add_option("run", options->Run, "The run's UUID or the start of it")->required();
    sub->add_option("-o,--output", options->Output, "The file to write: .xlsx for a workbook, else text")->required();
    AddStoreOptions(*sub, options->Db);
    AddServerOption(*sub, options->Db);
    runners.emplace_back(sub, [options] { return RunExport(*options); });
}
