// "write-settings": send a settings file to the instrument.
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

// Connection is a member, so its options and prompt stay with the rest of the command's state.
struct WriteOptions {
    CCliConnection Connection;
    std::string Input;
    std::string Model; // empty: the configured model
};

// The settings file is loaded for the resolved model before the link is configured, so a bad file
// fails without touching the instrument; the connected model is then checked before anything is
// written.
int RunWriteSettings(WriteOptions& options)
{
    int32_t model = 0;
    if (!options.Connection.ResolveModel(options.Model, model))
        return kExitUsage;
    IUserPrompt& prompt = options.Connection.Prompt();
    CFileManager manager(prompt);
    if (!LoadSettingsFileFor(manager, options.Input, model))
        return kExitFailure;
    CInstrumentLink& link = InstrumentLink();
    if (!options.Connection.Configure(link))
        return kExitUsage;
    CCommunicateMeasData transfer(prompt, link);
    // Connects and identifies; a different model shows kModelMismatch and nothing is sent.
    if (!transfer.CheckModel(manager.Data, model))
        return kExitFailure;
    if (!transfer.WriteAll(manager.Data)) {
        prompt.ShowMessage(kFailedToSendSettings);
        return kExitFailure;
    }
    return kExitOk;
}

const CCliRegistration kWriteSettings(
    "write-settings", "Send a settings file to the instrument", [](CLI::App& sub) -> CliRunner {
        auto options = std::make_shared<WriteOptions>();
        options->Connection.AddOptions(sub);
        // CLI::ExistingFile makes the parser reject a path that does not exist before
        // RunWriteSettings starts.
        sub.add_option("file", options->Input, "Settings file to send")->required()->check(CLI::ExistingFile);
        sub.add_option("--model", options->Model, "Model code the instrument must be (default: the configured model)");
        return [options] { return RunWriteSettings(*options); };
    });

} // namespace
