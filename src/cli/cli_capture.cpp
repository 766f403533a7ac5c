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
#include <optional>
#ifndef _WIN32
#include <poll.h>
#endif
#include <string_view>
#include <thread>
#include <unistd.h>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "cli/cli_capture_alarms.h"
#include "cli/cli_capture_keys.h"
#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "host/capture_session.h"
#include "host/headless_host.h"
#include "host/result_view.h"
#include "host/run_statistics.h"
#include "host/startup_settings.h"
#include "host/store_feed.h"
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

// The interval as the capture session will use it (0.1 s steps); false, with the reason, when unusable.
[[nodiscard]] bool CheckInterval(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kMaxIntervalSec) {
        std::cerr << "--interval must be a number of seconds from 0.0 to 3600.0.\n";
        return false;
    }
    const double used = UsedIntervalSec(seconds);
    if (std::fabs(used - seconds) > 1e-9)
        std::cerr << FormatC("The interval resolution is 0.1 s: using %.1f s.\n", used);
    return true;
}

struct CaptureOptions {
    std::string Method = "interval";
    double IntervalSec = 1.0;
    int Count = 10;
    int Channel = 1;
    std::string Output;
    std::string Workbook;
    std::string Model;
    std::string Summary;
    int ReconnectSeconds = -1; // -1: as configured
    bool NoSetup = false;
    std::string StorePath; // empty: as configured
    bool NoStore = false;
    // Who measures what; an option not given takes the configuration's [TRACE] value.
    std::optional<std::string> Operator;
    std::optional<std::string> Lot;
    std::optional<std::string> PartNo;
    AlarmOptions Alarms;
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

// Prints each recorded row and counts them.
class CPrintingSink final : public IDisplaySink {
public:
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

    void AlarmRaised(const std::string& text, bool /*stops*/) override { std::cerr << "ALARM: " << text << std::endl; }

    void GapRecorded(double seconds) override
    {
        *Echo << "#-  LINK LOST" << std::endl;
        Statistics.AddGap(seconds);
    }

    bool ScanLayout = false;
    bool MuxOn = false;
    std::ostream* Echo = &std::cout; // standard error while the rows themselves go to standard output
    CRunStatistics Statistics;
    bool Reconnecting = false;
    std::atomic<int> Rows { 0 };
};

// The capture the command line asks for. Key presses are typed ahead of the display: the session
// keeps them and takes each once a reading is on display.
RunRequest RequestOf(const CaptureOptions& options, IProgressWindow& setupProgress)
{
    RunRequest request;
    request.Destination = options.Workbook.empty() ? SaveTarget::File : SaveTarget::Excel;
    request.FilePath = options.Output;
    request.WorkbookPath = options.Workbook;
    request.Program = std::string("vx6207-cli ") + VX_VERSION;
    request.SetupProgress = &setupProgress;
    request.IntervalSec = options.IntervalSec;
    request.Count = options.Count;
    request.ChannelNo = options.Channel;
    request.Method = options.Method == "key" ? CaptureMethod::Key
        : options.Method == "trigger"        ? CaptureMethod::Trigger
                                             : CaptureMethod::Interval;
    // Trigger captures end at the count; the session keeps no result beyond it.
    request.RecordLimit = request.Method == CaptureMethod::Trigger ? options.Count : 0;
    return request;
}

// The store and the trace of the run: the options, else the configuration's.
void TraceRequest(RunRequest& request, const CaptureOptions& options, const CSettingData& config)
{
    request.StorePath = options.NoStore ? std::string()
        : options.StorePath.empty()     ? StorePathOf(config)
                                        : options.StorePath;
    request.Operator = options.Operator.value_or(config.Operator);
    request.Lot = options.Lot.value_or(config.Lot);
    request.PartNo = options.PartNo.value_or(config.PartNo);
}

// Serves the session until the acquisition has ended; an interrupt stops it at once.
void ServeUntilEnded(CHeadlessHost& host, CCaptureSession& session)
{
    bool stopping = false;
    host.Pump([&] {
        if (!session.Running())
            return true;
        if (!stopping && g_interrupted) {
            stopping = true;
            (void)session.Stop(); // a false result is retried through WM_MEAS_END
        }
        return false;
    });
}

// The rows the capture stored go to the line server before the program ends, for as long as the
// server answers; what it has not got waits in the store for the next capture or "db sync".
void DrainServer(CMeasController& controller)
{
    constexpr int64_t kDrainMs = 10000;
    if (controller.ServerStatus().State == ForwardState::Off)
        return;
    if (!controller.DrainServer(kDrainMs))
        std::cerr << ForwardStatusText(controller.ServerStatus()) << '\n';
}

// The end of a capture on stderr: the rows kept and where, the summary; the exit status.
int ReportEnd(const CMeasController& controller, const CPrintingSink& sink, const CaptureOptions& options,
    bool streaming, bool readerClosed)
{
    // Any acquisition that ended with an error message fails, whatever it kept; a reader that
    // closed the stream of rows ends it as the script wanted.
    const bool failed = !readerClosed
        && (controller.EndedWithError() || (sink.Rows == 0 && controller.Request().Method != CaptureMethod::Key));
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
    if (!failed && !controller.AlarmStop().empty()) {
        std::cerr << "Stopped by the alarm: " << controller.AlarmStop() << "\n";
        return kExitAlarm;
    }
    return failed ? kExitFailure : kExitOk;
}

// The options' own checks, then the request's as the window's are checked, all before the
// instrument is reached; false (told) for a usage error.
[[nodiscard]] bool Usable(const CCliConnection& connection, const CaptureOptions& options, const RunRequest& request)
{
    if (!options.Output.empty() && !options.Workbook.empty()) {
        std::cerr << "Give one destination: -o FILE or --xlsx FILE.\n";
        return false;
    }
    if (!CheckInterval(options.IntervalSec)
        || OutputIsAnInput("--summary", options.Summary, { options.Output, options.Workbook, connection.ConfigPath() })
        || OutputIsAnInput("--store", options.StorePath,
            { options.Output, options.Workbook, connection.ConfigPath(), options.Summary }))
        return false;
    if (const std::string refusal = RunRequestRefusal(request); !refusal.empty()) {
        std::cerr << refusal << "\n";
        return false;
    }
    return true;
}

// The summary's capability is judged against the conditions the instrument reported at Start, kept
// beside the result file, as "summary" judges the file later; without them there are no limits.
void TakeRunConditions(CRunStatistics& statistics, const CSettingData& config, const std::string& resultPath)
{
    statistics.SetMarginPercent(config.MarginPercent);
    if (config.SaveSetup == 0)
        return;
    MeasSetData setup;
    const std::string snapshot = SetupSnapshotOf(resultPath, ResultRun {});
    if (!snapshot.empty() && LoadSetupSnapshot(snapshot, setup))
        statistics.SetConditions(&setup);
}

int RunCapture(CCliConnection& connection, const CaptureOptions& options)
{
    CStderrProgress setupProgress;
    RunRequest request = RequestOf(options, setupProgress);
    if (!Usable(connection, options, request))
        return kExitUsage;
    CInstrumentLink& link = InstrumentLink();
    if (!connection.Configure(link))
        return kExitUsage;
    CSettingData config;
    connection.LoadConfig(config);
    if (options.ReconnectSeconds >= 0)
        config.ReconnectSeconds = options.ReconnectSeconds;
    ApplyAlarmOptions(options.Alarms, config.Alarms);
    TraceRequest(request, options, config);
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
    CCaptureSession session(config, data, link, prompt, sink, host, host);
    setupProgress.Model = ModelNameOfCode(config.ModelCode);
    KeyedSerials serials;

    host.SetHandlers(
        [&](const NotifyMessage& message) {
            const auto* key = message.As<HostMsg>();
            if (key != nullptr && key->Id == kCliCapture)
                session.QueueCapture(serials.Pop());
            else if (key != nullptr && key->Id == kCliStop)
                session.StopWhenServed();
            else
                session.HandleMessage(message);
        },
        [&](int id) { session.OnTimer(id); });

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
    if (const StartResult started = session.Start(request); started != StartResult::Started) {
        removeIfLeftEmpty();
        return started == StartResult::Refused ? kExitUsage : kExitFailure;
    }
    sink.ScanLayout = data.MuxOn && data.MuxScan;
    sink.MuxOn = data.MuxOn;
    TakeRunConditions(sink.Statistics, config, options.Workbook.empty() ? options.Output : options.Workbook);
    std::cerr << "Capturing (" << options.Method << ")"
              << (data.MuxOn ? (data.MuxScan ? ", MUX scan" : ", MUX channel") : "") << " into "
              << (options.Workbook.empty() ? options.Output : options.Workbook) << "\n";

    std::atomic<bool> finished { false };
    std::thread keys;
    if (request.Method == CaptureMethod::Key)
        keys = std::thread(ReadKeys, std::ref(host), std::ref(serials), std::ref(finished));

    ServeUntilEnded(host, session);
    finished = true;
    if (keys.joinable()) {
        if (request.Method == CaptureMethod::Key)
            std::cerr << (std::cin.eof() ? "" : "(press Enter to finish)\n");
        keys.join();
    }
    removeIfLeftEmpty();
    DrainServer(session.Controller());
    return ReportEnd(session.Controller(), sink, options, streaming, prompt.ReaderClosed);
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
        // Its range is checked with the rest of the request, as the window's field is.
        sub.add_option("--channel", options->Channel, "MUX channel to measure when the MUX does not scan (1 to 42)");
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
        auto* store = sub.add_option("--store", options->StorePath,
            "Results store every recorded row also goes into (default: [STORE] of the configuration)");
        sub.add_flag("--no-store", options->NoStore, "Record into no results store")->excludes(store);
        sub.add_option("--operator", options->Operator, "Who measures (default: [TRACE] Operator=)");
        sub.add_option("--lot", options->Lot, "The lot measured (default: [TRACE] Lot=)");
        sub.add_option("--part", options->PartNo, "The part number measured (default: [TRACE] PartNo=)");
        AddAlarmOptions(sub, options->Alarms);
        return [connection, options] { return RunCapture(*connection, *options); };
    });

} // namespace
