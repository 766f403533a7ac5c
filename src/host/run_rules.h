#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The run rules of an individuals chart, which tell a drifting or jumping process from noise:
//   1 one reading beyond 3 sigma from the centre line;
//   2 two of three readings in a row beyond 2 sigma on the same side;
//   3 four of five readings in a row beyond 1 sigma on the same side;
//   4 eight readings in a row on one side of the centre line.
// The centre line is the mean, sigma the within sigma of the moving range (MR-bar / 1.128). A
// reading breaks a rule when the pattern ends with it and it is one of the readings that make it
// (beyond that zone on that side); "beyond" is strictly beyond, and a reading on the centre line
// ends a run of rule 4. Every reading of a pattern that lasts breaks the rule again (a ninth
// reading on one side breaks rule 4 as the eighth did).
//
// Which limits judge a reading: a live run has only the readings so far, so CRunRules judges each
// reading against the limits of the readings before it, as the operator saw them when it came; a
// report knows the whole run and judges every reading against that run's limits (FindRuleBreaks
// with ControlLimitsOf the whole run), as its chart draws them. The two can differ early in a run.

// The centre line and sigma of a chart; the zones lie at 1, 2 and 3 sigma either side.
struct ControlLimits {
    double Centre = 0.0;
    double Sigma = 0.0; // within sigma, above 0

    [[nodiscard]] double Upper() const { return Centre + 3.0 * Sigma; } // upper control limit
    [[nodiscard]] double Lower() const { return Centre - 3.0 * Sigma; } // lower control limit
};

inline constexpr int kRunRuleCount = 4;

// The rules by number, as the chart labels the readings that break them.
enum class RunRule : uint8_t {
    Beyond3Sigma = 1,
    TwoOfThreeBeyond2Sigma = 2,
    FourOfFiveBeyond1Sigma = 3,
    EightOnOneSide = 4,
};

// The rules one reading breaks: bit (rule - 1) set for each; 0 for none.
using RuleMask = uint8_t;
[[nodiscard]] constexpr RuleMask MaskOf(RunRule rule)
{
    return static_cast<RuleMask>(1U << (static_cast<unsigned>(rule) - 1U));
}

// A rule broken by a reading.
struct RuleBreak {
    int64_t Reading = 0; // the reading's index among the channel's numeric readings, from 0
    int Rule = 0; // 1..4, as RunRule

    [[nodiscard]] bool operator==(const RuleBreak&) const = default;
};

// The running state of the rules on one channel: each reading is judged in O(1) from a few bits of
// the readings before it.
class CRunRules {
public:
    // Judges the next reading against `limits`. Without limits (absent, or sigma not above 0) the
    // reading breaks nothing and every pattern starts over after it.
    [[nodiscard]] RuleMask Add(double value, const std::optional<ControlLimits>& limits);
    // Forgets every reading (a new run).
    void Clear() { *this = CRunRules(); }

private:
    uint8_t m_above2 = 0; // newest in bit 0: the last readings beyond +2 sigma
    uint8_t m_below2 = 0;
    uint8_t m_above1 = 0; // the last readings beyond +1 sigma
    uint8_t m_below1 = 0;
    int m_runAbove = 0; // readings in a row above the centre line
    int m_runBelow = 0;
};

// The limits of a set of readings from running sums: centre = mean, sigma = MR-bar / 1.128 with
// MR-bar = movingRangeSum / (count - 1). Absent below two readings or when sigma is 0.
[[nodiscard]] std::optional<ControlLimits> ControlLimitsOf(int64_t count, double mean, double movingRangeSum);
// The same computed from the readings themselves, in their order.
[[nodiscard]] std::optional<ControlLimits> ControlLimitsOf(std::span<const double> values);

// Every rule broken in `values` (in their order) against one set of limits, by reading, then rule.
[[nodiscard]] std::vector<RuleBreak> FindRuleBreaks(std::span<const double> values, const ControlLimits& limits);
// The breaks of one reading's mask, in rule order, appended to `breaks`.
void AppendBreaks(int64_t reading, RuleMask mask, std::vector<RuleBreak>& breaks);
