/*
 * Keeps the MUX unit's memory as three kinds of lists and converts them to and from their
 * comma-separated wire form. The panel list is an array of 82 integers whose fixed slots hold the
 * scan mode, the fail-stop flag and two 64-bit channel masks stored as 32-bit halves. Each channel
 * has a list of text fields kept in plain decimal, so numeric reads go through ChannelField, plus
 * a zero-adjust mask with one value per range. Reset builds every default and runs from the
 * constructor, so all lists exist before any Set or Text call. Conditions decodes a channel's
 * fields into comparator and scaling values, and SetChannelLimits writes the same positions back.
 */
#include "sim/mux_state.h"

#include <cmath>
#include <cstring>

#include "base/numeric_locale.h"
#include "settings/model_info.h"
#include "sim/command_line.h"

namespace {

// Channels 1 to 10 map to the first unit and 11 to 20 to the second, with terminals 1 to 10 in
// each.
constexpr int kTerminalsPerUnit = 10; // 4-wire numbering, the default method
// 1-based positions in a channel list: the quoted text field, the automatic-ranging flag and the
// comparator flag, used by SetChannel's conflict check and by SetChannelLimits.
constexpr size_t kUnitTextPosition = 34;
constexpr size_t kAutoRangePosition = 5;
constexpr size_t kComparatorPosition = 15;

bool ParseInteger(const std::string& text, int64_t& value)
{
    return ParseInt64C(text, value);
}

// The leading "0," and channel number shared by the channel lists; 0 when either is wrong.
int ChannelOfArguments(const std::vector<std::string>& arguments)
{
    int64_t zero = -1;
    int64_t channel = 0;
    if (arguments.size() < 2 || !ParseInteger(arguments[0], zero) || zero != 0 || !ParseInteger(arguments[1], channel)
        || !CMuxState::ValidChannel(static_cast<int>(channel)))
        return 0;
    return static_cast<int>(channel);
}

// Joins with commas and no trailing separator: {0,5,-1} gives "0,5,-1".
std::string JoinNumbers(const std::vector<int64_t>& values)
{
    std::string text;
    for (const int64_t value : values)
        text += (text.empty() ? "" : ",") + FormatC("%lld", static_cast<long long>(value));
    return text;
}

} // namespace

// Copies the double's bit pattern instead of converting its value; each half is the unsigned
// 32-bit word reinterpreted as signed, so 1.0 (bits 0x3FF0000000000000) gives low 0 and high
// 1072693248.
void SplitRaw(double value, int32_t& low, int32_t& high)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    low = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    high = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
}

double JoinRaw(int64_t low, int64_t high)
{
    // Casting each half through uint32_t keeps only its low 32 bits, so negative halves from
    // SplitRaw join back to the same bit pattern.
    const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

CMuxState::CMuxState(SimModel model)
    : m_model(std::move(model))
{
    // Reset needs m_model for the channel and adjust lists, so it runs only after the initializer
    // has set it.
    Reset();
}

void CMuxState::Reset()
{
    m_panel.fill(0);
    for (const size_t count : { 4u, 5u, 6u, 8u, 10u })
        m_panel[count] = 2; // beeper counts of Hi, IN, Lo, PASS, FAIL
    m_panel[11] = 1; // first enabled channel
    m_panel[12] = 1; // 4-wire
    m_panel[38] = 1; // channel 1 enabled
    m_panel[40] = -1; // every channel takes part in zero-all: 42 bits
    // Slots 40 and 41 are the low and high halves of the zero-all mask: -1 becomes 0xFFFFFFFF for
    // channels 1 to 32, and (1 << 10) - 1 = 1023 sets ten bits for channels 33 to 42.
    m_panel[41] = (1 << (kSimChannels - 32)) - 1;
    // Every channel gets its default record and an adjust list holding kNoAdjustment for each
    // zero-adjust range, with an empty mask.
    for (int channel = 1; channel <= kSimChannels; ++channel) {
        m_channels[static_cast<size_t>(channel - 1)] = DefaultChannel(channel);
        SAdjust& adjust = m_adjust[static_cast<size_t>(channel - 1)];
        adjust.Mask = 0;
        adjust.Values.assign(static_cast<size_t>(m_model.ZeroAdjustRanges), kNoAdjustment);
    }
    // 0 selects the front terminals.
    m_selected = 0;
}

std::vector<std::string> CMuxState::DefaultChannel(int channel) const
{
    int unit = 0;
    int terminal = 1;
    // Channel 13, for example, gives unit 1 and terminal 3, written below as unit field 2.
    if (channel <= kTerminalsPerUnit) {
        terminal = channel;
    } else if (channel <= 2 * kTerminalsPerUnit) {
        unit = 1;
        terminal = channel - kTerminalsPerUnit;
    }
    const int range = DefaultRangeIndex(m_model.Code);
    int32_t bLow = 0;
    int32_t bHigh = 0;
    SplitRaw(0.0, bLow, bHigh);
    int32_t r1Low = 0;
    int32_t r1High = 0;
    SplitRaw(1.0, r1Low, r1High);
    // The 33 head values are positions 1 to 33: position 3 is the scaling mantissa 10000, 5
    // automatic ranging on, 15 comparator off, 19 to 21 unit and terminals, 22 the range, 26 pass
    // code 2 and 27 exponent 0, so Conditions reads ScalingA as 10000 / 10000 × 10^0 = 1.
    const std::vector<int64_t> head { 10, 2350, 10000, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, unit + 1, terminal,
        terminal, range, 3, 0, 0, 2, 0, 0, 1, 0, 200, 3930, 230 };
    std::vector<std::string> fields;
    for (const int64_t value : head)
        fields.push_back(FormatC("%lld", static_cast<long long>(value)));
    // Position 34 is the quoted text field, empty by default, matching kUnitTextPosition.
    fields.emplace_back("\"\"");
    // Positions 35 to 38 hold 0.0 and 1.0 as raw halves, and 39 to 42 the zeroed upper and lower
    // limits, giving 42 fields in all.
    for (const int64_t value : std::vector<int64_t> { bLow, bHigh, r1Low, r1High, 0, 0, 0, 0 })
        fields.push_back(FormatC("%lld", static_cast<long long>(value)));
    // Models with more than 42 channel fields get 27 more values, the last two being 0.01 as raw
    // halves.
    if (m_model.ChannelFields > 42) {
        int32_t atcLow = 0;
        int32_t atcHigh = 0;
        SplitRaw(0.01, atcLow, atcHigh);
        const std::vector<int64_t> atc { 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 11, 0, 0, 2, 0, 200, 3930, 2350,
            3930, 230, atcLow, atcHigh };
        for (const int64_t value : atc)
            fields.push_back(FormatC("%lld", static_cast<long long>(value)));
    }
    return fields;
}

bool CMuxState::SetPanel(const std::vector<std::string>& arguments)
{
    int64_t zero = -1;
    // The list is "0" followed by exactly 82 integers, 83 arguments in all.
    if (arguments.size() != kPanelFields + 1 || !ParseInteger(arguments[0], zero) || zero != 0)
        return false;
    // Values are parsed into a temporary, so a bad entry anywhere leaves m_panel unchanged.
    std::array<int64_t, kPanelFields> values {};
    for (size_t i = 0; i < values.size(); ++i) {
        if (!ParseInteger(arguments[i + 1], values[i]))
            return false;
    }
    m_panel = values;
    return true;
}

std::string CMuxState::PanelText() const
{
    return JoinNumbers({ m_panel.begin(), m_panel.end() });
}

ESimError CMuxState::SetChannel(const std::vector<std::string>& arguments)
{
    const int channel = ChannelOfArguments(arguments);
    // A channel list is "0", the channel, then exactly ChannelFields values.
    if (channel == 0 || arguments.size() != static_cast<size_t>(m_model.ChannelFields) + 2)
        return ESimError::IllegalParameterValue;
    std::vector<std::string> fields;
    for (size_t position = 1; position <= static_cast<size_t>(m_model.ChannelFields); ++position) {
        // position counts channel fields from 1; arguments[position + 1] skips the leading "0" and
        // the channel number.
        const std::string& argument = arguments[position + 1];
        if (position == kUnitTextPosition) {
            // The text field is stored re-quoted, so ChannelText writes it back with quotes
            // whatever form it arrived in.
            fields.push_back("\"" + Unquote(argument) + "\"");
            continue;
        }
        int64_t value = 0;
        if (!ParseInteger(argument, value))
            return ESimError::IllegalParameterValue;
        // Each number is stored re-formatted in plain decimal, so any zero ParseInteger accepts is
        // stored as "0", which the conflict check below compares against.
        fields.push_back(FormatC("%lld", static_cast<long long>(value)));
    }
    // The comparator judges against a fixed range, so the instrument refuses both on together.
    if (fields[kAutoRangePosition - 1] != "0" && fields[kComparatorPosition - 1] != "0")
        return ESimError::SettingsConflict;
    m_channels[static_cast<size_t>(channel - 1)] = std::move(fields);
    return ESimError::None;
}

std::string CMuxState::ChannelText(int channel) const
{
    std::string text;
    // Fields are joined with commas in stored order, so the text field keeps its quotes.
    for (const std::string& field : m_channels[static_cast<size_t>(channel - 1)])
        text += (text.empty() ? "" : ",") + field;
    return text;
}

bool CMuxState::SetAdjust(const std::vector<std::string>& arguments)
{
    const int channel = ChannelOfArguments(arguments);
    const size_t ranges = static_cast<size_t>(m_model.ZeroAdjustRanges);
    // An adjust list is "0", the channel, the mask, then one value per zero-adjust range.
    if (channel == 0 || arguments.size() != ranges + 3)
        return false;
    SAdjust adjust;
    if (!ParseInteger(arguments[2], adjust.Mask))
        return false;
    // Only the low 16 bits of the mask are kept.
    adjust.Mask &= 0xFFFF;
    for (size_t j = 0; j < ranges; ++j) {
        int64_t value = 0;
        if (!ParseInteger(arguments[j + 3], value))
            return false;
        // Example: with mask 5 and kNoAdjustment given for range 2, bit 2 is cleared and the
        // stored mask becomes 1.
        if (value == kNoAdjustment)
            adjust.Mask &= ~(int64_t { 1 } << j); // writing the missing value clears the adjustment
        adjust.Values.push_back(value);
    }
    m_adjust[static_cast<size_t>(channel - 1)] = std::move(adjust);
    return true;
}

std::string CMuxState::AdjustText(int channel) const
{
    const SAdjust& adjust = m_adjust[static_cast<size_t>(channel - 1)];
    std::vector<int64_t> values { adjust.Mask };
    values.insert(values.end(), adjust.Values.begin(), adjust.Values.end());
    return JoinNumbers(values);
}

void CMuxState::StoreAdjustment(int channel, int64_t value)
{
    // The present range is channel field 22; a range outside the adjust list is ignored, leaving
    // values and mask unchanged.
    const int range = static_cast<int>(ChannelField(channel, 22));
    SAdjust& adjust = m_adjust[static_cast<size_t>(channel - 1)];
    if (range < 0 || range >= static_cast<int>(adjust.Values.size()))
        return;
    adjust.Values[static_cast<size_t>(range)] = value;
    // Storing a value also marks that range as adjusted in the mask.
    adjust.Mask |= int64_t { 1 } << range;
}

uint64_t CMuxState::Mask(size_t lowIndex) const
{
    // Joins panel slots lowIndex and lowIndex + 1 as the low and high halves of a 64-bit mask,
    // each truncated to its low 32 bits first.
    const auto low = static_cast<uint32_t>(m_panel[lowIndex]);
    const auto high = static_cast<uint32_t>(m_panel[lowIndex + 1]);
    return (static_cast<uint64_t>(high) << 32) | low;
}

bool CMuxState::Enabled(int channel) const
{
    // Channel n is bit n - 1, so channel 1 is bit 0 of slot 38 and channel 33 bit 0 of slot 39.
    return ValidChannel(channel) && ((EnabledMask() >> (channel - 1)) & 1u) != 0;
}

std::vector<int> CMuxState::EnabledChannels() const
{
    std::vector<int> channels;
    for (int channel = 1; channel <= kSimChannels; ++channel) {
        if (Enabled(channel))
            channels.push_back(channel);
    }
    return channels;
}

ESimScanMode CMuxState::ScanMode() const
{
    // A nonzero slot 13 means scanning is off whatever slot 14 holds; otherwise slot 14 picks step
    // (nonzero) or auto (zero).
    if (m_panel[13] != 0)
        return ESimScanMode::Off;
    return m_panel[14] != 0 ? ESimScanMode::Step : ESimScanMode::Auto;
}

void CMuxState::SetScanMode(ESimScanMode mode)
{
    m_panel[13] = mode == ESimScanMode::Off ? 1 : 0;
    // Turning scanning off leaves slot 14 as it was.
    if (mode != ESimScanMode::Off)
        m_panel[14] = mode == ESimScanMode::Step ? 1 : 0;
}

int64_t CMuxState::ChannelField(int channel, int position) const
{
    const auto& fields = m_channels[static_cast<size_t>(channel - 1)];
    // Positions outside the record read as 0.
    if (position < 1 || static_cast<size_t>(position) > fields.size())
        return 0;
    return StrToLongLongC(fields[static_cast<size_t>(position - 1)]);
}

int64_t CMuxState::ChannelPair(int channel, int position) const
{
    const auto low = static_cast<uint32_t>(ChannelField(channel, position));
    const auto high = static_cast<uint32_t>(ChannelField(channel, position + 1));
    // The halves are reassembled as in Mask, so limits written by SetChannelLimits read back as
    // the same 64-bit integer.
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

SimChannelConditions CMuxState::Conditions(int channel) const
{
    SimChannelConditions conditions;
    if (!ValidChannel(channel))
        return conditions;
    conditions.CompOn = ChannelField(channel, 15) != 0;
    conditions.Reference = ChannelField(channel, 16) != 0;
    conditions.ReferenceCh1 = ChannelField(channel, 17) != 0;
    conditions.PassCode = static_cast<int>(ChannelField(channel, 26));
    // Limits are 64-bit counts of nano-ohms: an upper value of 5,000,000,000 reads as 5 ohms.
    const auto upper = static_cast<double>(ChannelPair(channel, 39));
    const auto lower = static_cast<double>(ChannelPair(channel, 41));
    conditions.Upper = upper / 1e9;
    // In REF% mode the lower field holds the percentage in thousandths, so 2500 reads as 2.5.
    conditions.Lower = conditions.Reference ? lower / 1000.0 : lower / 1e9;
    conditions.ScalingOn = ChannelField(channel, 11) != 0;
    const auto mantissa = static_cast<double>(ChannelField(channel, 3));
    const auto exponent = static_cast<double>(ChannelField(channel, 27));
    // Example: mantissa 12345 and exponent -2 give 1.2345 × 10^-2 = 0.012345.
    conditions.ScalingA = mantissa / 10000.0 * std::pow(10.0, exponent);
    // ScalingB is a double stored bit for bit in positions 35 and 36 through SplitRaw.
    conditions.ScalingB = JoinRaw(ChannelField(channel, 35), ChannelField(channel, 36));
    conditions.Range = static_cast<int>(ChannelField(channel, 22));
    return conditions;
}

void CMuxState::SetChannelField(int channel, int position, int64_t value)
{
    std::vector<std::string>& fields = m_channels[static_cast<size_t>(channel - 1)];
    // Positions outside the record are ignored.
    if (position >= 1 && static_cast<size_t>(position) <= fields.size())
        fields[static_cast<size_t>(position - 1)] = FormatC("%lld", static_cast<long long>(value));
}

void CMuxState::EnableChannels(const std::vector<int>& channels)
{
    // The mask is built from scratch, so every channel not listed is disabled; invalid numbers are
    // skipped and duplicates set the same bit.
    uint64_t mask = 0;
    for (const int channel : channels) {
        if (ValidChannel(channel))
            mask |= uint64_t { 1 } << (channel - 1);
    }
    m_panel[38] = static_cast<int32_t>(mask & 0xFFFFFFFFU);
    m_panel[39] = static_cast<int32_t>(mask >> 32);
}

void CMuxState::SetChannelLimits(int channel, double lowerOhms, double upperOhms, int range)
{
    if (!ValidChannel(channel))
        return;
    // Automatic ranging is turned off before the comparator is turned on, keeping the rule
    // SetChannel enforces.
    SetChannelField(channel, kAutoRangePosition, 0);
    SetChannelField(channel, 22, range);
    SetChannelField(channel, kComparatorPosition, 1);
    SetChannelField(channel, 16, 0); // absolute limits
    // The conversion truncates toward zero; 5 ohms gives 5,000,000,000, stored as low half
    // 705032704 and high half 1.
    const auto upper = static_cast<int64_t>(upperOhms * 1e9);
    const auto lower = static_cast<int64_t>(lowerOhms * 1e9);
    SetChannelField(channel, 39, static_cast<int32_t>(upper & 0xFFFFFFFF));
    SetChannelField(channel, 40, static_cast<int32_t>(upper >> 32));
    SetChannelField(channel, 41, static_cast<int32_t>(lower & 0xFFFFFFFF));
    SetChannelField(channel, 42, static_cast<int32_t>(lower >> 32));
}
