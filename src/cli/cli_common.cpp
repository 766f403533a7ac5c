/*
 * Gives the instrument subcommands their shared command-line plumbing. CCliConnection binds
 * --port, --lan or --simulate (with --config and --yes) during parsing, and afterwards Configure
 * turns them into one configured CInstrumentLink, starting an in-process simulator for --simulate.
 * Its CStderrPrompt answers questions from --yes or a terminal. ResolveModel and
 * ResolveModelOrIdentify pick the model from an option, the simulated model, the configuration or
 * the instrument itself. The free functions parse model and LAN texts, keep outputs from
 * overwriting inputs, load whole settings files, and write or print run statistics.
 */
#include "cli/cli_common.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "base/numeric_locale.h"
#include "cli/cli_registry.h"
#include "host/run_statistics.h"
#include "link/identification.h"
#include "link/instrument_link.h"
#include "link/os_channel.h"
#include "settings/file_manager.h"
#include "settings/model_info.h"
#include "settings/setting_data.h"
#include "sim/simulator.h"

namespace {

constexpr int kDefaultLanPort = 23;

bool AskOnTerminal(const std::string& text, bool assumeYes)
{
    // Answered by --yes before it is asked: a question nobody is to answer is not shown.
    if (assumeYes)
        return true;
    std::cerr << text << '\n';
    // Off a terminal, as with piped input, the question is shown but answered no without reading,
    // so a script cannot block on it.
    if (isatty(STDIN_FILENO) == 0)
        return false;
    std::cerr << "[y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    // Only an answer beginning with y or Y is yes; an empty line or the end of input gives no.
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

} // namespace

void CStderrPrompt::ShowMessage(const std::string& text)
{
    std::cerr << text << '\n';
}
bool CStderrPrompt::AskYesNo(const std::string& text)
{
    return AskOnTerminal(text, AssumeYes);
}
bool CStderrPrompt::AskOkCancel(const std::string& text)
{
    return AskOnTerminal(text, AssumeYes);
}

bool ParseModel(const std::string& text, int32_t& code)
{
    int32_t number = 0;
    // A number counts as a code only when it is 0 or a known model; any other text, including an
    // unknown number, is tried as a model name.
    if (ParseInt32C(text, number) && (number == 0 || !ModelNameOfCode(number).empty())) {
        code = number;
        return true;
    }
    code = ModelCodeOfName(text);
    // ModelCodeOfName yields 0 for a name it does not know, so the name path never accepts 0 the
    // way the numeric path does.
    return code != 0;
}

bool ParseLanAddress(const std::string& text, uint32_t& address, int& port)
{
    std::string host = text;
    port = kDefaultLanPort;
    // rfind splits at the last colon, so "HOST:5000" gives port 5000; a port that is not a number
    // or lies outside 1..65535 refuses the whole text.
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        int32_t parsed = 0;
        if (!ParseInt32C(text.substr(colon + 1), parsed) || parsed < 1 || parsed > 65535)
            return false;
        port = parsed;
    }
    if (host == "localhost")
        host = "127.0.0.1";
    // No name lookup is done here: apart from localhost, the host must be a form
    // os_channel::ParseIpv4 accepts.
    return os_channel::ParseIpv4(host, address);
}

CCliConnection::CCliConnection() = default;
CCliConnection::~CCliConnection() = default;

void CCliConnection::AddOptions(CLI::App& app)
{
    auto* port = app.add_option("--port", m_port, "Serial port to the instrument (e.g. /dev/ttyUSB0)");
    app.add_option("--baud", m_baud, "Baud rate of the serial port")
        ->check(CLI::IsMember({ 9600, 19200, 38400, 115200 }));
    auto* lan = app.add_option("--lan", m_lan, "LAN address of the instrument, HOST[:PORT] (port 23 by default)");
    // expected(0, 1) lets --simulate stand bare or take a model; the bare form leaves m_simulate
    // empty, so Configure tests the option's count rather than the string.
    auto* simulate = app.add_option("--simulate", m_simulate,
                            "Start the built-in simulator (of MODEL, VX6207-02 by default) and use it")
                         ->expected(0, 1);
    m_simulateOption = simulate;
    // The three link sources exclude each other pairwise, so CLI11 refuses any two given together
    // and Configure sees at most one.
    port->excludes(lan)->excludes(simulate);
    lan->excludes(simulate);
    app.add_option("--config", m_config, "Configuration file (Vx6207App.ini layout)")
        ->check(CLI::Validator(
            [](std::string& path) {
                std::string problem;
                return CSettingData::CheckFile(path, problem) ? std::string() : problem;
            },
            "FILE", "configuration file"));
    app.add_flag("--yes,-y", m_prompt.AssumeYes, "Answer yes to every question");
}

bool CCliConnection::Configure(CInstrumentLink& link)
{
    if (m_simulateOption != nullptr && m_simulateOption->count() > 0) {
        // A bare --simulate plays kDefaultSimulatedModel; the name is written back so that
        // SimulatedModel() and ResolveModel see it.
        if (m_simulate.empty())
            m_simulate = kDefaultSimulatedModel;
        SimOptions options;
        options.Model = m_simulate;
        m_simulator = std::make_unique<CSimulator>(options);
        if (!m_simulator->StartTcp(0)) {
            std::cerr << "Cannot start the simulator.\n";
            return false;
        }
        link.Interface = InterfaceKind::Lan;
        link.IpAddress = 0x7F000001;
        link.TcpPort = m_simulator->TcpPort();
        return true;
    }
    if (!m_lan.empty()) {
        uint32_t address = 0;
        int port = 0;
        if (!ParseLanAddress(m_lan, address, port)) {
            std::cerr << "Not a LAN address: " << m_lan << '\n';
            return false;
        }
        link.Interface = InterfaceKind::Lan;
        link.IpAddress = address;
        link.TcpPort = port;
        return true;
    }
    if (m_port.empty()) {
        std::cerr << "Name the instrument with --port NAME, --lan HOST[:PORT] or --simulate.\n";
        return false;
    }
    link.Interface = InterfaceKind::Com;
    // The named port is used whether or not the system lists it (pseudo-terminals are not listed).
    CFixedPortSource source({ { m_port, m_port, "" } });
    EnumeratePorts(link, source, m_port);
    link.BaudRate = m_baud;
    return true;
}

void CCliConnection::LoadConfig(CSettingData& config) const
{
    if (!m_config.empty())
        config.IniFile = m_config;
    config.Load();
    // The fallbacks stand; the operator hears of each key once a run, however often it is loaded.
    static std::set<std::string> warned;
    for (const auto& [key, warning] : config.LoadWarnings) {
        // insert(...).second is true only for a key's first warning, and the set is static, so
        // repeated LoadConfig calls in one process print each warning once.
        if (warned.insert(key).second)
            std::cerr << warning << '\n';
    }
}

bool CCliConnection::ResolveModel(const std::string& option, int32_t& model) const
{
    // Precedence: the --model text, then the simulated model, then the configured ModelCode when
    // both are empty.
    const std::string text = !option.empty() ? option : m_simulate;
    if (text.empty()) {
        CSettingData config;
        LoadConfig(config);
        model = config.ModelCode;
    } else if (!ParseModel(text, model)) {
        model = 0;
    }
    if (model == 0 || ModelNameOfCode(model).empty()) {
        std::cerr << "Unknown or unset model" << (text.empty() ? "" : ": " + text) << " (give --model CODE or NAME).\n";
        return false;
    }
    return true;
}

int CCliConnection::ResolveModelOrIdentify(const std::string& option, CInstrumentLink& link, int32_t& model) const
{
    CSettingData config;
    LoadConfig(config);
    // Any model source given means no instrument is contacted; a ResolveModel failure maps to
    // kExitUsage.
    if (!option.empty() || !m_simulate.empty() || config.ModelCode != 0)
        return ResolveModel(option, model) ? 0 : kExitUsage;
    std::string maker;
    std::string name;
    std::string serial;
    bool supported = false;
    // Identify runs only when Open succeeds, and Close follows either way, so the link is left
    // closed for the caller.
    const bool identified = link.Open() && Identify(link, maker, name, serial, supported);
    link.Close();
    // A reply whose name is no known model gives 0 and the "not connected" message; no reply at
    // all gives the connect cause from WithConnectCause.
    model = identified ? ModelCodeOfName(name) : 0;
    if (model == 0) {
        std::cerr << (identified ? std::string("VX620x is not connected. (give --model CODE or NAME)")
                                 : WithConnectCause("No response.", link))
                  << '\n';
        return kExitFailure;
    }
    return 0;
}

bool LoadSettingsFileFor(CFileManager& manager, const std::string& path, int32_t model)
{
    if (!manager.Load(path, model)) {
        std::cerr << "Failed to load settings.\n" << path << ": " << manager.Problem << '\n';
        return false;
    }
    // Load is given the model, yet a file of another model, or one that names none (code 0), is
    // still refused here.
    if (manager.Data.ModelCode != model) {
        std::cerr << "The model setting and the model of the setting file are different.\n"
                  << path << ": "
                  << (manager.Data.ModelCode == 0 ? std::string("the file names no model")
                                                  : "a file of the " + ModelNameOfCode(manager.Data.ModelCode))
                  << '\n';
        return false;
    }
    // What a file lacks would be sent as defaults: only a whole file goes to the instrument.
    if (!manager.CheckWhole()) {
        std::cerr << "Failed to load settings.\n" << path << ": " << manager.Problem << '\n';
        return false;
    }
    return true;
}

bool SameFile(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return false;
    struct stat one { };
    struct stat two { };
    // When both paths exist, device and inode decide, so a hard or symbolic link to the same file
    // matches.
    if (::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &two) == 0)
        return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
    std::error_code error;
    // When either path is missing, both are compared as weakly_canonical paths, which resolve the
    // parts that exist and normalise "." and "..".
    const auto resolvedFirst = std::filesystem::weakly_canonical(first, error);
    const auto resolvedSecond = std::filesystem::weakly_canonical(second, error);
    return !error && resolvedFirst == resolvedSecond;
}

bool OutputIsAnInput(const std::string& option, const std::string& output, const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs) {
        if (SameFile(output, input)) {
            std::cerr << option << " " << output << " is " << input
                      << ", which this command reads or records: give another file.\n";
            return true;
        }
    }
    return false;
}

bool WriteSummary(const std::string& path, const CRunStatistics& statistics)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << statistics.FormatCsv();
    file.close();
    // Tested after close, so a failed open and write errors that surface only when the buffer is
    // flushed both count.
    if (!file) {
        std::cerr << "Failed to write the summary to " << path << ".\n";
        return false;
    }
    return true;
}

void PrintStatistics(const CRunStatistics& statistics, bool csv)
{
    if (csv)
        std::cout << statistics.FormatCsv();
    else
        std::cout << statistics.FormatTable() << statistics.FormatGaps();
}

double ConfiguredMarginPercent(const std::string& configPath)
{
    CSettingData config;
    if (!configPath.empty())
        config.IniFile = configPath;
    config.Load();
    // Only the MarginPercent warning is shown here, unlike LoadConfig, which prints every key's
    // warning.
    if (const auto warning = config.LoadWarnings.find("MarginPercent"); warning != config.LoadWarnings.end())
        std::cerr << warning->second << '\n';
    return config.MarginPercent;
}

void AddConfigOption(CLI::App& sub, std::string& path)
{
    sub.add_option("--config", path, "Configuration file (Vx6207App.ini layout)")
        ->check(CLI::Validator(
            [](std::string& file) {
                std::string problem;
                return CSettingData::CheckFile(file, problem) ? std::string() : problem;
            },
            "FILE", "configuration file"));
}
