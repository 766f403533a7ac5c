#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/step_arrays.h"
#include "host/capability.h"
#include "host/run_rules.h"

// Statistics of a run, per channel, built from the very texts the recorder writes (value,
// comparator judgement, channel judgement, channel name) so that they always agree with the file.
//
// - The front terminals count as one channel, named "FRONT"; each MUX channel by its name.
// - Readings: every recorded reading of the channel. "OverRange" and the dash runs of a channel
//   that was not measured ("-----------") are counted apart and never enter the numbers; any other
//   text that is not a number counts as not measured as well.
// - Judgement: on the MUX the channel's (PASS passes; FAIL fails) where the row holds it, else, as
//   on the front terminals, the comparator's (IN passes; HI/LO fail). Anything else (ERR, a
//   judgement that was off) is other.
// - Yield = passed / judged readings, where judged = passed + failed. Readings without a pass or
//   fail judgement say nothing about the part, so they neither raise nor lower it; a channel
//   without a judged reading has no yield.
// - Minimum, maximum, mean and the sample standard deviation (n - 1) of the numeric readings,
//   accumulated with Welford's update, which stays exact to rounding when the readings sit on a
//   large offset (1e6 ohm with micro-ohm noise) where a sum of squares would cancel.
// - Capability (capability.h) against the channel's limits in force, from the sum of the moving
//   ranges between consecutive numeric readings; marginal readings are counted against the limits
//   in force when each came. Run rules (run_rules.h) judge each numeric reading as it comes,
//   against the control limits of the channel's readings before it (what a live chart showed).
// Every reading costs O(1), whatever the length of the run.
// A recorded value text, read once: a number, "OverRange", or not measured (any other text).
struct RecordedValue {
    enum class Kind { Number, OverRange, NotMeasured };
    Kind Type = Kind::NotMeasured;
    double Number = 0.0;
    [[nodiscard]] static RecordedValue Of(const std::string& text);
};

inline constexpr size_t kKeptRuleBreaks = 4096;

struct ChannelStatistics {
    std::string Name;
    int64_t Readings = 0;
    int64_t Passed = 0;
    int64_t Failed = 0;
    int64_t Other = 0;
    int64_t OverRange = 0;
    int64_t NotMeasured = 0;
    int64_t Numeric = 0;
    double Minimum = 0.0;
    double Maximum = 0.0;
    double Mean = 0.0;
    double SquaredDeviations = 0.0; // Welford's M2
    double LastNumber = 0.0; // the newest numeric reading
    double MovingRangeSum = 0.0; // sum of |x[i] - x[i-1]| over consecutive numeric readings
    int64_t Marginal = 0; // readings in the marginal band of the limits in force when they came
    SpecLimits Limits; // the limits in force now
    CRunRules Rules;
    // The rules broken, against the limits before each reading, oldest first: at least the newest
    // kKeptRuleBreaks of them (a drifting channel breaks rule 4 with every reading, and a live
    // run must not grow without end); BreaksByRule counts every one.
    std::vector<RuleBreak> Breaks;
    std::array<int64_t, kRunRuleCount> BreaksByRule {}; // how often rule k + 1 was broken

    [[nodiscard]] bool HasYield() const { return Passed + Failed > 0; }
    [[nodiscard]] double Yield() const; // 0..1; 0 without a judged reading (see HasYield)
    [[nodiscard]] bool HasDeviation() const { return Numeric > 1; }
    [[nodiscard]] double StdDev() const; // 0 below two numeric readings (see HasDeviation)
    // Cp, Cpk, Pp, Ppk and the rest against Limits.
    [[nodiscard]] CapabilityFigures Capability() const;
    // The control limits of every numeric reading so far (a report's chart: the whole run).
    [[nodiscard]] std::optional<ControlLimits> Control() const;
};

class CRunStatistics {
public:
    // A recorded row: position 0 alone unless the MUX scans, then each position its own channel.
    void AddRow(const StepArrays& steps, int stepCount, bool muxOn, bool muxScan);
    // channelJudgement: the MUX is in use, so the channel judgement decides pass/fail.
    void AddReading(
        const std::string& name, const std::string& value, const std::string& judgement, bool channelJudgement)
    {
        AddReading(name, RecordedValue::Of(value), judgement, channelJudgement);
    }
    void AddReading(
        const std::string& name, const RecordedValue& value, const std::string& judgement, bool channelJudgement);
    // The link was lost for this long and the run went on after it.
    void AddGap(double seconds)
    {
        ++m_gaps;
        m_gapSeconds += seconds;
    }
    // Clears the readings; the limits and the marginal band stay for the next run.
    void Clear()
    {
        m_channels.clear();
        m_gaps = 0;
        m_gapSeconds = 0.0;
    }
    // The limits of every channel, present and to come, from a set of conditions (the live
    // settings during a capture, the run's setup snapshot afterwards); nullptr: no limits.
    void SetConditions(const MeasSetData* conditions);
    // The limits of one channel by name, over what the conditions give it.
    void SetLimits(const std::string& name, const SpecLimits& limits);
    // The marginal band, in % of the span (0 = off); counts readings from now on.
    void SetMarginPercent(double percent) { m_marginPercent = percent; }
    [[nodiscard]] double MarginPercent() const { return m_marginPercent; }
    [[nodiscard]] int Gaps() const { return m_gaps; }
    // "Gaps: n (t s)": how often and how long the link was lost; empty without a gap.
    [[nodiscard]] std::string FormatGaps() const;

    // Channels in the order of their first reading.
    [[nodiscard]] const std::vector<ChannelStatistics>& Channels() const { return m_channels; }
    // A fixed-width table for a terminal, and the same as CSV with a header row ("C" numbers). An
    // absent figure is "-" in the table and an empty cell in the CSV, never inf or nan.
    // CSV columns: Channel, Readings, Passed, Failed, Other, OverRange, NotMeasured, Yield%, Min,
    // Max, Mean, StdDev, LowerLimit, UpperLimit, StdDevWithin, Cp, Cpk, Pp, Ppk, Marginal (empty
    // while the band is off).
    [[nodiscard]] std::string FormatTable() const;
    [[nodiscard]] std::string FormatCsv() const;

private:
    ChannelStatistics& ChannelNamed(const std::string& name);
    [[nodiscard]] SpecLimits LimitsNamed(const std::string& name) const;
    // The marginal count, or `none` while the band is off.
    [[nodiscard]] std::string MarginalText(int64_t marginal, const char* none) const;
    void AddNumber(ChannelStatistics& channel, double number) const;

    std::vector<ChannelStatistics> m_channels;
    int m_gaps = 0;
    double m_gapSeconds = 0.0;
    std::shared_ptr<const MeasSetData> m_conditions;
    std::vector<std::pair<std::string, SpecLimits>> m_limits; // set by name, over the conditions
    double m_marginPercent = 0.0; // the band is off until the configuration says otherwise
};

// The name under which the front terminals' readings are kept.
inline constexpr const char* kFrontChannelName = "FRONT";

// Whether a judgement fails the part: HI/LO of the comparator, FAIL of a MUX channel.
[[nodiscard]] bool IsFailingJudgement(const std::string& judgement, bool channelJudgement);

// Whether a row holds a channel judgement: neither empty (a file without the column) nor the dashes
// of a list that has none (a single MUX channel).
[[nodiscard]] inline bool IsChannelJudgement(const std::string& judgement)
{
    return judgement.find_first_not_of('-') != std::string::npos;
}

// Calls reading(name, value, judgement, channelJudgement) for each reading of a recorded row:
// position 0 alone unless the MUX scans, then each position its own channel.
template <typename Reading>
void ForEachRowReading(const StepArrays& steps, int stepCount, bool muxOn, bool muxScan, Reading&& reading)
{
    const int positions = muxOn && muxScan ? std::clamp(stepCount, 1, static_cast<int>(kMaxSteps)) : 1;
    for (int i = 0; i < positions; ++i) {
        const auto position = static_cast<size_t>(i);
        // A MUX channel is judged by its channel judgement where the row has one; a file recorded
        // without that column still has the comparator's, and live rows follow the same rule.
        const std::string& channelJudgement = steps.Judges[position];
        if (muxOn && IsChannelJudgement(channelJudgement))
            reading(steps.Names[position], steps.Values[position], channelJudgement, true);
        else
            reading(muxOn ? steps.Names[position] : std::string(kFrontChannelName), steps.Values[position],
                steps.Comps[position], false);
    }
}
