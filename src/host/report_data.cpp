/*
 * Produces the content of a measurement report. ConditionsSummary turns the measurement settings
 * into label and value lines. CReportBuilder gathers the rows one at a time: AddRow passes each
 * reading to the running statistics and to its channel's trend and histogram, and AddGap records
 * stretches with no data. Finish copies the statistics as they stand at that moment onto each
 * channel and computes its capability from them. Rows added after Finish reach a channel's
 * statistics only if Finish is called again.
 */
#include "host/report_data.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/numeric_locale.h"
#include "settings/model_info.h"

namespace {

// The REF% reference is CompUpper multiplied by this factor.
constexpr double kNano = 1e-9;
// CompLower is divided by this to give the percent, so 250000 shows as 2.5 %.
constexpr double kPercentThousandths = 100000.0;

// Speed indexes this table, and any value outside 0-3 shows as "?".
constexpr const char* kSpeedNames[] = { "Slow2", "Slow1", "Medium", "Fast" };

std::string Limit(double value)
{
    // Up to nine significant digits, so 0.0001 prints as 0.0001 and 1.5e-10 as 1.5e-10.
    return FormatC("%.9g", value);
}

std::string ComparatorText(const MeasCondition& condition)
{
    if (condition.CompOn == 0)
        return "off";
    const SpecLimits limits = SpecLimitsOf(condition, false);
    // A missing limit is shown as 0.
    const std::string window = Limit(limits.Lower.value_or(0.0)) + " to " + Limit(limits.Upper.value_or(0.0));
    if (condition.CompMode == CompareMode::Abs)
        return "ABS " + window;
    // "%%" prints a literal percent sign, giving for example "REF% 0.001 ± 2.5 % (lower to upper)"
    // with the window from the computed limits.
    return FormatC("REF%% %s ± %g %%", Limit(static_cast<double>(condition.CompUpper) * kNano).c_str(),
               static_cast<double>(condition.CompLower) / kPercentThousandths)
        + " (" + window + ")";
}

std::string MeasuringText(const MeasCondition& condition)
{
    const auto speed = static_cast<size_t>(condition.Speed);
    // A fixed range shows the stored range number as it is.
    std::string text = condition.AutoRange != 0 ? std::string("range auto") : FormatC("range %d", condition.Range);
    text += std::string(", speed ") + (speed < std::size(kSpeedNames) ? kSpeedNames[speed] : "?");
    if (condition.AvgOn != 0)
        text += FormatC(", average of %d", condition.AvgCount);
    if (condition.DelayOn != 0)
        text += FormatC(", delay %d ms", static_cast<int>(condition.DelayTime));
    if (condition.ScalingOn != 0)
        text += FormatC(", scaled %g x + %g", condition.ScalingA, condition.ScalingB);
    return text;
}

} // namespace

std::vector<std::pair<std::string, std::string>> ConditionsSummary(const MeasSetData& data)
{
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("Model", data.ModelCode != 0 ? ModelNameOfCode(data.ModelCode) : std::string("-"));
    // Without MUX only the front condition is summarised, and the function returns here.
    if (data.MuxOn == 0) {
        lines.emplace_back("Terminals", "front");
        lines.emplace_back("Measuring", MeasuringText(data.Front.Cond));
        lines.emplace_back("Comparator", ComparatorText(data.Front.Cond));
        return lines;
    }
    // The pin table is chosen by MuxMeasMethod; 0 is shown as 4-wire and any other value as
    // 2-wire.
    const auto& pins = data.Pins(data.MuxMeasMethod);
    const auto enabled = std::count_if(pins.begin(), pins.end(), [](const MuxPinSet& pin) { return pin.Enable != 0; });
    lines.emplace_back("Terminals",
        FormatC("MUX, %s, %s, %ld channel(s) enabled%s", data.MuxMeasMethod == 0 ? "4-wire" : "2-wire",
            data.MuxScan == 0             ? "one channel"
                : data.MuxScanMethod == 0 ? "scan STEP"
                                          : "scan AUTO",
            static_cast<long>(enabled), data.MuxFailStop != 0 ? ", stop on FAIL" : ""));
    // The first enabled channel stands for the others; each channel's limits are in its table row.
    for (size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].Enable == 0)
            continue;
        // The label numbers channels from 1. Only the first enabled channel gets a line, and with
        // none enabled there is no Measuring line.
        lines.emplace_back(
            FormatC("Measuring (CH%d)", static_cast<int>(i) + 1), MeasuringText(data.Channels(data.MuxMeasMethod)[i]));
        break;
    }
    return lines;
}

void CReportBuilder::AddRow(double time, const StepArrays& steps, int stepCount, bool muxOn, bool muxScan)
{
    // Counts the readings within this row, so ChannelNamed can find a channel without a search
    // when readings come in the same order as before.
    int position = 0;
    ForEachRowReading(steps, stepCount, muxOn, muxScan,
        [&](const std::string& name, const std::string& text, const std::string& judgement, bool channelJudgement) {
            const RecordedValue value = RecordedValue::Of(text);
            // The statistics receive the judgement text itself, while the trend receives only
            // whether it failed.
            const bool failed = IsFailingJudgement(judgement, channelJudgement);
            m_statistics.AddReading(name, value, judgement, channelJudgement);
            ReportChannel& channel = ChannelNamed(name, position++);
            channel.Trend.AddReading(time, value, failed);
            // Only numeric readings go into the histogram; the others still reach the trend and
            // the statistics.
            if (value.Type == RecordedValue::Kind::Number)
                channel.Histogram.Add(value.Number);
        });
}

void CReportBuilder::AddGap(double time, double seconds, const std::string& lostAt, const std::string& run)
{
    // Gaps are kept in the order they are added.
    m_data.Gaps.push_back({ run, lostAt, seconds, time });
}

void CReportBuilder::Finish()
{
    const std::vector<ChannelStatistics>& statistics = m_statistics.Channels();
    // A channel with no matching statistics keeps the ones it already had, and its capability is
    // computed from those.
    for (ReportChannel& channel : m_data.Channels) {
        const auto found = std::find_if(statistics.begin(), statistics.end(),
            [&](const ChannelStatistics& one) { return one.Name == channel.Statistics.Name; });
        if (found != statistics.end())
            channel.Statistics = *found;
        channel.Capability = channel.Statistics.Capability();
    }
}

ReportChannel& CReportBuilder::ChannelNamed(const std::string& name, int position)
{
    const auto at = static_cast<size_t>(position);
    // Fast path: the cached index for this position is used only if the channel there still has
    // this name.
    if (at < m_atPosition.size() && m_data.Channels[m_atPosition[at]].Statistics.Name == name)
        return m_data.Channels[m_atPosition[at]];
    const auto found = std::find_if(m_data.Channels.begin(), m_data.Channels.end(),
        [&](const ReportChannel& channel) { return channel.Statistics.Name == name; });
    size_t index = static_cast<size_t>(found - m_data.Channels.begin());
    if (found == m_data.Channels.end()) {
        // A name not seen before is appended, so channels stay in the order they first appeared.
        m_data.Channels.emplace_back().Statistics.Name = name;
        index = m_data.Channels.size() - 1;
    }
    if (at >= m_atPosition.size())
        m_atPosition.resize(at + 1, 0);
    m_atPosition[at] = index;
    return m_data.Channels[index];
}
