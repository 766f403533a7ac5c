// "db export RUN -o FILE": a stored run written again by the capture's own recorders, so that the
// file is the one the capture wrote (in its dialect, or as a workbook). What a row holds and how it
// is written is the run's, not the present configuration's: the capture wrote it into the record
// of the run beside its result file (NAME.setup-...ini, [RUN]), which the stored conditions name;
// without that record the run's header in its result file gives the columns. Each row's temperature
// is the one the store kept with it (none for a row stored before it kept them).
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_db.h"
#include "cli/cli_registry.h"
#include "host/result_view.h"
#include "host/setup_snapshot.h"
#include "recording/result_reader.h"
#include "recording/save_result.h"
#include "settings/setting_data.h"
#include "store/store_queries.h"

namespace {

constexpr const char* kLayoutFromHeader
    = "No record of the run lies beside %s: its columns are those of the file's header; its separator, decimal mark "
      "and time those of the configuration.";
constexpr const char* kLayoutFromSettings
    = "Neither the record of the run nor its result file %s tells what a row held: the columns are those of the "
      "configuration.";

// The settings that shape a row, by their names in the run's record (the configuration's names).
using LayoutField = int32_t CSettingData::*;
constexpr std::array<std::pair<const char*, LayoutField>, 9> kLayoutKeys { {
    { "SaveDataIndex", &CSettingData::SaveDataIndex },
    { "SaveDate", &CSettingData::SaveDate },
    { "SaveTime", &CSettingData::SaveTime },
    { "SaveTimeMs", &CSettingData::SaveTimeMs },
    { "SaveJudge", &CSettingData::SaveJudge },
    { "SaveMuxJudge", &CSettingData::SaveMuxJudge },
    { "SaveTemp", &CSettingData::SaveTemp },
    { "Separator", &CSettingData::Separator },
    { "Decimal", &CSettingData::Decimal },
} };

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A stored time as the result reader reads the file's stamps: seconds on the station's clock.
double LocalSeconds(int64_t utcMs, int32_t utcOffsetMin)
{
    return static_cast<double>(utcMs + int64_t { utcOffsetMin } * 60000) / 1000.0;
}

// The layout from the record the capture left beside its result file: the record of the snapshot
// whose conditions the run stored. A run that stored none took no snapshot, and a record beside
// its file would be another run's.
bool LayoutFromRecord(const StoreRun& run, CSettingData& config)
{
    if (run.SetupText.empty() || run.ResultPath.empty())
        return false;
    ResultRun started;
    started.StartStamp = std::floor(LocalSeconds(run.StartMs, run.UtcOffsetMin));
    const std::string snapshot = SetupSnapshotOf(run.ResultPath, started);
    if (snapshot.empty() || FileText(snapshot) != run.SetupText)
        return false;
    const auto keys
        = ReadIniSection(snapshot.substr(0, snapshot.size() - std::string_view(".vxf").size()) + ".ini", kRunSection);
    std::array<int32_t, kLayoutKeys.size()> values {};
    for (size_t i = 0; i < kLayoutKeys.size(); ++i) {
        const auto found = keys.find(kLayoutKeys[i].first);
        char* end = nullptr;
        const long value = found == keys.end() ? 0 : std::strtol(found->second.c_str(), &end, 10);
        if (found == keys.end() || found->second.empty() || *end != '\0')
            return false;
        values[i] = static_cast<int32_t>(value);
    }
    for (size_t i = 0; i < kLayoutKeys.size(); ++i)
        config.*kLayoutKeys[i].second = values[i];
    return true;
}

// The columns from the header of the run in its result file: the run whose first row has the
// stored first row's time (to the file's second), or the file's only run.
bool LayoutFromHeader(const StoreRun& run, int64_t firstRowMs, CSettingData& config)
{
    if (run.ResultPath.empty())
        return false;
    const double wanted = LocalSeconds(firstRowMs, run.UtcOffsetMin);
    CResultReader reader;
    std::optional<ResultLayout> layout;
    (void)reader.Read(
        run.ResultPath, [](size_t, const ResultRun&) { return true; },
        [&](size_t index, const ResultRow& row) {
            const ResultRun& read = reader.Runs()[index];
            if (row.Place == 1 && read.StartStamp >= 0 && std::fabs(read.StartStamp - wanted) < 1.0)
                layout = read.Layout;
            return !layout.has_value();
        }); // a file read in part still may hold the run; without it the configuration stands
    if (!layout.has_value() && reader.Runs().size() == 1)
        layout = reader.Runs().front().Layout;
    if (!layout.has_value())
        return false;
    config.SaveDataIndex = layout->Number >= 0 ? 1 : 0;
    config.SaveDate = layout->Date >= 0 ? 1 : 0;
    config.SaveTime = layout->Time >= 0 ? 1 : 0;
    config.SaveJudge = layout->Comp[0] >= 0 ? 1 : 0;
    config.SaveMuxJudge = layout->Judge[0] >= 0 ? 1 : 0;
    config.SaveTemp = layout->Temperature >= 0 ? 1 : 0;
    return true;
}

// Gives `config` the run's layout, telling on stderr where it came from when not from the record.
// False when the store cannot be read.
bool TakeRunLayout(IRunQueries& queries, int64_t runId, const StoreRun& run, CSettingData& config)
{
    if (LayoutFromRecord(run, config))
        return true;
    // The station's store and the line's server alike give the rows in the order recorded: the
    // first one read is the first the file holds.
    int64_t firstMs = 0;
    if (!queries.ForEachRow(runId, [&firstMs](const StoreRow& row) {
            firstMs = row.TimeMs;
            return false;
        }))
        return false;
    if (LayoutFromHeader(run, firstMs, config))
        std::cerr << FormatC(kLayoutFromHeader, run.ResultPath.c_str()) << '\n';
    else
        std::cerr << FormatC(kLayoutFromSettings, run.ResultPath.c_str()) << '\n';
    return true;
}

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
    if (!TakeRunLayout(queries, id, run, config)) {
        std::cerr << "The store could not be read: " << queries.Problem() << '\n';
        return kExitFailure;
    }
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
            written = recorder->Record(std::max(row.Number - 1, 0), steps.Values, steps.Comps, steps.Judges,
                steps.Names, row.TotalJudge, row.Temperature);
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
