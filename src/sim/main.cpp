// vx6207-sim: the simulated resistance meter as a program, for demos and manual tests.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/numeric_locale.h"
#include "sim/simulator.h"
#include "sim/stop_signal.h"

namespace {

// "CH=OHMS" into the channel resistance table.
bool ParseChannelResistances(const std::vector<std::string>& items, std::map<int, double>& table)
{
    // Each item splits at its first '=': the channel before it must be 0 to 42 and the ohms after
    // it a number, or the whole list fails. "3=100.5" sets table[3] to 100.5, and a later item for
    // the same channel overwrites the earlier one.
    for (const std::string& item : items) {
        const size_t equals = item.find('=');
        int32_t channel = 0;
        double ohms = 0.0;
        if (equals == std::string::npos || !ParseInt32C(item.substr(0, equals), channel)
            || !ParseDoubleC(item.substr(equals + 1), ohms) || channel < 0 || channel > 42)
            return false;
        table[channel] = ohms;
    }
    return true;
}

// "CH=OHMS,OHMS,..." into the channel reading sequences.
bool ParseChannelReadings(const std::vector<std::string>& items, std::map<int, std::vector<double>>& table)
{
    for (const std::string& item : items) {
        const size_t equals = item.find('=');
        int32_t channel = 0;
        if (equals == std::string::npos || !ParseInt32C(item.substr(0, equals), channel) || channel < 0 || channel > 42)
            return false;
        // table[channel] returns the existing sequence, so a second item for the same channel
        // appends to its readings instead of replacing them.
        std::vector<double>& readings = table[channel];
        // Pieces are cut at each comma up to the end of the item. For "2=10,20,30" the starts are
        // 2, 5 and 8, the last piece ends at the item size 10, and start becomes 11, which ends
        // the loop.
        for (size_t start = equals + 1; start <= item.size();) {
            const size_t comma = std::min(item.find(',', start), item.size());
            double ohms = 0.0;
            // One unparsable piece fails the whole list, even after earlier readings were pushed.
            if (!ParseDoubleC(item.substr(start, comma - start), ohms))
                return false;
            readings.push_back(ohms);
            start = comma + 1;
        }
    }
    return true;
}

// "CH=LOWER:UPPER" (ohms) into the channel comparator table; channel 0 is the front terminals.
bool ParseChannelLimits(const std::vector<std::string>& items, std::map<int, std::pair<double, double>>& table)
{
    for (const std::string& item : items) {
        const size_t equals = item.find('=');
        // The colon is searched from the '=' on, so in "0=99.5:100.5" it separates lower 99.5 from
        // upper 100.5, and a colon before the '=' is never taken.
        const size_t colon = item.find(':', equals == std::string::npos ? 0 : equals);
        int32_t channel = 0;
        double lower = 0.0;
        double upper = 0.0;
        if (equals == std::string::npos || colon == std::string::npos || !ParseInt32C(item.substr(0, equals), channel)
            || !ParseDoubleC(item.substr(equals + 1, colon - equals - 1), lower)
            || !ParseDoubleC(item.substr(colon + 1), upper) || channel < 0 || channel > 42)
            return false;
        table[channel] = { lower, upper };
    }
    return true;
}

void AddMuxOptions(CLI::App& app, SimOptions& options, std::vector<std::string>& limitItems)
{
    // CLI11 splits the value at commas and checks each channel against 1 to 42, so channel 0 is
    // refused here, unlike in --mux-select.
    app.add_option("--mux-channels", options.MuxChannels, "MUX channels enabled for scans (e.g. 1,2,3)")
        ->delimiter(',')
        ->check(CLI::Range(1, 42));
    app.add_option("--mux-select", options.MuxSelect, "Selected MUX channel at power-on (0 = front terminals)")
        ->check(CLI::Range(0, 42));
    app.add_option("--scan-mode", options.MuxScanMode, "Scan mode at power-on")
        ->check(CLI::IsMember({ "OFF", "STEP", "AUTO" }));
    app.add_flag("--fail-stop", options.MuxFailStop, "Scans stop at the first failing channel");
    app.add_option(
        "--channel-limits", limitItems, "Comparator limits of a channel: CH=LOWER:UPPER in ohms (0 = front)");
}

// Readings given one by one, for alarms and charts that need a known sequence.
void AddSequenceOption(CLI::App& app, std::vector<std::string>& readingItems)
{
    app.add_option("--channel-readings", readingItems,
        "Resistances one channel's readings give in turn, without noise: CH=OHMS,OHMS,... (0 = front; the last "
        "repeats)");
}

void AddOptions(CLI::App& app, SimOptions& options, std::vector<std::string>& channelItems)
{
    app.add_option("--model", options.Model, "Model name the instrument reports (VX6207, VX6207-02, VX6208, ...)");
    app.add_option("--serial", options.Serial, "Serial number");
    app.add_option("--firmware", options.Firmware, "Firmware version");
    app.add_option("--latency-ms", options.LatencyMs, "Delay before each reply");
    app.add_option("--drop-reply", options.DropReplyTo, "Never answer this command");
    app.add_option("--garble-reply", options.GarbleReplyTo, "Answer this command with garbage");
    app.add_option("--fault-every", options.FaultEvery, "Drop or garble only the first of every N named lines");
    app.add_option("--delay-reply", options.DelayReplyTo, "Answer this command late (see --delay-nth, --delay-ms)");
    app.add_option("--delay-nth", options.DelayNth, "Only the N-th line naming the --delay-reply command is late");
    app.add_option("--delay-ms", options.DelayReplyMs, "How late that reply comes, in ms");
    app.add_option("--double-reply", options.DoubleReplyTo, "Send the reply to this command twice (--double-nth, -ms)");
    app.add_option("--double-nth", options.DoubleNth, "Only the N-th line naming the --double-reply command");
    app.add_option("--double-ms", options.DoubleAfterMs, "How long after the reply the second one comes, in ms");
    app.add_option("--stray-text", options.StrayText, "With --double-reply: send this line instead of the reply again");
    app.add_option("--close-after", options.CloseAfterLines, "Close the connection after N received lines");
    app.add_flag("--trickle", options.Trickle, "Send replies one byte per millisecond");
    app.add_flag("--never-answer", options.NeverAnswer, "Accept the connection and never answer");
    app.add_option("--trigger-every-ms", options.TriggerEveryMs, "Fire the external trigger every N ms");
    app.add_option("--zero-adjust-ms", options.ZeroAdjustMs, "Duration of a zero adjustment");
    app.add_flag("--zero-adjust-fail", options.ZeroAdjustFails, "Zero adjustments fail");
    app.add_option("--self-test", options.SelfTestResult, "Answer of *TST?");
    // The callback sets FrontCable to false only when the flag is given, so without the flag the
    // field keeps its SimOptions default.
    app.add_flag(
        "--no-front-cable", [&options](int64_t) { options.FrontCable = false; }, "No cable on the front terminals");
    app.add_option("--measure-ms", options.MeasureMs, "Time one reading takes");
    app.add_option("--baud", options.BaudRate, "Pseudo-terminal: answer only at this line speed");
    app.add_option("--resistance", options.DefaultResistance, "Resistance of every channel in ohms");
    app.add_option("--channel-resistance", channelItems, "Resistance of one channel: CH=OHMS (0 = front)");
    app.add_flag("--over-range", options.OverRange, "Readings are over range");
    app.add_option("--transcript", options.TranscriptPath, "Write every received line to this file");
}

// Where the answers come from: the simulated instrument, a real one behind a proxy, or a recording.
struct SAnswerSource {
    // An empty string means that source is not chosen; with neither Proxy nor Replay set, the
    // simulated instrument answers.
    std::string Proxy;
    std::string Record;
    std::string Replay;
};

void AddSourceOptions(CLI::App& app, SAnswerSource& source)
{
    CLI::Option* proxy = app.add_option(
        "--proxy", source.Proxy, "Forward clients to the instrument at PORT or HOST:PORT instead of simulating one");
    // needs and excludes make CLI11 refuse --record without --proxy, and --replay together with
    // --proxy, during parsing and before UseSource runs.
    app.add_option("--record", source.Record, "With --proxy: record every request with its replies and timing")
        ->needs(proxy);
    app.add_option("--replay", source.Replay, "Answer clients from a recording made with --record")->excludes(proxy);
}

// Chooses the source; the exit status on failure (2 for a usage error), 0 when it is ready.
int UseSource(CSimulator& simulator, const SAnswerSource& source, bool both)
{
    std::string error;
    int status = 0;
    // Proxy is checked first, and Replay is only looked at when no proxy is given.
    if (!source.Proxy.empty()) {
        // both is true when --tcp and --pty were both given; a proxy forwards a single transport,
        // so this is a usage error with status 2.
        if (both) {
            error = "--proxy forwards either --tcp or --pty, not both";
            status = 2;
        } else if (!simulator.UseProxy(source.Proxy, source.Record, error)) {
            // rfind at position 0 is a prefix test. A failure message that starts with "--proxy"
            // counts as a usage error (2), any other message as a run-time failure (1).
            status = error.rfind("--proxy", 0) == 0 ? 2 : 1;
        }
    } else if (!source.Replay.empty() && !simulator.UseReplay(source.Replay, error)) {
        status = 1;
    }
    // Every failing path leaves its message in error, and it is printed once here.
    if (status != 0)
        std::fprintf(stderr, "%s\n", error.c_str());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // This is done first, before the simulator is created or started.
    BlockStopSignals();

    CLI::App app { "Simulated VX6207 family resistance meter" };
    SimOptions options;
    std::vector<std::string> channelItems;
    // The value -1 marks --tcp as not given, since 0 is a valid value that asks for any free port.
    int tcpPort = -1;
    bool usePty = false;
    AddOptions(app, options, channelItems);
    std::vector<std::string> limitItems;
    AddMuxOptions(app, options, limitItems);
    std::vector<std::string> readingItems;
    AddSequenceOption(app, readingItems);
    app.add_option("--tcp", tcpPort, "Serve TCP on 127.0.0.1:PORT (0 = any free port)")->check(CLI::Range(0, 65535));
    app.add_flag("--pty", usePty, "Serve a pseudo-terminal");
    SAnswerSource source;
    AddSourceOptions(app, source);
    // CLI11_PARSE returns from main on a parse error or after printing help, so the code below
    // runs only after a successful parse.
    CLI11_PARSE(app, argc, argv);
    // The channel tables are parsed from the raw strings CLI11 collected; each failure exits with
    // the usage status 2.
    if (!ParseChannelResistances(channelItems, options.ChannelResistance)) {
        std::fprintf(stderr, "--channel-resistance takes CH=OHMS with CH from 0 to 42\n");
        return 2;
    }
    if (!ParseChannelLimits(limitItems, options.ChannelLimits)) {
        std::fprintf(stderr, "--channel-limits takes CH=LOWER:UPPER with CH from 0 to 42\n");
        return 2;
    }
    if (!ParseChannelReadings(readingItems, options.ChannelReadings)) {
        std::fprintf(stderr, "--channel-readings takes CH=OHMS,OHMS,... with CH from 0 to 42\n");
        return 2;
    }
    // At least one transport is required, and both may be given together.
    if (tcpPort < 0 && !usePty) {
        std::fprintf(stderr, "Give --tcp PORT and/or --pty\n");
        return 2;
    }

    CSimulator simulator(options);
    std::mutex noticeMutex;
    // The mutex keeps each notice line whole on stderr when notices come from more than one
    // thread, and the flush shows each line at once.
    simulator.SetNotice([&noticeMutex](const std::string& line) {
        std::lock_guard lock(noticeMutex);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    });
    // The answer source is set up before any transport starts listening, so no client is served
    // before the source is chosen.
    if (const int status = UseSource(simulator, source, tcpPort >= 0 && usePty); status != 0)
        return status;
    if (tcpPort >= 0) {
        if (!simulator.StartTcp(static_cast<uint16_t>(tcpPort))) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", tcpPort);
            return 1;
        }
        // TcpPort reports the port actually bound, which differs from the requested one when 0 was
        // given. stdout is flushed so a process reading it learns the port at once.
        std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(simulator.TcpPort()));
        std::fflush(stdout);
    }
    if (usePty) {
        if (!simulator.StartPty()) {
            std::fprintf(stderr, "cannot create a pseudo-terminal\n");
            return 1;
        }
        // The pseudo-terminal path is printed and flushed the same way, for a client to open.
        std::printf("pty %s\n", simulator.PtyPath().c_str());
        std::fflush(stdout);
    }
    // This blocks until a stop signal arrives; only then is the simulator stopped and 0 returned.
    WaitForStopSignal();
    simulator.Stop();
    return 0;
}
