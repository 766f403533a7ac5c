// "report": one self-contained HTML file for a run of a result file, a stored run or a lot, to
// print or to hand over.
#include <ctime>
#include <iostream>

#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_db.h"
#include "cli/cli_registry.h"
#include "host/meas_controller.h"
#include "host/report_html.h"
#include "host/report_sources.h"
#include "host/result_view.h"
#include "host/setup_snapshot.h"

#ifndef VX_VERSION
// Used only when the build does not define VX_VERSION; the value ends up in the report's Generator
// line, e.g. "vx6207-cli 0.0.0".
#define VX_VERSION "0.0.0"
#endif

namespace {

// Printed when RunReport counts zero sources or more than one, for example FILE together with
// --lot.
constexpr const char* kOneSource = "Give one of FILE, --run-id or --lot.";

// Filled by the "report" parser below and read once by RunReport; exactly one of File, RunId and
// Lot may be non-empty.
struct ReportOptions {
    std::string File;
    int Run = 0; // 1-based; 0: the last
    std::string RunId;
    std::string Lot;
    std::string Output;
    DbOptions Db;
};

// Checks the source count, reads the report data from the store (run or lot) or from the file,
// stamps generator and time, then saves one HTML file.
int RunReport(const ReportOptions& options)
{
    // Each non-empty source counts 1: FILE plus --lot gives 2, none gives 0, and either way it is
    // a usage error.
    const int sources = static_cast<int>(!options.File.empty()) + static_cast<int>(!options.RunId.empty())
        + static_cast<int>(!options.Lot.empty());
    if (sources != 1) {
        std::cerr << kOneSource << '\n';
        return kExitUsage;
    }
    const bool stored = options.File.empty();
    // Refuses an output path that is one of the inputs: the store file for a stored run or lot,
    // else the result file itself.
    if (OutputIsAnInput("-o", options.Output, { stored ? StoreFileOf(options.Db) : options.File }))
        return kExitUsage;
    ReportData data;
    std::string problem;
    bool read = false;
    if (stored) {
        CResultStore store;
        if (const int status = OpenStore(options.Db, store); status != kExitOk)
            return status;
        // The count above leaves exactly one of RunId and Lot set here, so an empty Lot means a
        // run id.
        read = options.Lot.empty() ? ReportFromStoredRun(store, options.RunId, data, problem)
                                   : ReportFromLot(store, options.Lot, data, problem);
    } else {
        // --run 3 selects index 2; the default 0 becomes kNewestRun, the file's last run.
        const size_t run = options.Run > 0 ? static_cast<size_t>(options.Run - 1) : kNewestRun;
        read = ReportFromFile(options.File, run, data, problem);
    }
    if (!read) {
        std::cerr << problem << '\n';
        return kExitFailure;
    }
    data.Generator = std::string("vx6207-cli ") + VX_VERSION;
    data.Generated = IsoLocalTime(std::time(nullptr));
    if (!SaveReport(options.Output, data, problem)) {
        std::cerr << kFailedToSaveData << '\n' << problem << '\n';
        return kExitFailure;
    }
    // A partial report is still written and exits with success; only the note on standard error
    // tells it apart.
    if (!data.Partial.empty())
        std::cerr << data.Partial << '\n';
    return kExitOk;
}

// Options live in a shared_ptr that the returned runner captures, so they outlive this setup
// lambda; --run needs FILE, and --run-id and --lot exclude FILE and each other.
const CCliRegistration kReport("report",
    "Write a run's or a lot's report as one self-contained HTML file (print it, or hand it over)",
    [](CLI::App& sub) -> CliRunner {
        auto options = std::make_shared<ReportOptions>();
        CLI::Option* file = sub.add_option("file", options->File, "A text result file or .xlsx workbook");
        sub.add_option("--run", options->Run, "Which run of the file, from 1 (the default is the last)")
            ->check(CLI::PositiveNumber)
            ->needs(file);
        CLI::Option* runId
            = sub.add_option("--run-id", options->RunId, "A run of the results store: its UUID or the start of it")
                  ->excludes(file);
        sub.add_option("--lot", options->Lot, "Every run of this lot in the results store")->excludes(file, runId);
        sub.add_option("-o,--output", options->Output, "The HTML file to write")->required();
        AddStoreOptions(sub, options->Db);
        return [options] { return RunReport(*options); };
    });

} // namespace
