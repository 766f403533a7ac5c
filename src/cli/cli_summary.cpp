// "summary": the per-channel statistics of a result file already written, as a capture prints
// them at its end.
#include <iostream>

#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "host/result_view.h"

namespace {

struct SummaryOptions {
    std::string File;
    int Run = 0; // 1-based; 0: the last
    std::string Csv;
    std::string Config; // where the marginal band is configured
};

int RunSummary(const SummaryOptions& options)
{
    if (OutputIsAnInput("--csv", options.Csv, { options.File }))
        return kExitUsage;
    CLiveViewModel model(TrendLimits { 2, 2 }); // the trend is not shown: keep it small
    // The capability's limits are the run's own, from the setup snapshot beside the file.
    model.SetMarginPercent(ConfiguredMarginPercent(options.Config));
    ResultShown shown;
    const size_t run = options.Run > 0 ? static_cast<size_t>(options.Run - 1) : kNewestRun;
    if (!ReadResultRun(options.File, run, model, shown)) {
        std::cerr << shown.Problem << '\n';
        return kExitFailure;
    }
    const ResultRun& chosen = shown.Runs[shown.Run];
    std::cerr << FormatC("Run %llu of %llu%s%s, %lld row(s)\n", static_cast<unsigned long long>(shown.Run + 1),
        static_cast<unsigned long long>(shown.Runs.size()), chosen.Started.empty() ? "" : ", started ",
        chosen.Started.c_str(), static_cast<long long>(shown.Rows));
    PrintStatistics(model.Statistics(), false);
    if (const std::string partial = PartialViewText(shown); !partial.empty())
        std::cerr << partial << '\n';
    if (!options.Csv.empty() && !WriteSummary(options.Csv, model.Statistics()))
        return kExitFailure;
    return shown.Whole ? kExitOk : kExitFailure;
}

const CCliRegistration kSummary(
    "summary", "Print the per-channel statistics of a result file", [](CLI::App& sub) -> CliRunner {
        auto options = std::make_shared<SummaryOptions>();
        sub.add_option("file", options->File, "A text result file or .xlsx workbook written by a capture")->required();
        sub.add_option("--run", options->Run, "Which run of the file, from 1 (the default is the last)")
            ->check(CLI::PositiveNumber);
        sub.add_option("--csv", options->Csv, "Also write the statistics as CSV to this file");
        AddConfigOption(sub, options->Config);
        return [options] { return RunSummary(*options); };
    });

} // namespace
