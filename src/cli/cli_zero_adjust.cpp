// "zero-adjust": the instrument's zero adjustment, as the measurement settings dialog runs it:
// mirror the conditions, start, poll for the end every 200 ms, read the values back, save them.
#include <atomic>
#include <csignal>
#include <iostream>

#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "commands/communicate_meas_data.h"
#include "host/zero_adjust_run.h"
#include "link/instrument_link.h"
#include "settings/file_manager.h"
#include "settings/model_info.h"
#include "settings/setting_data.h"

namespace {

// Set from the SIGINT handler and polled by CZeroAdjustRun::Wait; atomic because it is written
// inside a signal handler.
std::atomic<bool> g_stop { false };
// Only raises g_stop; the wait loop notices it and reports Aborted.
void OnInterrupt(int)
{
    g_stop = true;
}

// Empty Settings mirrors what the instrument holds now; empty Output saves nothing.
struct ZeroOptions {
    CCliConnection Connection;
    std::string Model;
    std::string Settings;
    std::string Output;
};

// Prints only the slots whose zero adjustment is on: the front ranges up to the model's range
// count, then, with MUX on, each channel of the selected measurement method under its pin name.
void PrintValues(const MeasSetData& data)
{
    const MeasCondition& front = data.Front.Cond;
    for (int i = 0; i < ZeroAdjustRangeCount(data.ModelCode); ++i) {
        const auto slot = static_cast<size_t>(i);
        if (front.ZeroAdjOn[slot])
            std::cout << "front range " << i << ": " << front.ZeroAdjValue[slot] << '\n';
    }
    if (!data.MuxOn)
        return;
    const auto& pins = data.Pins(data.MuxMeasMethod);
    const auto& channels = data.Channels(data.MuxMeasMethod);
    for (size_t channel = 0; channel < kMuxChannels; ++channel) {
        for (size_t slot = 0; slot < kZeroAdjSlots; ++slot) {
            if (channels[channel].ZeroAdjOn[slot])
                std::cout << pins[channel].Name << " range " << slot << ": " << channels[channel].ZeroAdjValue[slot]
                          << '\n';
        }
    }
}

// Checks the model, asks the operator, loads the conditions to mirror, starts the adjustment,
// waits until it is done or interrupted, then prints and optionally saves the read-back values.
int RunZeroAdjust(ZeroOptions& options)
{
    int32_t model = 0;
    if (!options.Connection.ResolveModel(options.Model, model))
        return kExitUsage;
    IUserPrompt& prompt = options.Connection.Prompt();
    CInstrumentLink& link = InstrumentLink();
    if (!options.Connection.Configure(link))
        return kExitUsage;
    CCommunicateMeasData transfer(prompt, link);
    // A blank record of the model is all CheckModel needs; the real conditions replace it below.
    MeasSetData record;
    InitMeasSetData(record, model);
    record.ModelCode = model;
    if (!transfer.CheckModel(record, model))
        return kExitFailure;
    // Declining ends the command with failure after showing that zero adjustment was not run.
    if (!prompt.AskYesNo(MirrorQuestionOf(model))) {
        prompt.ShowMessage(kZeroAdjustNotExecuted);
        return kExitFailure;
    }
    // The conditions to mirror: a settings file, or what the instrument holds now.
    if (!options.Settings.empty()) {
        CFileManager manager(prompt);
        if (!LoadSettingsFileFor(manager, options.Settings, model))
            return kExitFailure;
        // The file's record replaces the blank one whole.
        record = manager.Data;
    } else if (!transfer.ReadAll(record)) {
        prompt.ShowMessage(WithProblem(kFailedToLoadSettings, transfer.Problem()));
        return kExitFailure;
    }
    CZeroAdjustRun run(prompt, link);
    // The leading carriage return rewrites one progress line in place, for example "... 3.2 s".
    run.SetProgress([](double seconds) {
        std::cerr << "\r" << kZeroAdjusting << ' ' << FormatC("%.1f", seconds) << " s" << std::flush;
    });
    if (!run.Start(record, true))
        return kExitFailure;
    // The handler is installed only once the run has started, so Ctrl+C before this point still
    // ends the program the default way.
    std::signal(SIGINT, OnInterrupt);
    const ZeroAdjustStatus status = run.Wait(g_stop);
    // Ends the progress line so the following messages start on their own line.
    std::cerr << '\n';
    if (status == ZeroAdjustStatus::Aborted)
        std::cerr << "Stopped.\n";
    if (status != ZeroAdjustStatus::Done)
        return kExitFailure;
    // The record now holds the adjusted values; these are both printed and saved.
    record = run.Values();
    PrintValues(record);
    if (!options.Output.empty()) {
        CFileManager manager(prompt);
        manager.Data = record;
        if (!manager.Save(options.Output)) {
            prompt.ShowMessage(kFailedToSaveSettings);
            return kExitFailure;
        }
    }
    return kExitOk;
}

const CCliRegistration kZeroAdjust(
    "zero-adjust", "Run the zero adjustment and read the values back", [](CLI::App& sub) -> CliRunner {
        auto options = std::make_shared<ZeroOptions>();
        options->Connection.AddOptions(sub);
        sub.add_option("--model", options->Model, "Model code or name (default: the configured model)");
        sub.add_option("--settings", options->Settings, "Conditions to mirror first (default: the instrument's own)");
        sub.add_option("-o,--output", options->Output, "Save the conditions with the new zero-adjust values here");
        return [options] { return RunZeroAdjust(*options); };
    });

} // namespace
