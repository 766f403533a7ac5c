// "read-settings": read the instrument's measurement settings into a settings file.
#include <iostream>

#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "commands/communicate_meas_data.h"
#include "link/instrument_link.h"
#include "settings/file_manager.h"
#include "settings/model_info.h"
#include "settings/setting_data.h"

namespace {

// This file-local constant is the text shown with the transfer's problem when ReadAll fails.
constexpr const char* kFailedToLoadSettings = "Failed to load settings.";

struct ReadOptions {
    CCliConnection Connection;
    std::string Output;
    std::string Model; // empty: the configured model
};

int RunReadSettings(ReadOptions& options)
{
    // ResolveModel turns an empty --model into the configured model; a refusal exits with the
    // usage status.
    int32_t model = 0;
    if (!options.Connection.ResolveModel(options.Model, model))
        return kExitUsage;
    CInstrumentLink& link = InstrumentLink();
    if (!options.Connection.Configure(link))
        return kExitUsage;
    IUserPrompt& prompt = options.Connection.Prompt();
    CFileManager manager(prompt);
    // The data starts from the model's defaults and its model code before anything is read.
    InitMeasSetData(manager.Data, model);
    manager.Data.ModelCode = model;
    {
        CCommunicateMeasData transfer(prompt, link);
        // A model mismatch exits 1 without an extra message here.
        if (!transfer.CheckModel(manager.Data, model))
            return kExitFailure;
        if (!transfer.ReadAll(manager.Data)) {
            prompt.ShowMessage(WithProblem(kFailedToLoadSettings, transfer.Problem()));
            return kExitFailure;
        }
    }
    // Save is reached only after a complete read, so a failed read never writes the output file.
    if (!manager.Save(options.Output)) {
        prompt.ShowMessage(kFailedToSaveSettings);
        return kExitFailure;
    }
    return kExitOk;
}

const CCliRegistration kReadSettings(
    "read-settings", "Read the instrument's measurement settings into a settings file", [](CLI::App& sub) -> CliRunner {
        auto options = std::make_shared<ReadOptions>();
        options->Connection.AddOptions(sub);
        sub.add_option("-o,--output", options->Output, "Settings file to write")->required();
        sub.add_option("--model", options->Model, "Model code the instrument must be (default: the configured model)");
        return [options] { return RunReadSettings(*options); };
    });

} // namespace
