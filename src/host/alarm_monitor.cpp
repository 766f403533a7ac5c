/*
 * Turns each recorded row into alarms. AddRow hands every reading to Judge. Judge compares the
 * channel's run-statistics counts before and after adding the reading, which tells it whether this
 * reading passed, failed or broke rules. It then runs the four alarm checks on per-channel state
 * in m_states, keyed by the channel name. Start clears the statistics and m_states together, so
 * each stored Index keeps pointing at the right statistics channel.
 */
#include "host/alarm_monitor.h"

#include <algorithm>

#include "base/numeric_locale.h"

namespace {

// In each text the channel name comes first, followed by the values in the order the Judge methods
// pass them.
constexpr const char* kConsecutiveFailText = "%s %lld consecutive FAIL";
constexpr const char* kYieldText = "%s yield %.1f %% over the last %lld scans";
constexpr const char* kRunRuleText = "%s run rule %d broken";
constexpr const char* kCpkText = "%s Cpk %s below %.2f after %lld readings";

} // namespace

const char* AlarmKindName(AlarmKind kind)
{
    // An unlisted value also falls through to "cpk".
    switch (kind) {
    case AlarmKind::ConsecutiveFail:
        return "consecutive-fail";
    case AlarmKind::Yield:
        return "yield";
    case AlarmKind::RunRule:
        return "run-rule";
    case AlarmKind::Cpk:
        break;
    }
    return "cpk";
}

void CAlarmMonitor::Start(const AlarmSettings& settings, const MeasSetData* conditions)
{
    m_settings = settings;
    m_statistics.Clear();
    m_statistics.SetConditions(conditions);
    m_states.clear();
}

std::vector<RaisedAlarm> CAlarmMonitor::AddRow(
    const StepArrays& steps, const std::vector<int32_t>& channels, bool muxOn, bool muxScan)
{
    std::vector<RaisedAlarm> raised;
    if (!Enabled())
        return raised;
    // With no channel numbers the row still counts as one step, and each reading gets channel 0.
    const int stepCount = std::max(1, static_cast<int>(channels.size()));
    size_t position = 0;
    ForEachRowReading(steps, stepCount, muxOn, muxScan,
        [&](const std::string& name, const std::string& value, const std::string& judgement, bool channelJudgement) {
            const int32_t channel = position < channels.size() ? channels[position] : 0;
            ++position;
            Judge(name, channel, value, judgement, channelJudgement, raised);
        });
    return raised;
}

void CAlarmMonitor::Judge(const std::string& name, int32_t channel, const std::string& value,
    const std::string& judgement, bool channelJudgement, std::vector<RaisedAlarm>& raised)
{
    const auto found = m_states.find(name);
    const bool known = found != m_states.end();
    ReadingOutcome outcome;
    std::array<int64_t, kRunRuleCount> breaksBefore {};
    // These snapshots must be taken before AddReading: the outcome is only the difference between
    // these counts and the counts after it.
    int64_t passedBefore = 0;
    int64_t failedBefore = 0;
    if (known) {
        const ChannelStatistics& before = m_statistics.Channels()[found->second.Index];
        breaksBefore = before.BreaksByRule;
        passedBefore = before.Passed;
        failedBefore = before.Failed;
    }
    m_statistics.AddReading(name, value, judgement, channelJudgement);
    ChannelState& state = known ? found->second : m_states[name];
    if (!known)
        state.Index = m_statistics.Channels().size() - 1; // a new channel comes last
    const ChannelStatistics& after = m_statistics.Channels()[state.Index];
    outcome.Passed = after.Passed > passedBefore;
    outcome.Failed = after.Failed > failedBefore;
    for (int rule = 0; rule < kRunRuleCount; ++rule) {
        if (after.BreaksByRule[static_cast<size_t>(rule)] > breaksBefore[static_cast<size_t>(rule)])
            outcome.Broken |= static_cast<RuleMask>(1U << static_cast<unsigned>(rule));
    }
    const RaisedAlarm base { AlarmKind::ConsecutiveFail, channel, name, {} };
    // A reading that is judged neither pass nor fail also resets the streak. With ConsecutiveFail
    // 4, the alarm is raised on the 4th fail in a row but not on the 5th, because the count must
    // equal the setting exactly.
    state.FailStreak = outcome.Failed ? state.FailStreak + 1 : 0;
    if (m_settings.ConsecutiveFail > 0 && state.FailStreak == m_settings.ConsecutiveFail) {
        RaisedAlarm alarm = base;
        alarm.Text = FormatC(kConsecutiveFailText, name.c_str(), static_cast<long long>(state.FailStreak));
        raised.push_back(std::move(alarm));
    }
    JudgeYield(state, outcome, base, raised);
    JudgeRules(state, outcome, base, raised);
    JudgeCpk(state, after, base, raised);
}

void CAlarmMonitor::JudgeYield(
    ChannelState& state, const ReadingOutcome& outcome, RaisedAlarm base, std::vector<RaisedAlarm>& raised) const
{
    const auto window = static_cast<size_t>(m_settings.YieldScans);
    // A YieldPercent of NaN also fails the test and so turns the check off.
    if (window == 0 || !(m_settings.YieldPercent > 0.0) || !(outcome.Passed || outcome.Failed))
        return; // a reading judged neither way changes nothing
    state.Judged.push_back(outcome.Passed);
    state.JudgedPassed += outcome.Passed ? 1 : 0;
    // The deque and JudgedPassed always hold the same window: the oldest judgement is dropped only
    // once the window overflows.
    if (state.Judged.size() > window) {
        state.JudgedPassed -= state.Judged.front() ? 1 : 0;
        state.Judged.pop_front();
    }
    // Until K judged readings exist there is no yield, and YieldLow keeps its old value.
    if (state.Judged.size() < window)
        return;
    // For example, with a window of 10 and 8 passes the yield is 80.0 %, which raises an alarm
    // against a YieldPercent of 85 if the previous full window was not already low.
    const double percent = 100.0 * static_cast<double>(state.JudgedPassed) / static_cast<double>(window);
    const bool low = percent < m_settings.YieldPercent;
    if (low && !state.YieldLow) {
        base.Kind = AlarmKind::Yield;
        base.Text = FormatC(kYieldText, base.Name.c_str(), percent, static_cast<long long>(window));
        raised.push_back(std::move(base));
    }
    state.YieldLow = low;
}

void CAlarmMonitor::JudgeRules(
    ChannelState& state, const ReadingOutcome& outcome, const RaisedAlarm& base, std::vector<RaisedAlarm>& raised) const
{
    // Only zero or nonzero matters here; which rules broke comes from the statistics.
    if (m_settings.RunRules == 0)
        return;
    // Each rule raises when a reading breaks it after one that did not: a drift that breaks rule 4
    // with every reading is one alarm.
    const auto fresh = static_cast<RuleMask>(outcome.Broken & ~state.Broken);
    state.Broken = outcome.Broken;
    // Rules are numbered from 1 in the text, while bit rule - 1 holds rule number rule.
    for (int rule = 1; rule <= kRunRuleCount; ++rule) {
        if ((fresh & (1U << static_cast<unsigned>(rule - 1))) == 0)
            continue;
        RaisedAlarm alarm = base;
        alarm.Kind = AlarmKind::RunRule;
        alarm.Text = FormatC(kRunRuleText, base.Name.c_str(), rule);
        raised.push_back(std::move(alarm));
    }
}

void CAlarmMonitor::JudgeCpk(
    ChannelState& state, const ChannelStatistics& channel, RaisedAlarm base, std::vector<RaisedAlarm>& raised) const
{
    // No Cpk is judged until the channel has CpkAfter numeric readings, so the figure never rests
    // on fewer readings than that.
    if (!(m_settings.CpkBelow > 0.0) || channel.Numeric < m_settings.CpkAfter)
        return;
    const CapabilityFigures figures = channel.Capability();
    // Without a figure (no limits, constant readings) nothing is below the threshold.
    const bool low = figures.Cpk.has_value() && *figures.Cpk < m_settings.CpkBelow;
    // Raised only when the Cpk goes from not low to low; CpkLow is stored on every judged reading,
    // so the alarm can return after the Cpk recovers.
    if (low && !state.CpkLow) {
        base.Kind = AlarmKind::Cpk;
        base.Text = FormatC(kCpkText, base.Name.c_str(), CapabilityText(figures.Cpk).c_str(), m_settings.CpkBelow,
            static_cast<long long>(channel.Numeric));
        raised.push_back(std::move(base));
    }
    state.CpkLow = low;
}
