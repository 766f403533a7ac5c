#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "acquisition/step_arrays.h"
#include "host/run_statistics.h"
#include "settings/setting_data.h"

// The alarms of a running capture, judged on every recorded row, channel by channel (channels
// named as the run statistics name them: "FRONT" for the front terminals, else the MUX channel's
// name), against the settings of [ALARM]:
//   - ConsecutiveFail: N failing readings in a row ("CH17 4 consecutive FAIL");
//   - YieldScans/YieldPercent: the yield of the channel's last K judged readings below X %
//     ("CH05 yield 80.0 % over the last 10 scans"); readings judged neither way do not count;
//   - RunRules: a run rule broken by a reading, judged as the live view judges it, against the
//     control limits of the channel's readings before it ("CH05 run rule 1 broken");
//   - CpkBelow/CpkAfter: Cpk below Y once the channel has Z numeric readings, against its limits
//     in force ("CH05 Cpk 0.85 below 1.33 after 30 readings").
// Pass and fail are the run statistics' (a MUX channel by its channel judgement, else the
// comparator's). An alarm is raised once per occurrence: when its condition comes true; it is
// raised again only after a row on which the condition was false (a streak broken, the yield back
// up, a reading that breaks that rule no more, Cpk back up).

enum class AlarmKind : int32_t { ConsecutiveFail = 1, Yield = 2, RunRule = 3, Cpk = 4 };

// The kind as the store and the listings name it: "consecutive-fail", "yield", "run-rule", "cpk".
[[nodiscard]] const char* AlarmKindName(AlarmKind kind);

struct RaisedAlarm {
    AlarmKind Kind = AlarmKind::ConsecutiveFail;
    int32_t Channel = 0; // the MUX channel (1..42); 0: the front terminals
    std::string Name; // the channel's name
    std::string Text; // "CH17 4 consecutive FAIL"
};

class CAlarmMonitor {
public:
    // A new run: every channel forgotten; `conditions` give the limits in force (nullptr: none).
    void Start(const AlarmSettings& settings, const MeasSetData* conditions);
    // Whether any alarm kind is on.
    [[nodiscard]] bool Enabled() const { return m_settings.Any(); }
    // A recorded row: position i holds the reading of `channels[i]` (as the store numbers it);
    // the alarms it raises, in position order.
    [[nodiscard]] std::vector<RaisedAlarm> AddRow(
        const StepArrays& steps, const std::vector<int32_t>& channels, bool muxOn, bool muxScan);

private:
    struct ChannelState {
        size_t Index = 0; // in the statistics' channels
        int64_t FailStreak = 0;
        std::deque<bool> Judged; // the last YieldScans pass (true) / fail readings, newest last
        int64_t JudgedPassed = 0;
        bool YieldLow = false;
        RuleMask Broken = 0; // the rules the channel's last reading broke
        bool CpkLow = false;
    };

    void Judge(const std::string& name, int32_t channel, const std::string& value, const std::string& judgement,
        bool channelJudgement, std::vector<RaisedAlarm>& raised);
    // What one reading changed on its channel: counted as a pass or a fail, the rules it broke.
    struct ReadingOutcome {
        bool Passed = false;
        bool Failed = false;
        RuleMask Broken = 0;
    };
    void JudgeYield(
        ChannelState& state, const ReadingOutcome& outcome, RaisedAlarm base, std::vector<RaisedAlarm>& raised) const;
    void JudgeRules(ChannelState& state, const ReadingOutcome& outcome, const RaisedAlarm& base,
        std::vector<RaisedAlarm>& raised) const;
    void JudgeCpk(ChannelState& state, const ChannelStatistics& channel, RaisedAlarm base,
        std::vector<RaisedAlarm>& raised) const;

    AlarmSettings m_settings;
    CRunStatistics m_statistics;
    std::unordered_map<std::string, ChannelState> m_states;
};
