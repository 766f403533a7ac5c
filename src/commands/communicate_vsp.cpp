/*
 * Transfers the per-channel multiplexer tables. CCommunicateVsp sends and reads one packed line of
 * measurement settings per channel, and CCommunicateCh0Adj does the same for each channel's
 * zero-adjust values. Channels are numbered 1 to kMuxChannels on the wire and indexed from 0 in
 * the pin and channel tables that ActivePins and ActiveChannels pick from the settings. Each
 * channel line sent is followed by the operation-complete line. A failure stops the loop at that
 * channel, and earlier channels stay sent or stored.
 */
#include "commands/communicate_vsp.h"

#include <limits>

#include "base/numeric_locale.h"
#include "commands/mux_channel_list.h"
#include "commands/mux_commands.h"
#include "commands/vocabulary.h"
#include "settings/model_info.h"

namespace {

constexpr const char* kChannelSet = ":MUX:CH:VAR:SET";
constexpr const char* kChannelGet = ":MUX:CH:VAR:GET";
constexpr const char* kAdjustSet = ":MUX:ADJust:VAR:SET";
constexpr int kMaskBits = 16;

} // namespace

bool CCommunicateVsp::SendSetting()
{
    const int32_t model = ModelCode();
    const auto& pins = ActivePins(*m_settings);
    const auto& channels = ActiveChannels(*m_settings);
    // All lines are built before the first is sent, so PackChannel has run for every channel
    // before anything reaches the instrument.
    std::vector<std::string> lines;
    for (int k = 1; k <= kMuxChannels; ++k) {
        const auto index = static_cast<size_t>(k - 1);
        // E.g. channel 3 starts ':MUX:CH:VAR:SET 0,3', and PackChannel's fields follow, each after
        // a comma.
        std::string line = FormatC("%s 0,%d", kChannelSet, k);
        for (const std::string& field : PackChannel(model, pins[index], channels[index]))
            line += "," + field;
        lines.push_back(std::move(line));
    }
    for (const std::string& line : lines) {
        if (!SendLine(line) || !SendLine(kOperationComplete))
            return false;
    }
    return true;
}

bool CCommunicateVsp::ReadSetting()
{
    const int32_t model = ModelCode();
    auto& pins = ActivePins(*m_settings);
    auto& channels = ActiveChannels(*m_settings);
    const auto fieldCount = static_cast<size_t>(ChannelFieldCount(model));
    for (int k = 1; k <= kMuxChannels; ++k) {
        std::string reply;
        const auto index = static_cast<size_t>(k - 1);
        // Each reply must split into exactly the model's field count before UnpackChannel fills
        // that channel's pin and condition entries.
        if (!QueryWithText(kChannelGet, FormatC(" 0,%d", k), reply) || !SplitReply(reply, fieldCount)
            || !UnpackChannel(model, m_tokens, pins[index], channels[index]))
            return false;
    }
    return true;
}

bool CCommunicateCh0Adj::SendSetting()
{
    const int ranges = ZeroAdjustRangeCount(ModelCode());
    const auto& channels = ActiveChannels(*m_settings);
    for (int k = 1; k <= kMuxChannels; ++k) {
        const MeasCondition& cond = channels[static_cast<size_t>(k - 1)];
        // The stored LowPower switch picks which set of arrays this channel sends.
        const bool lowPower = cond.LowPower != 0;
        int32_t mask = 0;
        std::string values;
        for (int j = 0; j < ranges; ++j) {
            const auto index = static_cast<size_t>(j);
            const bool on = (lowPower ? cond.LpZeroAdjOn[index] : cond.ZeroAdjOn[index]) != 0;
            // Bit j marks range j as on, and an off range sends kNoAdjustValue in its place. E.g.
            // with three ranges and ranges 0 and 2 on, the mask is 5 and the values are
            // ',v0,2147483647,v2'.
            mask |= on ? (1 << j) : 0;
            const int64_t value
                = on ? (lowPower ? cond.LpZeroAdjValue[index] : cond.ZeroAdjValue[index]) : kNoAdjustValue;
            values += FormatC(",%lld", static_cast<long long>(value));
        }
        // The mask is narrowed to 16 bits, the same width the read accepts.
        const auto wireMask = static_cast<long long>(Narrow(mask, kMaskBits, false));
        if (!SendLine(FormatC("%s 0,%d,%lld", kAdjustSet, k, wireMask) + values) || !SendLine(kOperationComplete))
            return false;
    }
    return true;
}

bool CCommunicateCh0Adj::ReadSetting()
{
    const int ranges = ZeroAdjustRangeCount(ModelCode());
    auto& channels = ActiveChannels(*m_settings);
    for (int k = 1; k <= kMuxChannels; ++k) {
        std::string reply;
        // A reply holds the mask and then one value per range, so it must split into ranges + 1
        // fields.
        if (!QueryMuxAdjust(k, reply) || !SplitReply(reply, static_cast<size_t>(ranges) + 1))
            return false;
        MeasCondition& cond = channels[static_cast<size_t>(k - 1)];
        // The table written is chosen by the LowPower value already in the settings, not by
        // anything in the reply.
        const bool lowPower = cond.LowPower != 0;
        int64_t wireMask = 0;
        if (!TokenBounded(0, 0, (int64_t { 1 } << kMaskBits) - 1, wireMask))
            return false;
        const int64_t mask = wireMask;
        for (int j = 0; j < ranges; ++j) {
            const auto index = static_cast<size_t>(j);
            int64_t value = 0;
            if (!TokenBounded(
                    index + 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
                return false;
            // A range is on only when its mask bit is set and its value is not kNoAdjustValue;
            // that value is stored as 0.
            const bool on = ((mask >> j) & 1) != 0 && value != kNoAdjustValue;
            (lowPower ? cond.LpZeroAdjOn[index] : cond.ZeroAdjOn[index]) = on ? 1 : 0;
            (lowPower ? cond.LpZeroAdjValue[index] : cond.ZeroAdjValue[index])
                = value == kNoAdjustValue ? 0 : static_cast<int32_t>(value);
        }
    }
    return true;
}
