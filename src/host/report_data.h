#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/step_arrays.h"
#include "host/capability.h"
#include "host/run_statistics.h"
#include "host/trend_series.h"
#include "host/value_histogram.h"
#include "settings/meas_set_data.h"

// What a report of a run (or of the runs of a lot) says, gathered in one pass over its rows: the
// run's facts, the conditions it ran under, the per-channel figures and, for the channels that
// failed, what their trend and histogram draw. Memory stays bounded whatever the run's length:
// the trend keeps min/max buckets, the histogram a fixed number of bins.

struct ReportChannel {
    ChannelStatistics Statistics; // with the limits in force (Statistics.Limits)
    CapabilityFigures Capability;
    CTrendSeries Trend { TrendLimits { 1, 2048 } };
    CValueHistogram Histogram;
};

// A link lost and found again during the run.
struct ReportGap {
    std::string Run; // the run's label in a lot report; empty for a single run
    std::string LostAt; // local time text
    double Seconds = 0.0; // how long
    double At = 0.0; // seconds since the report's start, for the trend
};

// An alarm stored with a run: when, on which row and channel, and what it said of the channel.
struct ReportAlarm {
    std::string At;
    std::string Channel;
    std::string Rule; // "4 consecutive FAIL"
    int64_t Row = 0; // the row that raised it, as the run numbers it
};

// One run the report covers.
struct ReportRun {
    std::string Label; // the result file or the run's UUID
    std::string Started;
    std::string Ended;
    std::string Operator, Lot, PartNo, Station, Note;
    int64_t Rows = 0;
};

struct ReportData {
    std::string Title; // "Run report" or "Lot report"
    std::string Generator; // the program writing the report, with its version
    std::string Generated; // when, local time
    // The instrument's identity and the program that recorded.
    std::string Model, Serial, Idn, Recorder, Interface, Method;
    std::vector<ReportRun> Runs;
    // The conditions of the setup snapshot, as label and value; empty when none was kept.
    std::vector<std::pair<std::string, std::string>> Conditions;
    std::vector<ReportChannel> Channels;
    std::vector<ReportGap> Gaps;
    std::vector<ReportAlarm> Alarms;
    std::string Partial; // why only part of the rows could be read; empty when whole
};

// Builds a report's channels from rows as the recorders wrote them.
class CReportBuilder {
public:
    explicit CReportBuilder(ReportData& data)
        : m_data(data)
    {
    }
    // The conditions that judged the rows: each channel's limits come from them (none: no limits).
    void SetConditions(const MeasSetData* conditions) { m_statistics.SetConditions(conditions); }
    // A row `time` seconds after the report's start.
    void AddRow(double time, const StepArrays& steps, int stepCount, bool muxOn, bool muxScan);
    // The link was lost at `time` for `seconds`.
    void AddGap(double time, double seconds, const std::string& lostAt, const std::string& run);
    // The capability figures of every channel, once every row is in.
    void Finish();

private:
    ReportChannel& ChannelNamed(const std::string& name, int position);

    ReportData& m_data;
    CRunStatistics m_statistics;
    std::vector<size_t> m_atPosition; // per position, the channel last met there
};

// The conditions as the report lists them.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> ConditionsSummary(const MeasSetData& data);
