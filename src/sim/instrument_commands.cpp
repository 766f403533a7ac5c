// Common, range, zero-adjust and panel commands of the instrument.
#include "sim/instrument.h"

#include "base/numeric_locale.h"

namespace {

constexpr const char* kMaker = "ZORVI";
constexpr const char* kScpiVersion = "1999.0"; // the SCPI version the command set follows
constexpr const char* kPanelName = ":SYSTem:PANel:NAME";
// Panel numbers run from 1 to this count in both Reset, which carries each panel's name across a
// reset, and SavePanel, which rejects any number outside it.
constexpr int kPanels = 38;

// The smallest range that holds `ohms`; -1 when none does, or the value is no resistance.
template <typename FullScale> int RangeFor(double ohms, int count, FullScale fullScale)
{
    if (!(ohms >= 0.0)) // a negative value, or not a number
        return -1;
    for (int index = 0; index < count; ++index) {
        // The first full scale at or above the value wins, so this picks the smallest range only
        // when full scales ascend, as the range tables do. The tiny relative slack lets a value
        // that equals a full scale after parsing, such as 10, still pick that range. With full
        // scales 1, 10, 100 and 1000, a value of 15 gives index 2 and 2000 gives -1.
        if (fullScale(index) >= ohms * (1.0 - 1e-9))
            return index;
    }
    return -1;
}

} // namespace

SimResponse CInstrument::Identify(const SimCommand&)
{
    // The identity is four comma-separated fields: the maker constant, then the model, serial and
    // firmware from the options given at start.
    return Answer(std::string(kMaker) + "," + m_options.Model + "," + m_options.Serial + "," + m_options.Firmware);
}

SimResponse CInstrument::SystemVersion(const SimCommand&)
{
    return Answer(kScpiVersion);
}

SimResponse CInstrument::SelfTest(const SimCommand&)
{
    return Answer(FormatC("%d", m_options.SelfTestResult));
}

SimResponse CInstrument::OperationComplete(const SimCommand&)
{
    return Answer("1");
}

SimResponse CInstrument::Nothing(const SimCommand&)
{
    // A default response carries no reply, unlike the one StartZeroAdjust builds, which sets
    // HasReply.
    return {};
}

SimResponse CInstrument::Reset(const SimCommand&)
{
    // Panels outlive a reset of the measurement conditions.
    std::vector<std::string> names;
    // Names are read before ResetState and written back after it, indexed panel-1, so every panel
    // name survives whatever ResetState does to the settings.
    for (int panel = 1; panel <= kPanels; ++panel)
        names.push_back(m_settings.Field(kPanelName, panel));
    ResetState();
    for (int panel = 1; panel <= kPanels; ++panel)
        m_settings.SetField(kPanelName, names[static_cast<size_t>(panel - 1)], panel);
    return {};
}

SimResponse CInstrument::SetRange(const SimCommand& command)
{
    double ohms = 0.0;
    // SingleReal fills ohms from the one argument. Any error it reports becomes the rejection, and
    // the current range is left as it was.
    if (const ESimError error = SingleReal(command, ohms); error != ESimError::None)
        return Reject(error);
    const int index = RangeFor(ohms, m_model.RangeCount, [this](int i) { return RangeOhms(m_model, i); });
    if (index < 0)
        return Reject(ESimError::DataOutOfRange);
    m_range = index;
    m_settings.SetField(SimHeader::kAutoRange, "OFF"); // choosing a range ends automatic ranging
    return {};
}

SimResponse CInstrument::QueryRange(const SimCommand&)
{
    return Answer(RangeText(m_model, m_range));
}

SimResponse CInstrument::SetLowPowerRange(const SimCommand& command)
{
    double ohms = 0.0;
    if (const ESimError error = SingleReal(command, ohms); error != ESimError::None)
        return Reject(error);
    // Low-power ranges are chosen from their own four full scales and stored in m_lowPowerRange,
    // apart from m_range.
    const int index = RangeFor(ohms, kLowPowerRangeCount, [](int i) { return LowPowerRangeOhms(i); });
    if (index < 0)
        return Reject(ESimError::DataOutOfRange);
    m_lowPowerRange = index;
    return {};
}

SimResponse CInstrument::QueryLowPowerRange(const SimCommand&)
{
    return Answer(LowPowerRangeText(m_lowPowerRange));
}

int CInstrument::FrontAdjustRanges() const
{
    // The number of valid zero-adjust indices depends on the low-power flag at the time of the
    // call, so the same index can be valid in one mode and out of range in the other.
    return m_settings.Flag(SimHeader::kLowPower) ? kLowPowerRangeCount : m_model.ZeroAdjustRanges;
}

int64_t* CInstrument::FrontAdjustSlot(const std::string& rangeText)
{
    int64_t index = -1;
    // Errors go to the status queue here, and nullptr tells the caller to send no reply, so both
    // SetAdjust and GetAdjust stay silent on a bad index.
    if (!ParseInt64C(rangeText, index)) {
        m_status.Push(ESimError::IllegalParameterValue);
        return nullptr;
    }
    if (index < 0 || index >= FrontAdjustRanges()) {
        m_status.Push(ESimError::DataOutOfRange);
        return nullptr;
    }
    // The low-power flag also picks which of the two adjust arrays the index points into.
    int64_t* values = m_settings.Flag(SimHeader::kLowPower) ? m_lowPowerZeroAdjust.data() : m_zeroAdjust.data();
    return values + index;
}

SimResponse CInstrument::SetAdjust(const SimCommand& command)
{
    int64_t value = 0;
    if (const ESimError error = ArgumentCountError(command, 2); error != ESimError::None)
        return Reject(error);
    // The value is checked before the index, so a bad value is rejected outright even when the
    // index is bad too.
    if (!ParseInt64C(command.Arguments[1], value))
        return Reject(ESimError::IllegalParameterValue);
    if (int64_t* slot = FrontAdjustSlot(command.Arguments[0]); slot != nullptr)
        *slot = value;
    return {};
}

SimResponse CInstrument::GetAdjust(const SimCommand& command)
{
    if (const ESimError error = ArgumentCountError(command, 1); error != ESimError::None)
        return Reject(error);
    const int64_t* slot = FrontAdjustSlot(command.Arguments[0]);
    // A null slot answers nothing, because FrontAdjustSlot has already queued its error.
    return slot != nullptr ? Answer(FormatC("%lld", static_cast<long long>(*slot))) : SimResponse {};
}

SimResponse CInstrument::StartZeroAdjust(const SimCommand&)
{
    SimResponse response;
    response.HasReply = true;
    response.DelayMs = m_options.ZeroAdjustMs;
    response.Background = true;
    response.Abortable = true;
    // FinishZeroAdjust produces the reply in the background after ZeroAdjustMs. The lambda
    // captures this, so the instrument must outlive the pending response. Abortable lets Abort
    // drop the reply.
    response.Produce = [this] { return FinishZeroAdjust(); };
    return response;
}

SimResponse CInstrument::Abort(const SimCommand&)
{
    ++m_abortCount; // drops the replies of readings and adjustments still running
    return {};
}

SimResponse CInstrument::SavePanel(const SimCommand& command)
{
    int64_t panel = 0;
    if (const ESimError error = SingleInteger(command, panel); error != ESimError::None)
        return Reject(error);
    if (panel < 1 || panel > kPanels)
        return Reject(ESimError::DataOutOfRange);
    // Only the panel number is recorded; a set keeps a panel saved twice as one entry.
    m_savedPanels.insert(static_cast<int>(panel));
    return {};
}
