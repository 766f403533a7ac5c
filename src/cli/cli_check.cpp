// "check": connect, identify and disconnect; prints the connected model's code and name.
#include <iostream>

#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "commands/communicate_meas_data.h"
#include "link/instrument_link.h"
#include "settings/model_info.h"

namespace {

int RunCheck(CCliConnection& connection)
{
    CInstrumentLink& link = InstrumentLink();
    if (!connection.Configure(link))
        return kExitUsage;
    MeasSetData record;
    bool connected = false;
    {
        // The braces end the transfer before link.Close(), so nothing of the connect sequence
        // outlives the open link.
        CCommunicateMeasData transfer(connection.Prompt(), link);
        connected = transfer.CheckConnection(record); // the connect sequence shows its own messages
    }
    // The link is closed on failure as well as on success, before the result decides the exit
    // status.
    link.Close();
    if (!connected)
        return kExitFailure;
    std::cout << record.ModelCode << ' ' << ModelNameOfCode(record.ModelCode) << '\n';
    return kExitOk;
}

const CCliRegistration kCheck(
    "check", "Connect to the instrument and print its model code and name", [](CLI::App& sub) -> CliRunner {
        // Shared so the options CLI11 writes into during parsing stay alive until the returned
        // runner runs.
        auto connection = std::make_shared<CCliConnection>();
        connection->AddOptions(sub);
        return [connection] { return RunCheck(*connection); };
    });

} // namespace
