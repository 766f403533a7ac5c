// Readings as the operator reads them: the range's unit and prefix in the value box, engineering
// ticks on the plot, and the title a saved plot carries.
#include <gtest/gtest.h>

#include "settings/model_info.h"
#include "uilogic/live_view_logic.h"
#include "uilogic/value_units.h"

namespace {

struct UnitCase {
    const char* Text;
    int32_t AutoRange;
    int32_t Range;
    int32_t LowPower;
    int32_t LoPowerRange;
    int32_t Model;
    const char* Shown;
};

MeasCondition ConditionOf(const UnitCase& c)
{
    MeasCondition condition;
    condition.AutoRange = c.AutoRange;
    condition.Range = c.Range;
    condition.LowPower = c.LowPower;
    condition.LoPowerRange = c.LoPowerRange;
    return condition;
}

} // namespace

TEST(ValueUnits, TheValueBoxSpeaksInTheRangesUnit)
{
    constexpr int32_t kStandard = 8; // a model of the standard range group
    const UnitCase cases[] = {
        // fixed ranges give their own prefix, with the instrument's significant digits
        { "1.23458E-03", 0, 0, 0, 3, kStandard, "1.23458 mΩ" }, // 10m
        { "1.23458E-03", 0, 2, 0, 3, kStandard, "1.23458 mΩ" }, // 1000m
        { "0.99990E+00", 0, 2, 0, 3, kStandard, "999.90 mΩ" }, // five digits written, five shown,
        { "1.00000E+00", 0, 3, 0, 3, kStandard, "1.00000 Ω" }, // 10
        { "1.23450E+04", 0, 6, 0, 3, kStandard, "12.3450 kΩ" }, // 10k
        { "-5.00000E+06", 0, 9, 0, 3, kStandard, "-5.00000 MΩ" }, // 10M
        // group A begins with 1000u; low power has its own four ranges
        { "5.00000E-04", 0, 0, 0, 3, kModelVx6208, "500.000 uΩ" },
        { "5.00000E-04", 0, 3, 1, 0, kStandard, "0.500000 mΩ" }, // low power 1000m
        { "5.00000E-01", 0, 4, 1, 0, kModelVx6208, "0.500000 Ω" }, // the VX6208 has no low power
        // auto range: the value's own engineering prefix
        { "4.70000E+03", 1, 0, 0, 3, kStandard, "4.70000 kΩ" },
        { "+0.00000E+00", 1, 0, 0, 3, kStandard, "0.00000 Ω" },
        // no number: unchanged
        { "-----------", 0, 3, 0, 3, kStandard, "-----------" },
        { "+OVER", 1, 0, 0, 3, kStandard, "+OVER" },
        { "9.9E+37x", 1, 0, 0, 3, kStandard, "9.9E+37x" },
        // an invalid range index keeps the instrument's text
        { "1.00000E+00", 0, 40, 0, 3, kStandard, "1.00000E+00" },
    };
    for (const UnitCase& c : cases)
        EXPECT_EQ(ValueWithUnit(c.Text, ConditionOf(c), c.Model), c.Shown) << c.Text << " range " << c.Range;
}

TEST(ValueUnits, ScalingShowsItsOwnUnit)
{
    MeasCondition condition;
    condition.AutoRange = 0;
    condition.Range = 3;
    condition.ScalingOn = 1;
    condition.ScalingUnitKind = ScalingUnit::User;
    condition.ScalingUnitText = "mm";
    EXPECT_EQ(BaseUnitOf(condition), "mm");
    EXPECT_EQ(ValueWithUnit("1.25000E+03", condition, 8), "1.25000 kmm");
    condition.ScalingUnitKind = ScalingUnit::None;
    EXPECT_EQ(BaseUnitOf(condition), "");
    EXPECT_EQ(ValueWithUnit("1.25000E+01", condition, 8), "12.5000");
    condition.ScalingUnitKind = ScalingUnit::Ohm;
    EXPECT_EQ(ValueWithUnit("1.25000E-02", condition, 8), "12.5000 mΩ");
    condition.ScalingOn = 0;
    condition.ScalingUnitKind = ScalingUnit::User; // a user unit counts only while scaling is on
    EXPECT_EQ(BaseUnitOf(condition), "Ω");
}

TEST(ValueUnits, TicksInEngineeringForm)
{
    const std::pair<double, const char*> cases[] = {
        { 0.00123458, "1.2346 m" }, // five significant digits asked
        { 0.0015, "1.5 m" },
        { 1.0, "1" },
        { 999.5, "999.5" },
        { 1234.5, "1.2345 k" },
        { -2.5e6, "-2.5 M" },
        { 1e-17, "0" }, // a rounded zero tick
        { 4.2e-7, "420 n" },
        { 0.99999996, "1" }, // rounded up into the next prefix, not "1000 m"
        { -999999.7, "-1 M" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(EngineeringText(value, 5), text) << value;
    EXPECT_EQ(QuantityText(0.95, 6, "Ω"), "950 mΩ");
    EXPECT_EQ(QuantityText(1.05, 6, "Ω"), "1.05 Ω");
    EXPECT_EQ(QuantityText(0.0, 6, "Ω"), "0 Ω");
}

TEST(PlotTitle, NamesChannelInstrumentSpanLimitsAndUnit)
{
    PlotFacts facts { "CH4 R4", "VX6207", "123456", "2026-12-10 09:15:02", "2026-12-10 09:20:10", { 1.05, 0.95 }, "Ω" };
    EXPECT_EQ(PlotTitle(facts),
        "CH4 R4 — VX6207 S/N 123456\n2026-12-10 09:15:02 to 09:20:10\nlower 950 mΩ, upper 1.05 Ω · values in Ω");
    facts.To = "2026-12-11 00:00:01"; // past midnight: the end keeps its date
    facts.Serial.clear();
    facts.Limits = {};
    facts.Unit.clear();
    EXPECT_EQ(PlotTitle(facts),
        "CH4 R4 — VX6207\n2026-12-10 09:15:02 to 2026-12-11 00:00:01\nno limits · values without unit");
    facts.From.clear();
    facts.Limits.Upper = 2e3;
    facts.Unit = "Ω";
    EXPECT_EQ(PlotTitle(facts), "CH4 R4 — VX6207\nno readings\nupper 2 kΩ · values in Ω");
}
