/*
 * Holds the live view's data. There is one CRunStatistics for the run and a list of named entries,
 * each pairing a trend series with a histogram, created on a channel's first reading. AddRow
 * splits a row into readings with ForEachRowReading and hands each one to the statistics, to its
 * channel's trend and, for numbers, to the histogram. The chart queries look a channel up by name
 * in both the series list and the statistics and build the chart from them. Limits set once are
 * kept, so that series created later take them as well.
 */
#include "host/live_view_model.h"

#include <algorithm>

CLiveViewModel::CLiveViewModel(TrendLimits limits)
    : m_limits(limits)
{
}

void CLiveViewModel::AddRow(double time, const StepArrays& steps, int stepCount, bool muxOn, bool muxScan)
{
    ForEachRowReading(steps, stepCount, muxOn, muxScan,
        [&](const std::string& name, const std::string& value, const std::string& judgement, bool channel) {
            // Read once for both: a long file spends much of its opening here.
            const RecordedValue reading = RecordedValue::Of(value);
            m_statistics.AddReading(name, reading, judgement, channel);
            NamedSeries& named = SeriesNamed(name);
            // The same `channel` flag reaches the statistics and IsFailingJudgement, so the trend
            // marks failures as the statistics count them.
            named.Series.AddReading(time, reading, IsFailingJudgement(judgement, channel));
            // Only numeric readings enter the histogram; other kinds still reach the statistics
            // and the trend.
            if (reading.Type == RecordedValue::Kind::Number)
                named.Histogram.Add(reading.Number);
        });
}

void CLiveViewModel::AddGap(double lostAt, double seconds)
{
    m_statistics.AddGap(seconds);
    // Only series that exist now get the break; a channel first read after the gap has none.
    for (NamedSeries& named : m_series)
        named.Series.AddGap(lostAt);
}

void CLiveViewModel::Clear()
{
    m_statistics.Clear();
    // The series are dropped rather than emptied, so each channel of the next run is created
    // afresh from m_limits, m_upper and m_lower.
    m_series.clear();
}

void CLiveViewModel::SetLimits(std::optional<double> upper, std::optional<double> lower)
{
    m_upper = upper;
    m_lower = lower;
    // Existing series are updated here; series created later take m_upper and m_lower in
    // SeriesNamed.
    for (NamedSeries& named : m_series) {
        named.Series.SetUpperLimit(upper);
        named.Series.SetLowerLimit(lower);
    }
}

std::vector<std::string> CLiveViewModel::ChannelNames() const
{
    std::vector<std::string> names;
    names.reserve(m_statistics.Channels().size());
    for (const ChannelStatistics& channel : m_statistics.Channels())
        names.push_back(channel.Name);
    return names;
}

const CLiveViewModel::NamedSeries* CLiveViewModel::Find(const std::string& name) const
{
    const auto found
        = std::find_if(m_series.begin(), m_series.end(), [&](const NamedSeries& named) { return named.Name == name; });
    // The search runs from the front and returns the first match, or nullptr when no entry has
    // that name.
    return found != m_series.end() ? &*found : nullptr;
}

const CTrendSeries* CLiveViewModel::Series(const std::string& name) const
{
    const NamedSeries* named = Find(name);
    return named != nullptr ? &named->Series : nullptr;
}

const CValueHistogram* CLiveViewModel::Histogram(const std::string& name) const
{
    const NamedSeries* named = Find(name);
    return named != nullptr ? &named->Histogram : nullptr;
}

const ChannelStatistics* CLiveViewModel::StatisticsOf(const std::string& name) const
{
    const std::vector<ChannelStatistics>& channels = m_statistics.Channels();
    const auto found = std::find_if(
        channels.begin(), channels.end(), [&](const ChannelStatistics& channel) { return channel.Name == name; });
    return found != channels.end() ? &*found : nullptr;
}

HistogramChart CLiveViewModel::HistogramOf(const std::string& name, int bars) const
{
    const NamedSeries* named = Find(name);
    const ChannelStatistics* statistics = StatisticsOf(name);
    if (named == nullptr || statistics == nullptr)
        return HistogramChartOf(CValueHistogram {}, ChannelStatistics {}, 0.0, bars);
    return HistogramChartOf(named->Histogram, *statistics, m_statistics.MarginPercent(), bars);
}

ImrChart CLiveViewModel::ImrOf(const std::string& name) const
{
    const NamedSeries* named = Find(name);
    const ChannelStatistics* statistics = StatisticsOf(name);
    if (named == nullptr || statistics == nullptr)
        return {};
    return ImrChartOf(named->Series, *statistics, m_statistics.MarginPercent());
}

CLiveViewModel::NamedSeries& CLiveViewModel::SeriesNamed(const std::string& name)
{
    // A scan of a few dozen channels: the newest channel is searched first, as in the statistics.
    const auto found = std::find_if(
        m_series.rbegin(), m_series.rend(), [&](const NamedSeries& named) { return named.Name == name; });
    if (found != m_series.rend())
        return *found;
    // Appending can move every element of the vector, so pointers returned by Series or Histogram
    // must not be held across AddRow.
    NamedSeries& added = m_series.emplace_back(NamedSeries { name, CTrendSeries(m_limits), {} });
    added.Series.SetUpperLimit(m_upper);
    added.Series.SetLowerLimit(m_lower);
    return added;
}
