// "idn": identify the connected instrument.
#include <iostream>

#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "link/identification.h"
#include "link/instrument_link.h"
#include "settings/model_info.h"

namespace {

// Opens the link itself, identifies the instrument and closes the link again. Exits 1 when the
// interface cannot be opened, when the instrument gives no identification, or when its model is
// unsupported; an unsupported model still has its details printed first.
int RunIdn(CCliConnection& connection)
{
    CInstrumentLink& link = InstrumentLink();
    if (!connection.Configure(link))
        return kExitUsage;
    if (!link.Open()) {
        std::cerr << "Failed to open interface.\n";
        // ConnectFaultText is given the baud rate and whether the interface is LAN; an empty text
        // means there is no further cause to print.
        if (const std::string cause
            = ConnectFaultText(link.LastFault, link.BaudRate, link.Interface == InterfaceKind::Lan);
            !cause.empty())
            std::cerr << cause << '\n';
        return kExitFailure;
    }
    std::string maker;
    std::string model;
    std::string serial;
    bool supported = false;
    const bool identified = Identify(link, maker, model, serial, supported);
    // The link is closed before the result is checked, so the link is closed on both paths.
    link.Close();
    if (!identified) {
        std::cerr << NotConnectedText(link) << '\n';
        return kExitFailure;
    }
    // The code comes from ModelCodeOfName applied to the model name the instrument reported.
    std::cout << "Maker: " << maker << "\nModel: " << model << " (code " << ModelCodeOfName(model) << ")"
              << "\nSerial No.: " << serial << '\n';
    if (!supported) {
        std::cerr << "The model is not supported.\n";
        return kExitFailure;
    }
    return kExitOk;
}

const CCliRegistration kIdn("idn", "Identify the instrument (*idn?)", [](CLI::App& sub) -> CliRunner {
    auto connection = std::make_shared<CCliConnection>();
    connection->AddOptions(sub);
    return [connection] { return RunIdn(*connection); };
});

} // namespace
