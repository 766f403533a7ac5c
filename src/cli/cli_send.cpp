// "send TEXT": send one command line and print the reply.
#include <iostream>

#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "link/instrument_link.h"

namespace {

// TimeoutMs is limited to 1 to 600000 by the parser; NoReply skips reading the reply.
struct SendOptions {
    std::string Text;
    int TimeoutMs = 1000;
    bool NoReply = false;
};

// Opens the link, sends the text, optionally waits for one reply, and closes the link on every
// path after a successful open.
int RunSend(CCliConnection& connection, const SendOptions& options)
{
    CInstrumentLink& link = InstrumentLink();
    if (!connection.Configure(link))
        return kExitUsage;
    if (!link.Open()) {
        std::cerr << "Failed to open interface.\n";
        return kExitFailure;
    }
    if (!link.SendCommand(options.Text)) {
        link.Close();
        std::cerr << "Communication error.\n";
        return kExitFailure;
    }
    if (options.NoReply) {
        link.Close();
        return kExitOk;
    }
    bool timedOut = false;
    const std::string reply = link.ReceiveReply(timedOut, options.TimeoutMs);
    link.Close();
    // A timeout leaves standard output empty and fails, so a script can tell a missing reply from
    // an empty one.
    if (timedOut) {
        std::cerr << "(no reply)\n"; // standard output carries replies only
        return kExitFailure;
    }
    std::cout << reply << '\n';
    return kExitOk;
}

const CCliRegistration kSend("send", "Send one command line and print the reply", [](CLI::App& sub) -> CliRunner {
    auto connection = std::make_shared<CCliConnection>();
    auto options = std::make_shared<SendOptions>();
    connection->AddOptions(sub);
    sub.add_option("text", options->Text, "The command, without line end (e.g. \"*idn?\")")->required();
    sub.add_option("--timeout-ms", options->TimeoutMs, "How long to wait for the reply")->check(CLI::Range(1, 600000));
    sub.add_flag("--no-reply", options->NoReply, "Do not wait for a reply (for setting commands)");
    return [connection, options] { return RunSend(*connection, *options); };
});

} // namespace
