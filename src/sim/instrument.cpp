/*
 * Simulates the instrument's command interpreter and state. Execute takes a line under the mutex,
 * splits it at ';', resolves each later part against the path of the part before it, and passes
 * each part to ExecuteLocked. ExecuteLocked looks the header up in the command table and calls the
 * Set or Query member for it; headers not in the table go to the setting store. A rejected command
 * pushes an error onto the status queue and gives no reply. The replies of a chain are joined into
 * one response stamped with the trigger and abort counts.
 */
#include "sim/instrument.h"

#include <algorithm>

#include "base/numeric_locale.h"
#include "settings/model_info.h"
#include "sim/header_pattern.h"
#include "sim/model_table.h"

namespace {

using Avail = ESimAvailability;

// Common commands that take a parameter when set (*ESE 32, *SRE 16); every other common command, and
// every common query, takes none.
bool TakesNoParameter(const SimCommand& command)
{
    // Headers that are not common commands always return false, so this rule only limits '*'
    // commands.
    if (command.Header.empty() || command.Header.front() != '*')
        return false;
    const std::string header = UpperCase(command.Header);
    // "*ESE 32" passes, while "*ESE? 1" and "*RST 1" are rejected because they carry a parameter.
    return command.Query || (header != "*ESE" && header != "*SRE");
}

// The replies of a chain's parts as one reply line, parts separated by ';' as the instrument joins
// them; it waits for the slowest part.
SimResponse JoinReplies(std::vector<SimResponse> replies)
{
    // A single reply is returned unchanged; no replies gives the default response, which has no
    // reply.
    if (replies.size() <= 1)
        return replies.empty() ? SimResponse {} : std::move(replies.front());
    SimResponse joined;
    joined.HasReply = true;
    bool computed = false;
    for (const SimResponse& reply : replies) {
        // The delays of the parts add up, and each flag is set when any part sets it.
        joined.DelayMs += reply.DelayMs;
        joined.Background = joined.Background || reply.Background;
        joined.WaitTrigger = joined.WaitTrigger || reply.WaitTrigger;
        joined.Abortable = joined.Abortable || reply.Abortable;
        computed = computed || static_cast<bool>(reply.Produce);
    }
    const auto join = [](const std::vector<SimResponse>& parts) {
        std::string text;
        for (const SimResponse& part : parts)
            text += (text.empty() ? "" : ";") + (part.Produce ? part.Produce() : part.Text);
        return text;
    };
    // If any part computes its text, the whole join is deferred into Produce, which owns the moved
    // parts, so every part's text is read when the reply is due; otherwise the text is built now.
    if (computed)
        joined.Produce = [join, parts = std::move(replies)] { return join(parts); };
    else
        joined.Text = join(replies);
    return joined;
}

} // namespace

const std::vector<CInstrument::SCommandDef>& CInstrument::CommandTable()
{
    using C = CInstrument;
    // FindCommand returns the first available entry that matches, so order decides between
    // overlapping patterns. A null Set or Query makes that form an undefined header, and Headed
    // prefixes the reply header while headers are on.
    static const std::vector<SCommandDef> table {
        { "*IDN", Avail::All, nullptr, &C::Identify, false },
        { "*TST", Avail::All, nullptr, &C::SelfTest, false },
        { "*OPC", Avail::All, &C::SetOperationComplete, &C::OperationComplete, false },
        { "*RST", Avail::All, &C::Reset, nullptr, false },
        { "*CLS", Avail::All, &C::ClearStatus, nullptr, false },
        { "*ESR", Avail::All, nullptr, &C::QueryEvents, false },
        { "*STB", Avail::All, nullptr, &C::QueryStatusByte, false },
        { "*ESE", Avail::All, &C::SetEventEnable, &C::QueryEventEnable, false },
        { "*SRE", Avail::All, &C::SetServiceEnable, &C::QueryServiceEnable, false },
        // Every command completes before the next is read: waiting for them is already done.
        { "*WAI", Avail::All, &C::Nothing, nullptr, false },
        { ":SYSTem:VERSion", Avail::All, nullptr, &C::SystemVersion, false },
        { ":SYSTem:ERRor[:NEXT]", Avail::All, nullptr, &C::QueryError, false },
        { ":SYSTem:ERRor:COUNt", Avail::All, nullptr, &C::QueryErrorCount, false },
        { "[SENSe:]RESistance:RANGe", Avail::All, &C::SetRange, &C::QueryRange, true },
        { "[SENSe:]RESistance:LP:RANGe", Avail::LowPower, &C::SetLowPowerRange, &C::QueryLowPowerRange, true },
        { ":ADJust:SET", Avail::All, &C::SetAdjust, nullptr, true },
        { ":ADJust:GET", Avail::All, nullptr, &C::GetAdjust, true },
        { ":ADJust", Avail::All, nullptr, &C::StartZeroAdjust, false },
        { ":ABORt", Avail::All, &C::Abort, nullptr, false },
        { ":SYSTem:PANel:SAVE", Avail::All, &C::SavePanel, nullptr, true },
        { ":MUX:PANel:VAR:SET", Avail::Mux, &C::SetPanelVariables, nullptr, true },
        { ":MUX:PANel:VAR:GET", Avail::Mux, nullptr, &C::GetPanelVariables, true },
        { ":MUX:CH:VAR:SET", Avail::Mux, &C::SetChannelVariables, nullptr, true },
        { ":MUX:CH:VAR:GET", Avail::Mux, nullptr, &C::GetChannelVariables, true },
        { ":MUX:ADJust:VAR:SET", Avail::Mux, &C::SetAdjustVariables, nullptr, true },
        { ":MUX:ADJust:VAR:GET", Avail::Mux, nullptr, &C::GetAdjustVariables, true },
        { ":MUX:VAR:SET:START", Avail::Mux, &C::Nothing, nullptr, true },
        { ":MUX:VAR:SET:END", Avail::Mux, &C::Nothing, nullptr, true },
        { "CH", Avail::Mux, &C::SelectChannel, &C::QueryChannel, true },
        { "CH:STATe", Avail::Mux, nullptr, &C::QueryChannelState, true },
        { "FRONtcheck", Avail::Mux, nullptr, &C::QueryFrontCable, true },
        { "SCAN:RESet", Avail::Mux, &C::ResetScan, nullptr, true },
        { "SCAN:MODE", Avail::Mux, &C::SetScanMode, &C::QueryScanMode, true },
        { "SCAN:FAIL:STOP", Avail::Mux, &C::SetFailStop, &C::QueryFailStop, true },
        { "SCAN:STATe", Avail::Mux, nullptr, &C::QueryScanState, false },
        { ":FETCh", Avail::All, nullptr, &C::Fetch, false },
        { ":READ", Avail::All, nullptr, &C::Read, false },
        { ":FETCh:TEMPerature", Avail::All, nullptr, &C::FetchTemperature, false },
        { ":CALCulate:LIMit:JUDGe:TOTal", Avail::All, nullptr, &C::TotalJudgement, false },
        { "IO:INPut", Avail::All, nullptr, &C::InputState, false },
    };
    return table;
}

// m_measurement keeps m_settings and m_mux, which the class declares before it, so both are built
// first.
CInstrument::CInstrument(const SimOptions& options)
    : m_options(options)
    , m_model(ModelByName(options.Model))
    , m_mux(m_model)
    , m_measurement(m_settings, m_mux, options.DefaultResistance, options.ChannelResistance, options.OverRange)
{
    m_measurement.SetChannelReadings(options.ChannelReadings);
    // The reset runs before the preset so that the preset's range and settings override the
    // defaults.
    ResetState();
    ApplyPowerOnPreset();
}

void CInstrument::ApplyPowerOnPreset()
{
    // Channel 0 is the front terminals: their comparator, in absolute limits.
    if (const auto front = m_options.ChannelLimits.find(0); front != m_options.ChannelLimits.end()) {
        m_settings.SetField(SimHeader::kAutoRange, "OFF"); // the comparator needs a fixed range
        // The preset range must hold the upper limit; for example, an upper limit of 150 Ω uses
        // the first range of at least 150 Ω.
        m_range = PresetRange(0, front->second.second);
        m_settings.SetField(SimHeader::kLimitState, "ON");
        m_settings.SetField(SimHeader::kLimitMode, "ABSOLUTE");
        // Limits are written in scientific text, for example 1000 gives "1.000000E+03".
        m_settings.SetField(SimHeader::kLimitLower, FormatC("%.6E", front->second.first));
        m_settings.SetField(SimHeader::kLimitUpper, FormatC("%.6E", front->second.second));
    }
    // Only models with a multiplexer get the channel preset.
    if (m_model.Mux)
        ApplyMuxPreset();
}

void CInstrument::ApplyMuxPreset()
{
    if (!m_options.MuxChannels.empty())
        m_mux.EnableChannels(m_options.MuxChannels);
    // A MuxSelect of 0 means no selection, and invalid channels are ignored.
    if (m_options.MuxSelect != 0 && CMuxState::ValidChannel(m_options.MuxSelect))
        m_mux.Select(m_options.MuxSelect);
    // Any other text leaves the scan mode that the MUX reset set.
    if (m_options.MuxScanMode == "OFF")
        m_mux.SetScanMode(ESimScanMode::Off);
    else if (m_options.MuxScanMode == "STEP")
        m_mux.SetScanMode(ESimScanMode::Step);
    else if (m_options.MuxScanMode == "AUTO")
        m_mux.SetScanMode(ESimScanMode::Auto);
    m_mux.SetFailStop(m_options.MuxFailStop);
    for (const auto& [channel, limits] : m_options.ChannelLimits)
        m_mux.SetChannelLimits(channel, limits.first, limits.second, PresetRange(channel, limits.second)); // skips 0
}

ESimError CInstrument::SetWithoutConflict(int index, const SimCommand& command)
{
    // The comparator judges against a fixed range: the instrument refuses to turn either on while
    // the other is, and keeps what it had.
    const bool autoRange = m_settings.Flag(SimHeader::kAutoRange);
    // Both flags are read before the set so they can be restored.
    const bool comparator = m_settings.Flag(SimHeader::kLimitState);
    const ESimError error = m_settings.Set(index, command);
    // Only a set that leaves both flags on is a conflict: with the comparator on, turning auto
    // range on restores both flags and returns SettingsConflict.
    if (error != ESimError::None || !m_settings.Flag(SimHeader::kAutoRange) || !m_settings.Flag(SimHeader::kLimitState))
        return error;
    m_settings.SetField(SimHeader::kAutoRange, autoRange ? "ON" : "OFF");
    m_settings.SetField(SimHeader::kLimitState, comparator ? "ON" : "OFF");
    return ESimError::SettingsConflict;
}

int CInstrument::PresetRange(int channel, double upperOhms) const
{
    const auto resistance = m_options.ChannelResistance.find(channel);
    // For example, an upper limit of 150 Ω on a channel of 800 Ω picks the first range of at least
    // 800 Ω.
    const double ohms = std::max(
        upperOhms, resistance != m_options.ChannelResistance.end() ? resistance->second : m_options.DefaultResistance);
    for (int index = 0; index < m_model.RangeCount; ++index) {
        if (RangeOhms(m_model, index) >= ohms)
            return index;
    }
    // When no range holds the value, the top range is used.
    return m_model.RangeCount - 1;
}

void CInstrument::ResetState()
{
    m_settings.Reset();
    m_mux.Reset();
    m_measurement.ResetScan();
    m_range = DefaultRangeIndex(m_model.Code); // 100 MΩ
    m_lowPowerRange = 3;
    m_zeroAdjust.fill(kNoAdjustment);
    m_lowPowerZeroAdjust.fill(kNoAdjustment);
}

const std::vector<CHeaderPattern>& CInstrument::CommandPatterns()
{
    // The list is built once, in table order, so patterns[i] belongs to CommandTable()[i].
    static const std::vector<CHeaderPattern> patterns = [] {
        std::vector<CHeaderPattern> list;
        for (const SCommandDef& def : CommandTable())
            list.emplace_back(def.Pattern);
        return list;
    }();
    return patterns;
}

SimResponse CInstrument::Execute(const std::string& line)
{
    // The whole line runs under one lock, so the parts of one chain are never interleaved with
    // another client's commands.
    std::lock_guard lock(m_mutex);
    std::vector<SimResponse> replies;
    std::string path; // where a chained part without a leading colon continues from
    bool first = true;
    for (const std::string& part : SplitChain(line)) {
        SimCommand command;
        if (!ParseCommandLine(part, command))
            continue; // a bare line end, or an empty part of a chain, is ignored
        // The first part is taken as written.
        if (!first)
            ResolveChained(command, path);
        first = false;
        SimResponse response = ExecuteLocked(command);
        if (response.HasReply)
            replies.push_back(std::move(response));
        // The path is taken from the resolved header: after ":SENS:RES:RANG 3" the part "LP:RANG?"
        // is tried as ":SENS:RES:LP:RANG?".
        path = HeaderPath(command.Header, path);
    }
    SimResponse response = JoinReplies(std::move(replies));
    // The marks are read after every part has run, so a trigger or ":ABORt" inside the same line
    // is already counted.
    response.TriggerMark = m_triggerCount.load();
    response.AbortMark = m_abortCount.load();
    return response;
}

int CInstrument::FindCommand(const SimCommand& command) const
{
    const std::vector<CHeaderPattern>& patterns = CommandPatterns();
    for (size_t i = 0; i < patterns.size(); ++i) {
        // A command of another model is not found here and is treated like any unknown header.
        if (IsAvailable(CommandTable()[i].Availability, m_model) && patterns[i].Matches(command.Header))
            return static_cast<int>(i);
    }
    return -1;
}

bool CInstrument::Knows(const SimCommand& command) const
{
    if (const int index = FindCommand(command); index >= 0) {
        const SCommandDef& def = CommandTable()[static_cast<size_t>(index)];
        // A table header counts as known only when the form used (set or query) has a handler;
        // other headers are looked up in the setting store.
        return (command.Query ? def.Query : def.Set) != nullptr;
    }
    return m_settings.Find(command.Header, m_model) >= 0;
}

void CInstrument::ResolveChained(SimCommand& command, const std::string& path) const
{
    const std::string& header = command.Header;
    // Absolute headers, common commands, and parts with no path before them are left as they are.
    if (path.empty() || header.empty() || header.front() == ':' || header.front() == '*')
        return;
    SimCommand relative = command;
    relative.Header = path + header;
    // Scripts often restart every part at the root without its colon: taken so when the path
    // does not lead to a command.
    if (Knows(relative))
        command.Header = relative.Header;
}

SimResponse CInstrument::ExecuteLocked(const SimCommand& command)
{
    if (const int found = FindCommand(command); found >= 0) {
        const SCommandDef& def = CommandTable()[static_cast<size_t>(found)];
        const Handler handler = command.Query ? def.Query : def.Set;
        // For example, "*RST?" matches an entry but has no query handler.
        if (handler == nullptr)
            return Reject(ESimError::UndefinedHeader);
        if (!command.Parameters.empty() && TakesNoParameter(command))
            return Reject(ESimError::ParameterNotAllowed);
        SimResponse response = (this->*handler)(command);
        // Only fixed text gets the header prefix; a computed reply goes out without it.
        if (response.HasReply && def.Headed && m_settings.Flag(SimHeader::kHeader) && !response.Produce)
            response.Text = CommandPatterns()[static_cast<size_t>(found)].ReplyHeader() + " " + response.Text;
        return response;
    }
    const int index = m_settings.Find(command.Header, m_model);
    if (index < 0)
        return Reject(ESimError::UndefinedHeader); // no reply, as on the instrument; the queue says why
    if (!command.Query) {
        // A malformed setting is ignored like the instrument ignores it: no reply either way.
        m_status.Push(SetWithoutConflict(index, command));
        return {};
    }
    std::string answer;
    if (const ESimError error = m_settings.Query(index, command, answer); error != ESimError::None)
        return Reject(error);
    // With headers on, a setting's answer is prefixed the same way as a Headed command's answer.
    if (m_settings.Flag(SimHeader::kHeader))
        answer = CHeaderPattern(SettingTable()[static_cast<size_t>(index)].Pattern).ReplyHeader() + " " + answer;
    return Answer(answer);
}

SimResponse CInstrument::Reject(ESimError error)
{
    m_status.Push(error);
    return {};
}

SimResponse CInstrument::Answer(std::string text) const
{
    SimResponse response;
    response.HasReply = true;
    response.Text = std::move(text);
    return response;
}

void CInstrument::FireTrigger()
{
    std::lock_guard lock(m_mutex);
    // Latches the input state and raises the count that replies waiting for a trigger compare
    // their TriggerMark against.
    m_inputLatched = true;
    ++m_triggerCount;
}

void CInstrument::SetChannelResistance(int channel, double ohms)
{
    std::lock_guard lock(m_mutex);
    m_measurement.SetChannelResistance(channel, ohms);
}

std::string CInstrument::CompleteRead(bool withLimit)
{
    // It takes the lock itself, and std::mutex is not recursive, so it must not be called while
    // the mutex is already held.
    std::lock_guard lock(m_mutex);
    return m_measurement.Read(withLimit);
}

std::string CInstrument::FinishZeroAdjust()
{
    std::lock_guard lock(m_mutex);
    // A failing adjustment stores no offset.
    if (m_options.ZeroAdjustFails)
        return "1";
    // A successful adjustment leaves a small offset on the ranges it adjusted.
    if (m_mux.Selected() != 0 && m_settings.Flag(SimHeader::kZeroAdjustEnable)) {
        const uint64_t zeroAll = m_mux.ZeroAllMask();
        for (int channel = 1; channel <= kSimChannels; ++channel) {
            // Bit channel-1 of the mask selects the channel: channel 3 is bit 2 and stores 103.
            if (((zeroAll >> (channel - 1)) & 1u) != 0)
                m_mux.StoreAdjustment(channel, 100 + channel);
        }
    } else if (m_settings.Flag(SimHeader::kLowPower)) {
        m_lowPowerZeroAdjust[static_cast<size_t>(m_lowPowerRange)] = 12;
    } else if (m_range < m_model.ZeroAdjustRanges) {
        // Ranges at or above ZeroAdjustRanges keep their stored value.
        m_zeroAdjust[static_cast<size_t>(m_range)] = 12;
    }
    return "0";
}
