/*
 * Turns measurement conditions and channel statistics into what the live view shows: the
 * comparator's limit lines, the condition that judges each channel, each tile's state, caption,
 * yield and colour, and the saved plot's title text. The functions hold no state and do not call
 * one another except for TileOf, which uses FormatYield.
 */
#include "uilogic/live_view_logic.h"

#include <algorithm>

#include "base/numeric_locale.h"
#include "uilogic/value_units.h"

namespace {

constexpr double kNano = 1e-9;
constexpr double kPercentThousandths = 100000.0; // REF% percentages are kept in 1/1000 %

} // namespace

LimitLines LimitLinesOf(const MeasCondition& condition)
{
    // With the comparator off both bounds stay nullopt.
    if (condition.CompOn == 0)
        return {};
    // Limits are stored in units of 1e-9: a CompUpper of 1000000000 gives 1.0.
    const double upper = static_cast<double>(condition.CompUpper) * kNano;
    if (condition.CompMode == CompareMode::Abs)
        return { upper, static_cast<double>(condition.CompLower) * kNano };
    // For REF%, CompUpper is the reference and CompLower the percentage: a reference of 1.0 with
    // CompLower 5000 (5 %) gives 1.05 and 0.95.
    const double share = static_cast<double>(condition.CompLower) / kPercentThousandths;
    return { upper * (1.0 + share), upper * (1.0 - share) };
}

const MeasCondition& ConditionOfChannel(const MeasSetData& data, int channel)
{
    // Channel 0, a channel past kMuxChannels, or MUX off all fall back to the front condition.
    if (data.MuxOn == 0 || channel < 1 || channel > static_cast<int>(kMuxChannels))
        return data.Front.Cond;
    // Channel 1 is entry 0 of the table that MuxMeasMethod selects.
    return data.Channels(data.MuxMeasMethod)[static_cast<size_t>(channel - 1)];
}

TileState TileStateOf(const std::string& judgement, bool channelJudgement)
{
    // Failing is checked first. The pass text is "PASS" for channel judgements and "IN" otherwise,
    // and any other text is Other.
    if (IsFailingJudgement(judgement, channelJudgement))
        return TileState::Failed;
    if (judgement == (channelJudgement ? "PASS" : "IN"))
        return TileState::Passed;
    return TileState::Other;
}

std::string FormatYield(const ChannelStatistics& statistics)
{
    if (!statistics.HasYield())
        return "-";
    return FormatC("%.1f %%", statistics.Yield() * 100.0);
}

ChannelTile TileOf(int channel, const std::string& name, const ChannelStatistics* statistics,
    const std::string& lastValue, TileState lastState)
{
    ChannelTile tile;
    tile.Caption = FormatC("CH%d", channel);
    if (!name.empty() && name != tile.Caption)
        tile.Caption += " " + name;
    // Without statistics or readings the tile stays Waiting with "-", whatever lastValue and
    // lastState say.
    if (statistics == nullptr || statistics->Readings == 0) {
        tile.Value = "-";
        tile.Yield = "-";
        return tile;
    }
    tile.State = lastState;
    tile.Value = lastValue;
    tile.Yield = FormatYield(*statistics);
    return tile;
}

uint32_t TileColourRgb(TileState state)
{
    switch (state) {
    case TileState::Passed:
        return 0x66CC66;
    case TileState::Failed:
        return 0xFF5050;
    case TileState::Other:
        return 0xFFD966;
    case TileState::Waiting:
        break;
    }
    return 0xF0F0F0;
}

std::string PlotTitle(const PlotFacts& facts)
{
    std::string title = facts.Channel + " — " + facts.Model;
    if (!facts.Serial.empty())
        title += " S/N " + facts.Serial;
    title += "\n";
    if (facts.From.empty()) {
        title += "no readings";
    } else {
        // The end's date is left out when the run did not pass midnight.
        const bool sameDay = facts.To.size() > 11 && facts.From.compare(0, 11, facts.To, 0, 11) == 0;
        title += facts.From + " to " + (sameDay ? facts.To.substr(11) : facts.To);
    }
    constexpr int kLimitDigits = 6;
    // Either bound alone gives its own line; with both, the lower one comes first.
    if (facts.Limits.Lower || facts.Limits.Upper) {
        std::string limits;
        if (facts.Limits.Lower)
            limits = "lower " + QuantityText(*facts.Limits.Lower, kLimitDigits, facts.Unit);
        if (facts.Limits.Upper)
            limits += (limits.empty() ? "upper " : ", upper ")
                + QuantityText(*facts.Limits.Upper, kLimitDigits, facts.Unit);
        title += "\n" + limits;
    } else {
        title += "\nno limits";
    }
    title += facts.Unit.empty() ? std::string(" · values without unit") : " · values in " + facts.Unit;
    return title;
}
