/*
 * Accumulates per-channel run statistics from recorded reading texts and renders them as a
 * terminal table or as CSV. AddRow passes each row's readings through ForEachRowReading to
 * AddReading. AddReading finds or creates the channel (ChannelNamed, with limits from
 * LimitsNamed), counts its verdict and value kind, and hands finite numbers to AddNumber.
 * AddNumber updates the run rules, the marginal count, the extremes, the moving range and the
 * Welford mean and deviation. SetConditions and SetLimits change the limits of channels already
 * seen as well as later ones, and FormatTable and FormatCsv read the same counters through CellsOf
 * and Capability.
 */
#include "host/run_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/numeric_locale.h"

namespace {

// The exact text RecordedValue::Of treats as over range; any other text that is not a number
// counts as not measured.
constexpr std::string_view kOverRangeText = "OverRange";
// Twenty columns, matching the twelve fields of the first FormatC call and the eight of the second
// in FormatCsv.
constexpr const char* kCsvHeader = "Channel,Readings,Passed,Failed,Other,OverRange,NotMeasured,Yield%,Min,Max,Mean,"
                                   "StdDev,LowerLimit,UpperLimit,StdDevWithin,Cp,Cpk,Pp,Ppk,Marginal\r\n";
// What the terminal table shows for an absent figure; the CSV writes an empty cell instead.
constexpr const char* kNone = "-";

enum class Verdict { Pass, Fail, Other };

Verdict VerdictOf(const std::string& judgement, bool channelJudgement)
{
    // Channel judgements match only the exact upper-case PASS and FAIL; any other text, an empty
    // one included, is Other.
    if (channelJudgement)
        return judgement == "PASS" ? Verdict::Pass : judgement == "FAIL" ? Verdict::Fail : Verdict::Other;
    // The comparator's words as the instrument sends them, and as the display spells them.
    if (judgement == "IN")
        return Verdict::Pass;
    // Both spellings of each word fail; anything not matched above, such as "ERR", falls through
    // to Other.
    if (judgement == "HI" || judgement == "LO" || judgement == "Hi" || judgement == "Lo")
        return Verdict::Fail;
    return Verdict::Other;
}

// A number as the tables show it: enough digits to tell readings of a 6.5-digit meter apart.
std::string Number(double value)
{
    // %.9g keeps nine significant digits and drops trailing zeros, e.g. 1000000.123 prints as
    // "1000000.12".
    return FormatC("%.9g", value);
}

// Preformatted texts shared by the table and the CSV; each starts as the caller's "none" text and
// is replaced only when the figure exists.
struct Cells {
    std::string Yield, Minimum, Maximum, Mean, Deviation;
};

// A figure of the CSV: every digit the table rounds away, so that it can be checked; empty when absent.
std::string CsvFigure(const std::optional<double>& figure)
{
    return figure ? Number(*figure) : std::string();
}

Cells CellsOf(const ChannelStatistics& channel, const char* none)
{
    Cells cells { none, none, none, none, none };
    // Yield as a percentage with two decimals: 9 passed and 1 failed give 0.9, so "90.00"; Other
    // readings are not counted.
    if (channel.HasYield())
        cells.Yield = FormatC("%.2f", channel.Yield() * 100.0);
    // Min, max and mean appear only once a numeric reading exists, because over-range and
    // not-measured readings never reach them.
    if (channel.Numeric > 0) {
        cells.Minimum = Number(channel.Minimum);
        cells.Maximum = Number(channel.Maximum);
        cells.Mean = Number(channel.Mean);
    }
    // Sigma needs two numeric readings, since StdDev divides by Numeric - 1.
    if (channel.HasDeviation())
        cells.Deviation = Number(channel.StdDev());
    return cells;
}

} // namespace

double ChannelStatistics::Yield() const
{
    // Only pass and fail count as judged, e.g. Passed 3, Failed 1, Other 10 gives 0.75.
    const int64_t judged = Passed + Failed;
    return judged > 0 ? static_cast<double>(Passed) / static_cast<double>(judged) : 0.0;
}

double ChannelStatistics::StdDev() const
{
    // Sample deviation from Welford's M2: readings 10, 12, 14 leave M2 at 8, so the result is
    // sqrt(8 / 2) = 2.
    return Numeric > 1 ? std::sqrt(SquaredDeviations / static_cast<double>(Numeric - 1)) : 0.0;
}

CapabilityFigures ChannelStatistics::Capability() const
{
    // Uses the limits in force now, while Marginal was counted against the limits in force as each
    // reading came.
    return CapabilityOf(Numeric, Mean, SquaredDeviations, MovingRangeSum, Limits, Marginal);
}

std::optional<ControlLimits> ChannelStatistics::Control() const
{
    // AddNumber calls this before it updates the accumulators, so the rules see only the readings
    // before the current one.
    return ControlLimitsOf(Numeric, Mean, MovingRangeSum);
}

bool IsFailingJudgement(const std::string& judgement, bool channelJudgement)
{
    // Shares VerdictOf with AddReading, so this failing test agrees with how the statistics count
    // Failed.
    return VerdictOf(judgement, channelJudgement) == Verdict::Fail;
}

void CRunStatistics::AddRow(const StepArrays& steps, int stepCount, bool muxOn, bool muxScan)
{
    // The lambda forwards the texts to the string overload, which parses the value once through
    // RecordedValue::Of.
    ForEachRowReading(steps, stepCount, muxOn, muxScan,
        [this](const std::string& name, const std::string& value, const std::string& judgement, bool channel) {
            AddReading(name, value, judgement, channel);
        });
}

RecordedValue RecordedValue::Of(const std::string& text)
{
    RecordedValue value;
    // Only an exact match is over range; a text that parses to inf or nan is rejected by isfinite
    // and keeps the default NotMeasured.
    if (text == kOverRangeText)
        value.Type = Kind::OverRange;
    else if (ParseDoubleC(text, value.Number) && std::isfinite(value.Number))
        value.Type = Kind::Number;
    return value;
}

void CRunStatistics::AddReading(
    const std::string& name, const RecordedValue& value, const std::string& judgement, bool channelJudgement)
{
    ChannelStatistics& channel = ChannelNamed(name);
    ++channel.Readings;
    // Each reading counts once in Readings and once in exactly one of Passed, Failed or Other,
    // whatever its value kind.
    switch (VerdictOf(judgement, channelJudgement)) {
    case Verdict::Pass:
        ++channel.Passed;
        break;
    case Verdict::Fail:
        ++channel.Failed;
        break;
    case Verdict::Other:
        ++channel.Other;
        break;
    }
    // Over-range and not-measured readings return here, so they change counts but none of the
    // numeric accumulators and no run rule.
    if (value.Type == RecordedValue::Kind::OverRange) {
        ++channel.OverRange;
        return;
    }
    if (value.Type == RecordedValue::Kind::NotMeasured) {
        ++channel.NotMeasured;
        return;
    }
    AddNumber(channel, value.Number);
}

void CRunStatistics::AddNumber(ChannelStatistics& channel, double number) const
{
    // The rules judge the reading against the chart of the readings before it, as it stood when
    // the reading came.
    const RuleMask broken = channel.Rules.Add(number, channel.Control());
    if (broken != 0) {
        // Dropping the older half now and then keeps the cost per reading constant on average.
        if (channel.Breaks.size() >= 2 * kKeptRuleBreaks)
            channel.Breaks.erase(
                channel.Breaks.begin(), channel.Breaks.end() - static_cast<std::ptrdiff_t>(kKeptRuleBreaks));
        // Receives Numeric before its increment, which is the count of numeric readings that came
        // before this one.
        AppendBreaks(channel.Numeric, broken, channel.Breaks);
        // Bit k of the mask stands for rule k + 1, so a mask of 0b101 adds one to BreaksByRule[0]
        // and BreaksByRule[2].
        for (size_t rule = 0; rule < channel.BreaksByRule.size(); ++rule)
            channel.BreaksByRule[rule] += static_cast<int64_t>((broken >> rule) & 1U);
    }
    // Judged against the channel's current Limits, so a later SetLimits does not recount earlier
    // readings.
    if (IsMarginal(number, channel.Limits, m_marginPercent))
        ++channel.Marginal;
    ++channel.Numeric;
    // The first numeric reading seeds both extremes and has no previous reading to form a moving
    // range with.
    if (channel.Numeric == 1) {
        channel.Minimum = channel.Maximum = number;
    } else {
        channel.Minimum = std::min(channel.Minimum, number);
        channel.Maximum = std::max(channel.Maximum, number);
        // LastNumber still holds the previous reading here; readings 10, 12, 14 give a sum of 2 +
        // 2 = 4.
        channel.MovingRangeSum += std::abs(number - channel.LastNumber);
    }
    channel.LastNumber = number;
    // Welford's update takes delta from the old mean and the product with the new one: readings
    // 10, 12, 14 give means 10, 11, 12 and M2 0, 2, 8.
    const double delta = number - channel.Mean;
    channel.Mean += delta / static_cast<double>(channel.Numeric);
    channel.SquaredDeviations += delta * (number - channel.Mean);
}

ChannelStatistics& CRunStatistics::ChannelNamed(const std::string& name)
{
    // Scans of a few dozen channels: a linear search over the last used first is cheap.
    const auto found = std::find_if(
        m_channels.rbegin(), m_channels.rend(), [&](const ChannelStatistics& channel) { return channel.Name == name; });
    if (found != m_channels.rend())
        return *found;
    // Appending may reallocate m_channels, so a reference returned earlier is stale once a new
    // channel is added; channels keep the order of their first reading.
    ChannelStatistics& added = m_channels.emplace_back();
    added.Name = name;
    added.Limits = LimitsNamed(name);
    return added;
}

SpecLimits CRunStatistics::LimitsNamed(const std::string& name) const
{
    // A limit set by name takes precedence over the conditions; with neither, the channel gets
    // default SpecLimits.
    const auto set
        = std::find_if(m_limits.begin(), m_limits.end(), [&](const auto& named) { return named.first == name; });
    if (set != m_limits.end())
        return set->second;
    return m_conditions ? SpecLimitsOfChannel(*m_conditions, name) : SpecLimits {};
}

void CRunStatistics::SetConditions(const MeasSetData* conditions)
{
    // Keeps its own copy, so later changes to the caller's object do not shift the limits.
    m_conditions = conditions != nullptr ? std::make_shared<const MeasSetData>(*conditions) : nullptr;
    // Resolves every known channel again, so limits set by name still take precedence over the new
    // conditions.
    for (ChannelStatistics& channel : m_channels)
        channel.Limits = LimitsNamed(channel.Name);
}

void CRunStatistics::SetLimits(const std::string& name, const SpecLimits& limits)
{
    const auto set
        = std::find_if(m_limits.begin(), m_limits.end(), [&](const auto& named) { return named.first == name; });
    // Setting the same name twice replaces its entry instead of adding a second one.
    if (set != m_limits.end())
        set->second = limits;
    else
        m_limits.emplace_back(name, limits);
    for (ChannelStatistics& channel : m_channels) {
        if (channel.Name == name)
            channel.Limits = limits;
    }
}

std::string CRunStatistics::FormatGaps() const
{
    // Two gaps of 1.5 s and 2 s give "Gaps: 2 (3.5 s)".
    return m_gaps == 0 ? std::string() : FormatC("Gaps: %d (%.1f s)\n", m_gaps, m_gapSeconds);
}

std::string CRunStatistics::FormatTable() const
{
    // The header widths match the row format below so the columns line up; a name longer than
    // eight characters widens only its own row.
    std::string text = FormatC("%-8s %9s %8s %14s %14s %14s %12s %7s %7s %7s %7s %9s\n", "Channel", "Readings", "Yield",
        "Min", "Max", "Mean", "Sigma", "Cp", "Cpk", "Pp", "Ppk", "Marginal");
    for (const ChannelStatistics& channel : m_channels) {
        const Cells cells = CellsOf(channel, kNone);
        // The percent sign is added only to a real yield, so an absent one stays "-".
        const std::string yield = channel.HasYield() ? cells.Yield + "%" : cells.Yield;
        const CapabilityFigures figures = channel.Capability();
        text += FormatC("%-8s %9lld %8s %14s %14s %14s %12s %7s %7s %7s %7s %9s\n", channel.Name.c_str(),
            static_cast<long long>(channel.Readings), yield.c_str(), cells.Minimum.c_str(), cells.Maximum.c_str(),
            cells.Mean.c_str(), cells.Deviation.c_str(), CapabilityText(figures.Cp).c_str(),
            CapabilityText(figures.Cpk).c_str(), CapabilityText(figures.Pp).c_str(),
            CapabilityText(figures.Ppk).c_str(), MarginalText(figures.Marginal, kNone).c_str());
    }
    return text;
}

std::string CRunStatistics::MarginalText(int64_t marginal, const char* none) const
{
    // A band of 0 or below shows the caller's none text instead of the count.
    return m_marginPercent > 0.0 ? FormatC("%lld", static_cast<long long>(marginal)) : std::string(none);
}

std::string CRunStatistics::FormatCsv() const
{
    std::string text = kCsvHeader;
    for (const ChannelStatistics& channel : m_channels) {
        const Cells cells = CellsOf(channel, "");
        const CapabilityFigures figures = channel.Capability();
        // Absent figures become empty cells because CellsOf receives "", which keeps every row at
        // twenty columns.
        text += FormatC("%s,%lld,%lld,%lld,%lld,%lld,%lld,%s,%s,%s,%s,%s,", channel.Name.c_str(),
            static_cast<long long>(channel.Readings), static_cast<long long>(channel.Passed),
            static_cast<long long>(channel.Failed), static_cast<long long>(channel.Other),
            static_cast<long long>(channel.OverRange), static_cast<long long>(channel.NotMeasured), cells.Yield.c_str(),
            cells.Minimum.c_str(), cells.Maximum.c_str(), cells.Mean.c_str(), cells.Deviation.c_str());
        // Each optional figure without a value becomes an empty cell, never inf or nan text.
        text += FormatC("%s,%s,%s,%s,%s,%s,%s,%s\r\n", CsvFigure(figures.Limits.Lower).c_str(),
            CsvFigure(figures.Limits.Upper).c_str(), CsvFigure(figures.WithinSigma).c_str(),
            CsvFigure(figures.Cp).c_str(), CsvFigure(figures.Cpk).c_str(), CsvFigure(figures.Pp).c_str(),
            CsvFigure(figures.Ppk).c_str(), MarginalText(figures.Marginal, "").c_str());
    }
    return text;
}
