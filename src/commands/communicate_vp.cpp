/*
 * Moves the multiplexer panel settings and two error choices between the MeasSetData record and
 * the instrument. The panel is one record of kPanelVariableCount comma-separated integers.
 * SendSetting reads it whole (ReadPanel), overwrites only the positions this code maps
 * (ReplaceItems) and writes the whole record back, so positions it does not map keep the
 * instrument's own values. ReadSetting reads the record, copies the mapped positions into the
 * settings (TakeItems) and then asks for the two choices. Both paths keep the record in m_panel
 * between steps and use m_tokens as scratch through SplitReply.
 */
#include "commands/communicate_vp.h"

#include <algorithm>

#include "base/numeric_locale.h"
#include "commands/mux_channel_list.h"
#include "commands/mux_commands.h"
#include "commands/vocabulary.h"
#include "settings/model_info.h"

namespace {

constexpr const char* kPanelGet = ":MUX:PANel:VAR:GET";
constexpr const char* kPanelSet = ":MUX:PANel:VAR:SET";
constexpr const char* kOverRangeError = ":SENSe:RESistance:ERRor:OVER";
constexpr const char* kCurrentCheck = ":SENSe:RESistance:ERRor:CURRentcheck";
// Pause in ms taken before the panel query is sent.
constexpr int kBeforeReadMs = 100;

// Positions (1-based) of the items the record carries.
constexpr int kSelfCalOff = 1;
constexpr int kFirstChannel = 12;
constexpr int kFourWire = 13;
constexpr int kScanOff = 14;
constexpr int kScanMethod = 15;
constexpr int kAutoHold = 37;
constexpr int kFailStop = 38;
constexpr int kEnableMask = 39;
constexpr int kZeroAllMask = 41;
constexpr int kLastByteItem = 38; // positions up to here are held in 8 bits, the rest in 32

// Beeper items: Hi, IN and Lo have their tones and then their counts; PASS and FAIL a pair each.
struct SBeepPositions {
    int Tone;
    int Count;
};
// Entry i matches MuxBeep[i] in the settings; e.g. the fourth entry puts its tone at position 8
// and its count at 9.
constexpr std::array<SBeepPositions, 5> kBeepPositions { { { 2, 5 }, { 3, 6 }, { 4, 7 }, { 8, 9 }, { 10, 11 } } };

// Any non-zero value becomes 1, so flag items and mask bits only ever hold 0 or 1.
int64_t Flag(int32_t value)
{
    return value != 0 ? 1 : 0;
}

} // namespace

bool CCommunicateVp::ReadPanel()
{
    m_link.Pause(kBeforeReadMs);
    std::string reply;
    // The query asks for record 0, and the reply must split into exactly kPanelVariableCount
    // fields.
    if (!QueryIndexed(kPanelGet, 0, reply) || !SplitReply(reply, kPanelVariableCount))
        return false;
    std::array<int64_t, kPanelVariableCount> panel {};
    for (int position = 1; position <= kPanelVariableCount; ++position) {
        // Positions 1 to 38 are checked against 8 bits and the rest against 32; e.g. position 39,
        // the low half of the enable mask, may carry a full 32 bits.
        const int bits = position <= kLastByteItem ? 8 : 32;
        int64_t value = 0;
        if (!ParseInt64C(m_tokens[static_cast<size_t>(position - 1)], value) || !FitsWidth(value, bits))
            return false; // a value the panel cannot hold: nothing is taken
        panel[static_cast<size_t>(position - 1)] = Narrow(value, bits, true);
    }
    // m_panel is replaced only when every field parsed and fits, so a failed read never leaves it
    // half updated.
    std::copy(panel.begin(), panel.end(), m_panel.begin());
    return true;
}

// Needs m_panel filled by ReadPanel: it writes only the mapped positions and leaves every other
// position as it was read.
void CCommunicateVp::ReplaceItems()
{
    // Positions 1, 13 and 14 are 'off' switches on the instrument, so a settings value of 0
    // becomes 1 there and any non-zero value becomes 0.
    const MeasSetData& data = *m_settings;
    // Each value is narrowed to the width of its position, the same rule ReadPanel checks.
    auto set = [this](int position, int64_t value) {
        m_panel[static_cast<size_t>(position - 1)] = Narrow(value, position <= kLastByteItem ? 8 : 32, true);
    };
    set(kSelfCalOff, data.MuxSelfCalb == 0 ? 1 : 0);
    for (size_t i = 0; i < kBeepPositions.size(); ++i) {
        set(kBeepPositions[i].Tone, static_cast<int32_t>(data.MuxBeep[i].Tone));
        set(kBeepPositions[i].Count, data.MuxBeep[i].Count);
    }
    set(kFirstChannel, FirstEnabledChannel(data));
    set(kFourWire, data.MuxMeasMethod == 0 ? 1 : 0);
    set(kScanOff, data.MuxScan == 0 ? 1 : 0);
    // The instrument keeps 1 here for a step-by-step scan and 0 for an automatic one.
    set(kScanMethod, data.MuxScanMethod != 1 ? 1 : 0);
    set(kAutoHold, Flag(data.MuxAutoHold));
    set(kFailStop, Flag(data.MuxFailStop));
    uint64_t enabled = 0;
    uint64_t zeroAll = 0;
    const auto& pins = ActivePins(data);
    // Bit k of each mask stands for pin k of the table that MuxMeasMethod selects.
    for (size_t k = 0; k < pins.size(); ++k) {
        enabled |= static_cast<uint64_t>(Flag(pins[k].Enable)) << k;
        zeroAll |= static_cast<uint64_t>(Flag(pins[k].ZeroAll)) << k;
    }
    // Each 64-bit mask is split into a low half at its position and a high half at the next one;
    // e.g. with pins 0 and 33 enabled, position 39 gets 1 and position 40 gets 2.
    for (const auto& [position, mask] : { std::pair { kEnableMask, enabled }, std::pair { kZeroAllMask, zeroAll } }) {
        set(position, static_cast<int64_t>(mask & 0xFFFFFFFFU));
        set(position + 1, static_cast<int64_t>(mask >> 32));
    }
}

bool CCommunicateVp::SendSetting()
{
    // Only modes 0 and 1 are accepted, because the current-check word is taken at
    // Vocab::kCurrentError plus this mode.
    const int32_t mode = m_settings->MuxCurrentErrorMode;
    if (mode < 0 || mode > 1)
        return false; // no word for it: checked before the panel line, so that nothing is sent
    // The record is read fresh, so the unmapped positions written back are the instrument's
    // current ones.
    if (!ReadPanel())
        return false;
    ReplaceItems();
    // The line is the set header, record number 0 and then every position in order, e.g.
    // ':MUX:PANel:VAR:SET 0,v1,v2,...'.
    std::string line = FormatC("%s 0", kPanelSet);
    for (const int64_t value : m_panel)
        line += FormatC(",%lld", static_cast<long long>(value));
    if (!SendLine(line))
        return false;
    // Only extended-range models get the over-range choice: a setting of 1 selects the first word,
    // and any other value selects the next.
    if (ExtendedRangeModel(ModelCode())) {
        const int position = Vocab::kOverRangeError + (m_settings->MuxOverRangeError == 1 ? 0 : 1);
        if (!SendChoice(kOverRangeError, position))
            return false;
    }
    // The operation-complete line goes last, and only after both choices were sent.
    return SendChoice(kCurrentCheck, Vocab::kCurrentError + mode) && SendLine(kOperationComplete);
}

// Reverses ReplaceItems on the values ReadPanel just stored. Any scan method other than 1 was sent
// as 1, so it reads back as 0.
void CCommunicateVp::TakeItems()
{
    MeasSetData& data = *m_settings;
    data.MuxSelfCalb = Panel(kSelfCalOff) != 0 ? 0 : 1;
    for (size_t i = 0; i < kBeepPositions.size(); ++i) {
        data.MuxBeep[i].Tone = static_cast<BeepTone>(Panel(kBeepPositions[i].Tone));
        data.MuxBeep[i].Count = static_cast<int32_t>(Panel(kBeepPositions[i].Count));
    }
    data.MuxMeasMethod = Panel(kFourWire) != 0 ? 0 : 1;
    data.MuxScan = Panel(kScanOff) != 0 ? 0 : 1;
    data.MuxScanMethod = Panel(kScanMethod) != 0 ? 0 : 1;
    data.MuxAutoHold = Panel(kAutoHold) != 0 ? 1 : 0;
    data.MuxFailStop = Panel(kFailStop) != 0 ? 1 : 0;
    // Rebuilds a 64-bit mask from the low half at position and the high half at position + 1. Each
    // half passes through uint32_t, so its 32 bits are kept unchanged.
    auto mask = [this](int position) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(Panel(position + 1))) << 32)
            | static_cast<uint32_t>(Panel(position));
    };
    const uint64_t enabled = mask(kEnableMask);
    const uint64_t zeroAll = mask(kZeroAllMask);
    auto& pins = ActivePins(data); // the method just read decides the table
    for (size_t k = 0; k < pins.size(); ++k) {
        pins[k].Enable = static_cast<int32_t>((enabled >> k) & 1U);
        pins[k].ZeroAll = static_cast<int32_t>((zeroAll >> k) & 1U);
    }
}

bool CCommunicateVp::ReadSetting()
{
    if (!ReadPanel())
        return false;
    // The panel items are stored before the choices are asked, so if a query below fails, they are
    // already in the settings.
    TakeItems();
    std::string reply;
    if (ExtendedRangeModel(ModelCode())) {
        if (!Query(kOverRangeError, reply))
            return false;
        // A reply that matches neither word leaves MuxOverRangeError unchanged, and the read still
        // goes on.
        if (reply == VocabularyText(Vocab::kOverRangeError))
            m_settings->MuxOverRangeError = 1;
        else if (reply == VocabularyText(Vocab::kOverRangeError + 1))
            m_settings->MuxOverRangeError = 0;
    }
    if (!Query(kCurrentCheck, reply))
        return false;
    // Likewise, an unknown reply keeps MuxCurrentErrorMode, and the method still returns true.
    if (reply == VocabularyText(Vocab::kCurrentError))
        m_settings->MuxCurrentErrorMode = 0;
    else if (reply == VocabularyText(Vocab::kCurrentError + 1))
        m_settings->MuxCurrentErrorMode = 1;
    return true;
}
