/*
 * Applies the four run rules to readings against a centre line and sigma. CRunRules::Add keeps,
 * for each side, 8-bit histories of which recent readings lay beyond 1 and 2 sigma, plus counts of
 * readings in a row on each side. It returns the mask of rules the newest reading breaks.
 * ControlLimitsOf derives the limits from the mean and the moving ranges. FindRuleBreaks feeds a
 * whole series through a fresh CRunRules with one fixed set of limits.
 */
#include "host/run_rules.h"

#include <bit>
#include <cmath>

#include "host/capability.h"

namespace {

constexpr uint8_t kLastThree = 0b111;
constexpr uint8_t kLastFive = 0b11111;
constexpr int kRunLength = 8;

// Shifts one reading's flag into a history, newest in bit 0.
uint8_t Push(uint8_t history, bool flag)
{
    // Eight bits keep the last eight readings; older flags shift out at the top.
    return static_cast<uint8_t>((history << 1U) | (flag ? 1U : 0U));
}

// Whether the newest reading is flagged and at least `needed` of the last readings in `window` are.
bool Pattern(uint8_t history, uint8_t window, int needed)
{
    // Example: window 0b111 with 2 needed matches history ...101 (newest flagged, two of three),
    // but not ...110, whose newest reading is not flagged.
    return (history & 1U) != 0 && std::popcount(static_cast<uint8_t>(history & window)) >= needed;
}

} // namespace

RuleMask CRunRules::Add(double value, const std::optional<ControlLimits>& limits)
{
    // A NaN sigma fails the > 0 test too. Clearing here means no pattern can span a reading that
    // could not be judged.
    if (!limits || !(limits->Sigma > 0.0) || !std::isfinite(value)) {
        Clear();
        return 0;
    }
    const double offset = value - limits->Centre;
    const double sigma = limits->Sigma;
    m_above2 = Push(m_above2, offset > 2.0 * sigma);
    m_below2 = Push(m_below2, offset < -2.0 * sigma);
    m_above1 = Push(m_above1, offset > sigma);
    m_below1 = Push(m_below1, offset < -sigma);
    // A reading exactly on the centre line resets both counts.
    m_runAbove = offset > 0.0 ? m_runAbove + 1 : 0;
    m_runBelow = offset < 0.0 ? m_runBelow + 1 : 0;
    RuleMask broken = 0;
    if (std::abs(offset) > 3.0 * sigma)
        broken |= MaskOf(RunRule::Beyond3Sigma);
    if (Pattern(m_above2, kLastThree, 2) || Pattern(m_below2, kLastThree, 2))
        broken |= MaskOf(RunRule::TwoOfThreeBeyond2Sigma);
    if (Pattern(m_above1, kLastFive, 4) || Pattern(m_below1, kLastFive, 4))
        broken |= MaskOf(RunRule::FourOfFiveBeyond1Sigma);
    if (m_runAbove >= kRunLength || m_runBelow >= kRunLength)
        broken |= MaskOf(RunRule::EightOnOneSide);
    return broken;
}

std::optional<ControlLimits> ControlLimitsOf(int64_t count, double mean, double movingRangeSum)
{
    if (count < 2)
        return std::nullopt;
    // Example: count 3 with a moving range sum of 4 gives MR-bar 2, so sigma is 2 /
    // kMovingRangeD2.
    const double sigma = movingRangeSum / static_cast<double>(count - 1) / kMovingRangeD2;
    if (!(sigma > 0.0) || !std::isfinite(sigma) || !std::isfinite(mean))
        return std::nullopt;
    return ControlLimits { mean, sigma };
}

std::optional<ControlLimits> ControlLimitsOf(std::span<const double> values)
{
    double mean = 0.0;
    double movingRangeSum = 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        // A running mean: the values 2 and 4 give 2, then 2 + (4 − 2) / 2 = 3.
        mean += (values[i] - mean) / static_cast<double>(i + 1);
        if (i > 0)
            movingRangeSum += std::abs(values[i] - values[i - 1]);
    }
    return ControlLimitsOf(static_cast<int64_t>(values.size()), mean, movingRangeSum);
}

void AppendBreaks(int64_t reading, RuleMask mask, std::vector<RuleBreak>& breaks)
{
    for (int rule = 1; rule <= kRunRuleCount; ++rule) {
        // Bit rule − 1 belongs to each rule, so the breaks are appended in ascending rule order.
        if ((mask & (1U << static_cast<unsigned>(rule - 1))) != 0)
            breaks.push_back(RuleBreak { reading, rule });
    }
}

std::vector<RuleBreak> FindRuleBreaks(std::span<const double> values, const ControlLimits& limits)
{
    std::vector<RuleBreak> breaks;
    CRunRules rules;
    for (size_t i = 0; i < values.size(); ++i)
        AppendBreaks(static_cast<int64_t>(i), rules.Add(values[i], limits), breaks);
    return breaks;
}
