// "diff": what differs between a settings file and the instrument, or between two settings files,
// one line per item in the operator's words. Exit 0 when equal, 1 when they differ, 2 when
// the comparison could not be made (as diff(1) does, so that scripts can tell them apart).
#include <iostream>

#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "commands/communicate_meas_data.h"
#include "host/settings_diff.h"
#include "host/zero_adjust_run.h" // kFailedToLoadSettings
#include "link/instrument_link.h"
#include "settings/file_manager.h"
#include "settings/model_info.h"

namespace {

constexpr const char* kFileName = "file";
constexpr const char* kInstrumentName = "instrument";
constexpr int kExitDiffer = 1;

struct DiffOptions {
    CCliConnection Connection;
    std::vector<std::string> Files;
};

// Loads a settings file for a model; false, with the loader's reason, when it cannot be read.
[[nodiscard]] bool LoadForDiff(CFileManager& manager, const std::string& path, int32_t model)
{
    // A file cut short or with a stray line would be compared as defaults where it says nothing.
    if (manager.Load(path, model) && manager.CheckWhole())
        return true;
    std::cerr << kFailedToLoadSettings << '\n' << path << ": " << manager.Problem << '\n';
    return false;
}

// `notCompared`: what the comparison left out, told after its result (empty: nothing).
int Report(const MeasSetData& left, const MeasSetData& right, const std::string& leftName, const std::string& rightName,
    const std::string& notCompared = {})
{
    const std::vector<SettingDifference> differences = CompareSettings(left, right);
    if (differences.empty())
        std::cerr << kSettingsEqual << '\n';
    else
        std::cout << DifferenceText(differences, leftName, rightName) << std::flush;
    if (!notCompared.empty())
        std::cerr << notCompared << '\n';
    return differences.empty() ? kExitOk : kExitDiffer;
}

// The instrument's conditions: its model first, then the read-all sequence. The part the
// instrument does not report (the MUX tables while it measures on the front terminals, or the
// front while the MUX is on) is taken from the file, so that only what was read is compared.
[[nodiscard]] bool ReadInstrument(
    CCliConnection& connection, const std::string& path, CFileManager& file, MeasSetData& instrument)
{
    CInstrumentLink& link = InstrumentLink();
    if (!connection.Configure(link))
        return false;
    IUserPrompt& prompt = connection.Prompt();
    CCommunicateMeasData transfer(prompt, link);
    MeasSetData identity;
    if (!transfer.CheckConnection(identity)) {
        link.Close(); // a connect that failed half-way may have left the link open
        prompt.ShowMessage(WithProblem(kFailedToLoadSettings, transfer.Problem()));
        return false;
    }
    if (!LoadForDiff(file, path, identity.ModelCode))
        return false;
    if (file.Data.ModelCode == identity.ModelCode) {
        instrument = file.Data;
    } else {
        InitMeasSetData(instrument, identity.ModelCode);
        instrument.ModelCode = identity.ModelCode;
    }
    std::cerr << "Reading the settings of the " << ModelNameOfCode(identity.ModelCode) << "...\n";
    if (!transfer.ReadAll(instrument)) {
        prompt.ShowMessage(WithProblem(kFailedToLoadSettings, transfer.Problem()));
        return false;
    }
    return true;
}

int RunDiff(DiffOptions& options)
{
    IUserPrompt& prompt = options.Connection.Prompt();
    if (options.Files.size() == 2) {
        // Read as the model with the most keys: the A-TC keys are taken from a file of that model,
        // and every other file keeps the model it names (no family rule joins another to it).
        CFileManager left(prompt);
        CFileManager right(prompt);
        if (!LoadForDiff(left, options.Files[0], kModelVx6208) || !LoadForDiff(right, options.Files[1], kModelVx6208))
            return kExitUsage;
        return Report(left.Data, right.Data, options.Files[0], options.Files[1]);
    }
    CFileManager file(prompt);
    MeasSetData instrument;
    if (!ReadInstrument(options.Connection, options.Files[0], file, instrument))
        return kExitUsage;
    return Report(file.Data, instrument, kFileName, kInstrumentName, NotComparedText(instrument));
}

const CCliRegistration kDiff("diff",
    "Compare a settings file with the instrument's settings, or two settings files (exit 0 equal, 1 different, 2 "
    "not compared)",
    [](CLI::App& sub) -> CliRunner {
        auto options = std::make_shared<DiffOptions>();
        options->Connection.AddOptions(sub);
        sub.add_option("files", options->Files, "FILE (against the instrument) or FILE1 FILE2")
            ->required()
            ->expected(1, 2);
        return [options] { return RunDiff(*options); };
    });

} // namespace
