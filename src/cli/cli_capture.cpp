// "capture": an acquisition without a window, recorded into a text file or an .xlsx workbook.
// Rows are printed as they are recorded; Ctrl-C stops cleanly with a complete file. A summary per
// channel ends the run, from the same texts the recorder wrote.
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#ifndef _WIN32
#include <poll.h>
#endif
#include <string_view>
#include <thread>
#include <unistd.h>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "host/headless_host.h"
#include "host/meas_controller.h"
#include "host/run_statistics.h"
#include "host/startup_settings.h"
#include "link/instrument_link.h"
#include "recording/save_file.h" // kStandardOutputTarget
#include "settings/meas_set_data.h"
#include "settings/model_info.h"

namespace {

std::atomic<bool> g_interrupted { false };

// The first Ctrl-C (or termination request) stops cleanly; a second one, while that stop is under
// way, ends the program at once.
void OnInterrupt(int signal)
{
    g_interrupted = true;
    std::signal(signal, SIG_DFL);
}

#ifdef SIGHUP
// A closed terminal or ssh session stops cleanly too; its repeats (a shell passes the hang-up on to
// its jobs) must not end the program half-way through completing the file.
void OnHangUp(int)
{
    g_interrupted = true;
}
#endif

void CatchStopSignals()
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#ifdef SIGQUIT
    std::signal(SIGQUIT, OnInterrupt);
#endif
#ifdef SIGHUP
    std::signal(SIGHUP, OnHangUp);
#endif
#ifdef SIGPIPE
    // After a hang-up the rows printed to a closed pipe must fail quietly, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

constexpr double kMaxIntervalSec = 3600.0;

// The interval as the controller will use it (0.1 s steps); false, with the reason, when unusable.
[[nodiscard]] bool CheckInterval(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kMaxIntervalSec) {
        std::cerr << "--interval must be a number of seconds from 0.0 to 3600.0.\n";
        return false;
    }
    const double used = std::floor(seconds * 10.0 + 1e-9) / 10.0;
    if (std::fabs(used - seconds) > 1e-9)
        std::cerr << FormatC("The interval resolution is 0.1 s: using %.1f s.\n", used);
    return true;
}

// Messages of the command line's own to the host loop (beside the worker's).
enum : int { kCliCapture = 1, kCliStop = 2 };

struct CaptureOptions {
    std::string Method = "interval";
    double IntervalSec = 1.0;
    int Count = 10;
    int Channel = 0;
    std::string Output;
    std::string Workbook;
    std::string Model;
    std::string Summary;
    int ReconnectSeconds = -1; // -1: as configured
    bool NoSetup = false;
};

#ifndef VX_VERSION
#define VX_VERSION "0.0.0"
#endif

// The reading of the instrument's conditions at Start, told on stderr beside the other notes.
class CStderrProgress final : public IProgressWindow {
public:
    void ShowProgress(const std::string& text) override
    {
        // The window names the family; here the instrument read is named as the model it is.
        constexpr std::string_view kCapturing = "Capturing settings from ";
        std::cerr << (text.rfind(kCapturing, 0) == 0 && !Model.empty() ? std::string(kCapturing) + Model + "...."
                                                                       : text)
                  << std::endl;
    }
    void CloseProgress() override { }

    std::string Model;
};

// Whether standard output is a pipe whose reader has gone.
bool OutputReaderGone()
{
#ifdef _WIN32
    // The C runtime maps a write to a pipe whose reader has gone to EPIPE.
    return errno == EPIPE;
#else
    pollfd output { STDOUT_FILENO, POLLOUT, 0 };
    return ::poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
#endif
}

// The operator's prompt, except that a capture streaming its rows on standard output ends
// quietly when the reader closes it (as `| head` does): that is no failed save.
class CStreamingPrompt final : public IUserPrompt {
public:
    CStreamingPrompt(IUserPrompt& prompt, bool streaming)
        : m_prompt(prompt)
        , m_streaming(streaming)
    {
    }
    void ShowMessage(const std::string& text) override
    {
        if (m_streaming && text.rfind(kFailedToSaveData, 0) == 0 && OutputReaderGone())
            ReaderClosed = true;
        else
            m_prompt.ShowMessage(text);
    }
    bool AskYesNo(const std::string& text) override { return m_prompt.AskYesNo(text); }
    bool AskOkCancel(const std::string& text) override { return m_prompt.AskOkCancel(text); }

    bool ReaderClosed = false;

private:
    IUserPrompt& m_prompt;
    bool m_streaming;
};

// Prints each recorded row; counts them so trigger captures can end at a count.
class CPrintingSink final : public IDisplaySink {
public:
    void ShowValue(const std::string& value) override
    {
        if (value != "-----------")
            ValueShown = true;
    }

    void RowRecorded(int number, const StepArrays& steps, int stepCount, const std::string& total,
        const std::string& temperature) override
    {
        std::ostream& out = *Echo;
        out << "#" << number + 1;
        if (ScanLayout)
            out << "  total " << total;
        const int shown = ScanLayout ? stepCount : 1;
        for (int i = 0; i < shown; ++i) {
            const auto position = static_cast<size_t>(i);
            out << "  ";
            if (ScanLayout)
                out << steps.Names[position] << "=";
            out << steps.Values[position] << " " << steps.Comps[position];
            if (ScanLayout)
                out << " " << steps.Judges[position];
        }
        if (!temperature.empty())
            out << "  temp " << temperature;
        out << std::endl;
        Statistics.AddRow(steps, stepCount, MuxOn, ScanLayout);
        ++Rows;
    }

    void SetStepRow(int, const std::string&, const std::string&, const std::string&, StepCellColour) override
    {
        ++StepRows;
    }

    void ShowReconnecting(const std::string& text) override
    {
        if (!text.empty())
            std::cerr << text << std::endl;
        else if (Reconnecting)
            std::cerr << "The link is back: capturing again." << std::endl;
        Reconnecting = !text.empty();
    }

    void ReconnectEnded() override { Reconnecting = false; } // the run ended with the link still gone

    // A reply long in coming: what is waited for, so that a script's log never goes silent.
    void ShowWaiting(const std::string& text) override
    {
        if (!text.empty())
            std::cerr << text << std::endl;
    }

    void GapRecorded(double seconds) override
    {
        *Echo << "#-  LINK LOST" << std::endl;
        Statistics.AddGap(seconds);
    }

    bool ScanLayout = false;
    bool MuxOn = false;
    std::ostream* Echo = &std::cout; // standard error while the rows themselves go to standard output
    CRunStatistics Statistics;
    bool ValueShown = false;
    bool Reconnecting = false;
    int StepRows = 0;
    std::atomic<int> Rows { 0 };
};

// Key mode: each line read from standard input captures once; "q" (or the end of input) stops.
void ReadKeys(CHeadlessHost& host, std::atomic<bool>& finished)
{
    std::string line;
    while (!finished && std::getline(std::cin, line)) {
        const bool stop = line == "q" || line == "Q";
        host.Post(NotifyMessage::Host(stop ? kCliStop : kCliCapture));
        if (stop)
            return;
    }
    if (!finished)
        host.Post(NotifyMessage::Host(kCliStop));
}

// The capture's settings from the command line.
void SetUpController(CMeasController& controller, const CaptureOptions& options, IProgressWindow& setupProgress)
{
    controller.Destination = options.Workbook.empty() ? SaveTarget::File : SaveTarget::Excel;
    controller.FilePath = options.Output;
    controller.WorkbookPath = options.Workbook;
    controller.Program = std::string("vx6207-cli ") + VX_VERSION;
    controller.SetupProgress = &setupProgress;
    controller.IntervalSec = options.IntervalSec;
    controller.Count = options.Count;
    controller.ChannelNo = options.Channel > 0 ? options.Channel : 1;
    controller.Method = options.Method == "key" ? CaptureMethod::Key
        : options.Method == "trigger"           ? CaptureMethod::Trigger
                                                : CaptureMethod::Interval;
    // Trigger captures end at the count; the controller keeps no result beyond it.
    controller.RecordLimit = controller.Method == CaptureMethod::Trigger ? options.Count : 0;
}

// Key mode's presses not yet served, and whether "q" (or the end of input) came.
struct KeyPresses {
    int Pending = 0;
    bool StopRequested = false;
};

// Serves the worker, the timers and the key presses until the acquisition has ended; an interrupt
// or the last key press stops it.
void ServeUntilEnded(
    CHeadlessHost& host, CMeasController& controller, CPrintingSink& sink, bool scanCapture, KeyPresses& keys)
{
    bool stopping = false;
    int stepRowsAtCapture = -1;
    host.Pump([&] {
        if (!controller.WorkerExists())
            return true;
        // Key presses are served one at a time, each once a reading is on display (as an operator
        // presses Enter on a value, and the next press comes after the button is enabled again).
        // In a scan, the next press waits until the previous one has measured a channel.
        const bool ready = scanCapture ? sink.StepRows > stepRowsAtCapture : sink.ValueShown;
        if (keys.Pending > 0 && !controller.CaptureHeld() && ready) {
            --keys.Pending;
            sink.ValueShown = false;
            stepRowsAtCapture = sink.StepRows;
            controller.Capture();
        }
        const bool keysDone = keys.StopRequested && keys.Pending == 0 && !controller.CaptureHeld();
        if (!stopping && (g_interrupted || keysDone)) {
            stopping = true;
            (void)controller.Stop(); // a false result is retried through WM_MEAS_END
        }
        return false;
    });
}

// The end of a capture on stderr: the rows kept and where, the summary; the exit status.
int ReportEnd(const CMeasController& controller, const CPrintingSink& sink, const CaptureOptions& options,
    bool streaming, bool readerClosed)
{
    // Any acquisition that ended with an error message fails, whatever it kept; a reader that
    // closed the stream of rows ends it as the script wanted.
    const bool failed
        = !readerClosed && (controller.EndedWithError() || (sink.Rows == 0 && controller.Method != CaptureMethod::Key));
    if (streaming)
        std::cerr << sink.Rows << " row(s) handed on to standard output"
                  << (readerClosed ? " before its reader closed it" : "") << ".\n";
    else
        std::cerr << sink.Rows << " row(s) " << (failed ? "kept" : "recorded")
                  << (controller.KeptIn.empty() || sink.Rows == 0 ? "" : " in " + controller.KeptIn) << ".\n";
    if (!sink.Statistics.Channels().empty())
        std::cerr << sink.Statistics.FormatTable();
    std::cerr << sink.Statistics.FormatGaps();
    if (!options.Summary.empty() && !WriteSummary(options.Summary, sink.Statistics))
        return kExitFailure;
    return failed ? kExitFailure : kExitOk;
}

int RunCapture(CCliConnection& connection, const CaptureOptions& options)
{
    if (options.Output.empty() == options.Workbook.empty()) {
        std::cerr << "Give one destination: -o FILE or --xlsx FILE.\n";
        return kExitUsage;
    }
    if (!CheckInterval(options.IntervalSec)
        || OutputIsAnInput("--summary", options.Summary, { options.Output, options.Workbook, connection.ConfigPath() }))
        return kExitUsage;
    CInstrumentLink& link = InstrumentLink();
    if (!connection.Configure(link))
        return kExitUsage;
    CSettingData config;
    connection.LoadConfig(config);
    if (options.ReconnectSeconds >= 0)
        config.ReconnectSeconds = options.ReconnectSeconds;
    // Streamed rows have no file beside which the conditions could be kept.
    const bool streaming = options.Output == kStandardOutputTarget
        || (!options.Output.empty() && SameFile(options.Output, "/dev/stdout"));
    if (options.NoSetup || streaming)
        config.SaveSetup = 0;
    // The model: --model, else the simulator's, else the configuration's, else the instrument's own.
    MeasSetData data;
    if (const int status = connection.ResolveModelOrIdentify(options.Model, link, config.ModelCode); status != 0)
        return status;
    InitMeasSetData(data, config.ModelCode);

    CHeadlessHost host;
    CPrintingSink sink;
    if (streaming)
        sink.Echo = &std::cerr;
    CStreamingPrompt prompt(connection.Prompt(), streaming);
    CMeasController controller(config, data, link, prompt, sink, host, host);
    CStderrProgress setupProgress;
    setupProgress.Model = ModelNameOfCode(config.ModelCode);
    SetUpController(controller, options, setupProgress);

    KeyPresses keyPresses;
    host.SetHandlers(
        [&](const NotifyMessage& message) {
            const auto* key = message.As<HostMsg>();
            if (key != nullptr && key->Id == kCliCapture)
                ++keyPresses.Pending;
            else if (key != nullptr && key->Id == kCliStop)
                keyPresses.StopRequested = true;
            else
                controller.HandleMessage(message);
        },
        [&](int id) { controller.OnTimer(id); });

    CatchStopSignals();
    // A text file this run creates and leaves without a row is not left behind.
    const bool textFileIsNew = !streaming && !options.Output.empty() && !FileExists(options.Output);
    const auto removeIfLeftEmpty = [&] {
        std::error_code error;
        if (textFileIsNew && sink.Rows == 0 && std::filesystem::is_regular_file(options.Output, error)
            && std::filesystem::file_size(options.Output, error) == 0)
            std::filesystem::remove(options.Output, error);
        if (g_interrupted && sink.Rows == 0)
            std::cerr << "Stopped by the operator before the first reading.\n";
    };
    if (controller.Start() != StartResult::Started) {
        removeIfLeftEmpty();
        return kExitFailure;
    }
    sink.ScanLayout = data.MuxOn && data.MuxScan;
    sink.MuxOn = data.MuxOn;
    std::cerr << "Capturing (" << options.Method << ")"
              << (data.MuxOn ? (data.MuxScan ? ", MUX scan" : ", MUX channel") : "") << " into "
              << (options.Workbook.empty() ? options.Output : options.Workbook) << "\n";

    std::atomic<bool> finished { false };
    std::thread keys;
    if (controller.Method == CaptureMethod::Key)
        keys = std::thread(ReadKeys, std::ref(host), std::ref(finished));

    ServeUntilEnded(host, controller, sink, data.MuxOn && data.MuxScan, keyPresses);
    finished = true;
    if (keys.joinable()) {
        if (controller.Method == CaptureMethod::Key)
            std::cerr << (std::cin.eof() ? "" : "(press Enter to finish)\n");
        keys.join();
    }
    removeIfLeftEmpty();
    return ReportEnd(controller, sink, options, streaming, prompt.ReaderClosed);
}

const CCliRegistration kCapture(
    "capture", "Capture readings into a text file or an .xlsx workbook", [](CLI::App& sub) -> CliRunner {
        auto connection = std::make_shared<CCliConnection>();
        auto options = std::make_shared<CaptureOptions>();
        connection->AddOptions(sub);
        sub.add_option("--method", options->Method, "key (Enter captures, q ends), trigger or interval")
            ->check(CLI::IsMember({ "key", "trigger", "interval" }));
        sub.add_option("--interval", options->IntervalSec, "Seconds between readings (0.0 to 3600.0, in 0.1 s steps)");
        sub.add_option("--count", options->Count, "Number of readings (interval) or rows to record (trigger)")
            ->check(CLI::Range(1, std::numeric_limits<int>::max()));
        sub.add_option("--channel", options->Channel, "MUX channel to measure when the MUX does not scan")
            ->check(CLI::Range(1, 42));
        sub.add_option("-o,--output", options->Output, "Text file to append rows to (-: standard output)");
        sub.add_option("--xlsx", options->Workbook, "Workbook to write");
        sub.add_option("--summary", options->Summary, "CSV file to write the per-channel summary to");
        sub.add_option("--reconnect", options->ReconnectSeconds,
               "Seconds to keep trying a lost link before the capture ends (0: end at once, up to 86400)")
            ->check(CLI::Range(0, kMaxReconnectSeconds));
        sub.add_flag("--no-setup", options->NoSetup,
            "Keep no record of the instrument's conditions and of the run beside the result file");
        sub.add_option("--model", options->Model,
            "Model code or name; without it the configured model, else the instrument's own");
        return [connection, options] { return RunCapture(*connection, *options); };
    });

} // namespace
