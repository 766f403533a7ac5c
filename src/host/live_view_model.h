#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/channel_charts.h"
#include "host/run_statistics.h"
#include "host/trend_series.h"
#include "host/value_histogram.h"

// The live view's data, without any window: the run's statistics and, per channel (the front
// terminals are one channel), a trend series and a histogram, fed by the same recorded texts as the
// recorder, so the plots, the channel map and the file never disagree. Bounded per channel whatever
// the run's length: the trend's exact tail and buckets, the histogram's fine bins and the newest
// rule breaks.
class CLiveViewModel {
public:
    explicit CLiveViewModel(TrendLimits limits = {});

    // A recorded row taken `time` seconds after Start.
    void AddRow(double time, const StepArrays& steps, int stepCount, bool muxOn, bool muxScan);
    // The link was lost at `lostAt` (seconds after Start) for `seconds`, and the run went on:
    // every channel's line breaks there.
    void AddGap(double lostAt, double seconds);
    // At Start: the statistics and every series empty; the limit lines stay.
    void Clear();
    // The comparator's limits, drawn on every channel's plot (absent: no line).
    void SetLimits(std::optional<double> upper, std::optional<double> lower);

    // The capability's limits per channel and the marginal band (see CRunStatistics).
    void SetConditions(const MeasSetData* conditions) { m_statistics.SetConditions(conditions); }
    void SetMarginPercent(double percent) { m_statistics.SetMarginPercent(percent); }

    [[nodiscard]] const CRunStatistics& Statistics() const { return m_statistics; }
    [[nodiscard]] const TrendLimits& Limits() const { return m_limits; }
    // Channels in the order of their first reading, as in Statistics().
    [[nodiscard]] std::vector<std::string> ChannelNames() const;
    // nullptr for a channel without a reading yet.
    [[nodiscard]] const CTrendSeries* Series(const std::string& name) const;
    [[nodiscard]] const CValueHistogram* Histogram(const std::string& name) const;
    [[nodiscard]] const ChannelStatistics* StatisticsOf(const std::string& name) const;
    // The charts of a channel (channel_charts.h); empty for a channel without a reading yet.
    [[nodiscard]] HistogramChart HistogramOf(const std::string& name, int bars = kHistogramBars) const;
    [[nodiscard]] ImrChart ImrOf(const std::string& name) const;

private:
    struct NamedSeries {
        std::string Name;
        CTrendSeries Series;
        CValueHistogram Histogram;
    };
    NamedSeries& SeriesNamed(const std::string& name);
    [[nodiscard]] const NamedSeries* Find(const std::string& name) const;

    TrendLimits m_limits;
    CRunStatistics m_statistics;
    std::vector<NamedSeries> m_series;
    std::optional<double> m_upper;
    std::optional<double> m_lower;
};
