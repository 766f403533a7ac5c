/*
 * Turns the application's argument list into an AppCommandLine and picks the model the simulator
 * plays. ParseAppCommandLine resets the result, then walks the arguments once from left to right.
 * SimulatedModelName combines that result with the configured model code.
 */
#include "uilogic/app_command_line.h"

#include "settings/model_info.h"

namespace {

constexpr const char* kSimulateOption = "--simulate";
constexpr const char* kViewOption = "--view";

} // namespace

bool ParseAppCommandLine(const std::vector<std::string>& arguments, AppCommandLine& parsed, std::string& error)
{
    parsed = {};
    const std::string prefix = std::string(kSimulateOption) + "=";
    const std::string viewPrefix = std::string(kViewOption) + "=";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // --view takes its file either joined, as "--view=FILE", or from the next argument, which
        // is then consumed. A bare "--view" as the last argument fails.
        if (argument == kViewOption || argument.rfind(viewPrefix, 0) == 0) {
            const bool joined = argument != kViewOption;
            if (!joined && i + 1 >= arguments.size()) {
                error = "--view needs a result file";
                return false;
            }
            // A repeated --view overwrites the earlier one, so the last one wins.
            parsed.View = joined ? argument.substr(viewPrefix.size()) : arguments[++i];
        } else if (argument == kSimulateOption) {
            // A bare "--simulate" after "--simulate=MODEL" keeps that model, since only the flag
            // is set.
            parsed.Simulate = true;
        } else if (argument.rfind(prefix, 0) == 0) {
            parsed.Simulate = true;
            parsed.SimulatedModel = argument.substr(prefix.size());
            // A model name that ModelCodeOfName maps to 0 is refused.
            if (ModelCodeOfName(parsed.SimulatedModel) == 0) {
                error = "Unknown model: " + parsed.SimulatedModel;
                return false;
            }
        } else if (argument.rfind("--", 0) == 0) {
            error = "Unknown option: " + argument;
            return false;
        } else {
            parsed.Files.push_back(argument);
        }
    }
    return true;
}

std::string SimulatedModelName(const AppCommandLine& parsed, int configuredModel)
{
    if (!parsed.SimulatedModel.empty())
        return parsed.SimulatedModel;
    // Code 0 means no configured model. A code whose name lookup comes back empty also falls back
    // to kDefaultSimulatedModel.
    const std::string configured = configuredModel != 0 ? ModelNameOfCode(configuredModel) : std::string();
    return configured.empty() ? kDefaultSimulatedModel : configured;
}
