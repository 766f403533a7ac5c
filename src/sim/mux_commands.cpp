// MUX, scan and measurement commands of the instrument.
#include "sim/instrument.h"

#include "base/numeric_locale.h"

namespace {

// Pairs each scan-mode keyword with its mode; SetScanMode matches arguments against these words
// and QueryScanMode answers with them, so both directions use the same table.
struct SScanModeWord {
    const char* Word;
    ESimScanMode Mode;
};
constexpr SScanModeWord kScanModes[] { { "OFF", ESimScanMode::Off }, { "STEP", ESimScanMode::Step },
    { "AUTO", ESimScanMode::Auto } };

// The channel of "0,k" list queries; the error says what is wrong with the form.
ESimError ListChannel(const SimCommand& command, int& channel)
{
    int64_t zero = -1;
    int64_t number = 0;
    if (const ESimError error = ArgumentCountError(command, 2); error != ESimError::None)
        return error;
    // The first argument must parse as the integer 0 and the second as an integer; either failure
    // is a malformed list (IllegalParameterValue), while a well-formed number outside 1 to 42 is
    // DataOutOfRange, so "0,43" and "1,5" get different errors.
    if (!ParseInt64C(command.Arguments[0], zero) || zero != 0 || !ParseInt64C(command.Arguments[1], number))
        return ESimError::IllegalParameterValue;
    if (!CMuxState::ValidChannel(static_cast<int>(number)))
        return ESimError::DataOutOfRange;
    // The channel is written only on success, so callers keep their initial value on any error.
    channel = static_cast<int>(number);
    return ESimError::None;
}

// A channel number from 1 to 42 (or 0, the front terminals, when front is true).
ESimError ChannelArgument(const SimCommand& command, bool front, int& channel)
{
    int64_t number = 0;
    if (const ESimError error = SingleInteger(command, number); error != ESimError::None)
        return error;
    // With front true, 0 passes and means the front terminals; any other number must be 1 to 42.
    // With front false, 0 is out of range just like 43.
    if (!(front && number == 0) && !CMuxState::ValidChannel(static_cast<int>(number)))
        return ESimError::DataOutOfRange;
    channel = static_cast<int>(number);
    return ESimError::None;
}

// Checks for exactly one argument and normalises it with a default field definition; any
// normalised text other than "ON" gives off, and only count or normalisation errors are returned.
ESimError ParseOnOff(const SimCommand& command, bool& on)
{
    std::string text;
    if (const ESimError error = ArgumentCountError(command, 1); error != ESimError::None)
        return error;
    if (const ESimError error = NormaliseField(SimFieldDef {}, command.Arguments[0], text); error != ESimError::None)
        return error;
    on = text == "ON";
    return ESimError::None;
}

} // namespace

// SetPanel returns false for any malformed list, which is answered here with
// IllegalParameterValue.
SimResponse CInstrument::SetPanelVariables(const SimCommand& command)
{
    // A list of the wrong form is ignored.
    return m_mux.SetPanel(command.Arguments) ? SimResponse {} : Reject(ESimError::IllegalParameterValue);
}

SimResponse CInstrument::GetPanelVariables(const SimCommand& command)
{
    if (const ESimError error = ArgumentCountError(command, 1); error != ESimError::None)
        return Reject(error);
    // Only the literal text "0" is accepted here, not another spelling of zero such as "00".
    if (command.Arguments[0] != "0")
        return Reject(ESimError::IllegalParameterValue);
    return Answer(m_mux.PanelText());
}

SimResponse CInstrument::SetChannelVariables(const SimCommand& command)
{
    // SetChannel yields IllegalParameterValue for a bad list or SettingsConflict for automatic
    // ranging with the comparator on; either reaches the client unchanged.
    if (const ESimError error = m_mux.SetChannel(command.Arguments); error != ESimError::None)
        return Reject(error);
    return {};
}

SimResponse CInstrument::GetChannelVariables(const SimCommand& command)
{
    int channel = 0;
    if (const ESimError error = ListChannel(command, channel); error != ESimError::None)
        return Reject(error);
    return Answer(m_mux.ChannelText(channel));
}

SimResponse CInstrument::SetAdjustVariables(const SimCommand& command)
{
    // Any SetAdjust failure, whatever its cause, is reported as IllegalParameterValue.
    return m_mux.SetAdjust(command.Arguments) ? SimResponse {} : Reject(ESimError::IllegalParameterValue);
}

SimResponse CInstrument::GetAdjustVariables(const SimCommand& command)
{
    int channel = 0;
    if (const ESimError error = ListChannel(command, channel); error != ESimError::None)
        return Reject(error);
    return Answer(m_mux.AdjustText(channel));
}

SimResponse CInstrument::SelectChannel(const SimCommand& command)
{
    int channel = 0;
    if (const ESimError error = ChannelArgument(command, true, channel); error != ESimError::None)
        return Reject(error);
    // Select comes before ResetScan, so changing the channel also discards the scan state held by
    // the measurement.
    m_mux.Select(channel);
    m_measurement.ResetScan();
    return {};
}

SimResponse CInstrument::QueryChannel(const SimCommand&)
{
    // Channel 0 answers "FRONT", any other selection its decimal number, e.g. "17".
    return Answer(m_mux.Selected() == 0 ? std::string("FRONT") : FormatC("%d", m_mux.Selected()));
}

SimResponse CInstrument::QueryChannelState(const SimCommand& command)
{
    int channel = 0;
    // front is false here, so 0 is rejected as DataOutOfRange instead of naming the front
    // terminals.
    if (const ESimError error = ChannelArgument(command, false, channel); error != ESimError::None)
        return Reject(error);
    return Answer(m_mux.Enabled(channel) ? "ON" : "OFF");
}

SimResponse CInstrument::QueryFrontCable(const SimCommand&)
{
    return Answer(m_options.FrontCable ? "1" : "0");
}

SimResponse CInstrument::ResetScan(const SimCommand&)
{
    m_measurement.ResetScan();
    return {};
}

SimResponse CInstrument::SetScanMode(const SimCommand& command)
{
    if (const ESimError error = ArgumentCountError(command, 1); error != ESimError::None)
        return Reject(error);
    // MatchesWord decides which spellings count; the first table entry that matches wins, and a
    // changed mode also restarts the scan.
    for (const SScanModeWord& mode : kScanModes) {
        if (MatchesWord(mode.Word, command.Arguments[0])) {
            m_mux.SetScanMode(mode.Mode);
            m_measurement.ResetScan();
            return {};
        }
    }
    return Reject(ESimError::IllegalParameterValue);
}

SimResponse CInstrument::QueryScanMode(const SimCommand&)
{
    // Each of the three modes ScanMode can return has a word in kScanModes, so the empty response
    // below is reached only by a mode missing from the table.
    for (const SScanModeWord& mode : kScanModes) {
        if (mode.Mode == m_mux.ScanMode())
            return Answer(mode.Word);
    }
    return {};
}

SimResponse CInstrument::SetFailStop(const SimCommand& command)
{
    bool on = false;
    if (const ESimError error = ParseOnOff(command, on); error != ESimError::None)
        return Reject(error);
    m_mux.SetFailStop(on);
    return {};
}

SimResponse CInstrument::QueryFailStop(const SimCommand&)
{
    return Answer(m_mux.FailStop() ? "ON" : "OFF");
}

SimResponse CInstrument::QueryScanState(const SimCommand&)
{
    return Answer(m_measurement.ScanInProgress() ? "1" : "0");
}

// Three forms are accepted: no argument for the plain result, "LIMit" for the result with limit
// judgement, and "LIMJdge" with a channel 1 to 42 for one channel's result; anything else,
// including an out-of-range channel, is IllegalParameterValue.
SimResponse CInstrument::Fetch(const SimCommand& command)
{
    const auto& arguments = command.Arguments;
    if (arguments.empty())
        return Answer(m_measurement.Fetch(false));
    if (arguments.size() == 1 && MatchesWord("LIMit", arguments[0]))
        return Answer(m_measurement.Fetch(true));
    int64_t channel = 0;
    if (arguments.size() == 2 && MatchesWord("LIMJdge", arguments[0]) && ParseInt64C(arguments[1], channel)
        && CMuxState::ValidChannel(static_cast<int>(channel)))
        return Answer(m_measurement.ChannelResult(static_cast<int>(channel)));
    return Reject(ESimError::IllegalParameterValue);
}

SimResponse CInstrument::Read(const SimCommand& command)
{
    const auto& arguments = command.Arguments;
    // Read accepts either no argument or the single word LIMit.
    const bool withLimit = arguments.size() == 1 && MatchesWord("LIMit", arguments[0]);
    if (!arguments.empty() && !withLimit)
        return Reject(ESimError::IllegalParameterValue);
    SimResponse response;
    response.HasReply = true;
    response.Abortable = true;
    // Choice index 1 of the trigger source setting makes the read wait for an external trigger;
    // this response is returned at once and CompleteRead produces the text later through Produce.
    if (m_settings.ChoiceIndex(SimHeader::kTriggerSource) == 1) {
        // The reading starts on the next external trigger; the parser goes on meanwhile.
        response.Background = true;
        response.WaitTrigger = true;
        // The delay scales with the readings one read takes: MeasureMs 50 and 4 readings per read
        // give 200 ms.
        response.DelayMs = m_options.MeasureMs * m_measurement.ReadingsPerRead();
        // The lambda captures this, so the instrument must still exist when the callback runs.
        response.Produce = [this, withLimit] { return CompleteRead(withLimit); };
        return response;
    }
    // The immediate path computes the text now but still carries the same delay as the triggered
    // path.
    response.DelayMs = m_options.MeasureMs * m_measurement.ReadingsPerRead();
    response.Text = m_measurement.Read(withLimit);
    return response;
}

SimResponse CInstrument::FetchTemperature(const SimCommand&)
{
    return Answer(CMeasurement::Temperature());
}

SimResponse CInstrument::TotalJudgement(const SimCommand&)
{
    return Answer(m_measurement.TotalJudgement());
}

SimResponse CInstrument::InputState(const SimCommand&)
{
    // A trigger pulse is latched until it has been read once, so no pulse is missed or seen twice.
    const bool active = m_inputLatched;
    m_inputLatched = false;
    // Answers two hex digits: "01" after a latched pulse, "00" otherwise.
    return Answer(FormatC("%02X", active ? 1 : 0));
}
