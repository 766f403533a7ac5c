/*
 * Checks the model tables and the rules that decide whether a set of measurement settings is
 * valid. The table tests cover names and codes, family grouping, which models have a MUX, and the
 * defaults each model starts from. The rule tests start from a model's defaults, apply one change,
 * and compare the result of ValidateFront, ValidateMux or ValidateMeasSetData with the expected
 * validity. SetDataProblem names the first failing item, and ValidateMeasSetData passes exactly
 * when that name is empty. The single-value checks are tested right at their bounds.
 */
#include <gtest/gtest.h>

#include <utility>

#include "settings/meas_set_data.h"
#include "settings/model_info.h"
#include "settings/settings_test_support.h"

TEST(ModelInfo, NamesCodesAndFamilies)
{
    // Code 0 has a name, yet looking up that name returns 0, the same value as for a lowercase
    // name or a partial name.
    EXPECT_EQ(ModelNameOfCode(0), "Unset");
    EXPECT_EQ(ModelNameOfCode(160), "VX6207A-2");
    EXPECT_EQ(ModelNameOfCode(7), "");
    EXPECT_EQ(ModelCodeOfName("VX6208"), 2048);
    EXPECT_EQ(ModelCodeOfName("vx6208"), 0);
    EXPECT_EQ(ModelCodeOfName("Unset"), 0);
    EXPECT_EQ(ModelCodeOfName("VX6207A"), 0);
    // Code 12 belongs to a family but is not offered in the model choice list.
    EXPECT_FALSE(InModelChoiceList(12));
    EXPECT_TRUE(SameModelFamily(8, 12));
    EXPECT_TRUE(SameModelFamily(144, 160));
    EXPECT_FALSE(SameModelFamily(10, 160));
    EXPECT_FALSE(SameModelFamily(2048, 8));
    EXPECT_TRUE(SameModelFamily(2048, 2048));
    // Exactly codes 10, 12, 160 and 2048 of the model list have a MUX.
    for (const int32_t code : ModelCodes())
        EXPECT_EQ(IsMuxModel(code), code == 10 || code == 12 || code == 160 || code == 2048) << code;
}

TEST(MeasSetData, DefaultsFollowTheModelAndPassValidation)
{
    // Every listed model's defaults must pass validation; the default range is 11 on
    // extended-range models and 10 on the others.
    for (const int32_t model : ModelCodes()) {
        const MeasSetData data = Defaults(model);
        EXPECT_TRUE(ValidateMeasSetData(data)) << model;
        EXPECT_EQ(data.Front.Cond.Range, ExtendedRangeModel(model) ? 11 : 10);
    }
    const MeasSetData data = Defaults(8);
    // Only the first channel is enabled by default, and channel names count from 1, so index 41 is
    // CH42.
    EXPECT_EQ(data.Pins4Wire[0].Enable, 1);
    EXPECT_EQ(data.Pins4Wire[1].Enable, 0);
    EXPECT_EQ(data.Pins4Wire[41].Name, "CH42");
    // 10 terminals per unit on the 4-wire table, 21 on the 2-wire table; beyond two units, unit 0 terminal 1.
    EXPECT_EQ(data.Pins4Wire[12].Unit, 1);
    EXPECT_EQ(data.Pins4Wire[12].TermA, 3);
    EXPECT_EQ(data.Pins4Wire[25].Unit, 0);
    EXPECT_EQ(data.Pins4Wire[25].TermB, 1);
    // The same index on the 2-wire table is unit 1, terminal 25 - 21 + 1 = 5.
    EXPECT_EQ(data.Pins2Wire[25].Unit, 1);
    EXPECT_EQ(data.Pins2Wire[25].TermA, 5);
    EXPECT_EQ(data.MuxBeep[3].Count, 2);
}

namespace {

// One change to the default front conditions of a model, and whether they still validate.
struct FrontRuleCase {
    const char* What;
    int32_t Model;
    // Applied to the model's defaults before validation, so each case differs from a valid set in
    // one respect only.
    std::function<void(FrontSetData&)> Change;
    bool Valid;
};
// Auto range is on by default, so the comparator alone is refused. Delay passes at 9999 and fails
// at 10000. Range 11 on model 8 and range 12 on 144 pass only without 100M high accuracy. Low
// power range 9 and a 6e6 zero value pass only on 2048. Zero-adjust index 10 is not checked on
// model 8.
const FrontRuleCase kFrontRuleCases[] = {
    { "auto range with comparator", 8, [](FrontSetData& f) { f.Cond.CompOn = 1; }, false },
    { "comparator without auto range", 8,
        [](FrontSetData& f) {
            f.Cond.CompOn = 1;
            f.Cond.AutoRange = 0;
        },
        true },
    { "delta T with statistics", 8,
        [](FrontSetData& f) {
            f.Cond.DeltaTOn = 1;
            f.Statistics = 1;
        },
        false },
    { "range 12 extended", 144, [](FrontSetData& f) { f.Cond.Range = 12; }, true },
    { "range 12 extended accurate", 144,
        [](FrontSetData& f) {
            f.Cond.Range = 12;
            f.Cond.HighAccuracy100M = 1;
        },
        false },
    { "range 11 normal", 8, [](FrontSetData& f) { f.Cond.Range = 11; }, true },
    { "range 11 normal accurate", 8,
        [](FrontSetData& f) {
            f.Cond.Range = 11;
            f.Cond.HighAccuracy100M = 1;
        },
        false },
    { "low power range 9 on 2048", 2048, [](FrontSetData& f) { f.Cond.LoPowerRange = 9; }, true },
    { "low power range 9 on 8", 8, [](FrontSetData& f) { f.Cond.LoPowerRange = 9; }, false },
    { "low power zero 6e6 on 2048", 2048, [](FrontSetData& f) { f.Cond.LpZeroAdjValue[0] = 6000000; }, true },
    { "low power zero 6e6 on 8", 8, [](FrontSetData& f) { f.Cond.LpZeroAdjValue[0] = 6000000; }, false },
    { "low power range -1", 8, [](FrontSetData& f) { f.Cond.LoPowerRange = -1; }, true },
    { "zero adjust beyond the model's ranges", 8, [](FrontSetData& f) { f.Cond.ZeroAdjValue[10] = 60000000; }, true },
    { "zero adjust too large", 144, [](FrontSetData& f) { f.Cond.ZeroAdjValue[10] = 60000000; }, false },
    { "delay 9999", 8, [](FrontSetData& f) { f.Cond.DelayTime = 9999; }, true },
    { "delay 10000", 8, [](FrontSetData& f) { f.Cond.DelayTime = 10000; }, false },
    { "delay negative", 8, [](FrontSetData& f) { f.Cond.DelayTime = -1; }, false },
    { "REF% reference 99", 8,
        [](FrontSetData& f) {
            // REF% needs a reference of at least 100 and a percent below 100000; 99 and 100000
            // each fail on their own.
            f.Cond.CompMode = CompareMode::RefPercent;
            f.Cond.CompUpper = 99;
        },
        false },
    { "REF% reference 100 below percent", 8,
        [](FrontSetData& f) {
            f.Cond.CompMode = CompareMode::RefPercent;
            f.Cond.CompUpper = 100;
            f.Cond.CompLower = 99999;
        },
        true },
    { "REF% percent 100000", 8,
        [](FrontSetData& f) {
            f.Cond.CompMode = CompareMode::RefPercent;
            f.Cond.CompUpper = 100;
            f.Cond.CompLower = 100000;
        },
        false },
    { "ABS upper below lower", 8,
        [](FrontSetData& f) {
            f.Cond.CompUpper = 1;
            f.Cond.CompLower = 2;
        },
        false },
    { "switched-off bin entry upper below lower", 8,
        [](FrontSetData& f) {
            // Upper below lower is refused in a bin entry too, not only in the comparator bounds.
            f.BinBit[4].Upper = 1;
            f.BinBit[4].Lower = 2;
        },
        false },
    { "scaling A too small", 8, [](FrontSetData& f) { f.Cond.ScalingA = 1e-4; }, false },
    { "beep count 6", 8, [](FrontSetData& f) { f.Beep[2].Count = 6; }, false },
};

} // namespace

TEST(MeasSetData, FrontValidationRules)
{
    for (const FrontRuleCase& c : kFrontRuleCases) {
        // Only the front part is built here, and the model is passed to the validator separately.
        FrontSetData front;
        InitFrontSetData(front, c.Model);
        c.Change(front);
        EXPECT_EQ(ValidateFront(c.Model, front), c.Valid) << c.What;
    }
}

TEST(MeasSetData, MuxValidationRules)
{
    struct Case {
        const char* What;
        int32_t Model;
        std::function<void(MeasSetData&)> Change;
        bool Valid;
    };
    // The lowest 2-wire range is 4 on normal models and 5 on extended ones, while 4-wire allows
    // range 0. Low power -1 passes only on 4-wire. 4-wire terminals stop at 10 even on a disabled
    // channel, while 2-wire terminal 21 passes. Scan and measuring methods accept only 0 and 1.
    const Case cases[] = {
        { "2-wire range 3 normal", 10, [](MeasSetData& d) { d.Channels2Wire[7].Range = 3; }, false },
        { "2-wire range 4 normal", 10, [](MeasSetData& d) { d.Channels2Wire[7].Range = 4; }, true },
        { "2-wire range 4 extended", 160, [](MeasSetData& d) { d.Channels2Wire[7].Range = 4; }, false },
        { "2-wire range 5 extended", 160, [](MeasSetData& d) { d.Channels2Wire[7].Range = 5; }, true },
        { "4-wire range 0", 10, [](MeasSetData& d) { d.Channels4Wire[7].Range = 0; }, true },
        { "delta T with TC", 10,
            [](MeasSetData& d) {
                d.Channels4Wire[3].DeltaTOn = 1;
                d.Channels4Wire[3].TcOn = 1;
            },
            false },
        { "low power -1 in 4-wire", 10, [](MeasSetData& d) { d.Channels4Wire[0].LoPowerRange = -1; }, true },
        { "low power -1 in 2-wire", 10, [](MeasSetData& d) { d.Channels2Wire[0].LoPowerRange = -1; }, false },
        { "disabled channel terminal 11 of 10", 10, [](MeasSetData& d) { d.Pins4Wire[30].TermA = 11; }, false },
        { "2-wire terminal 21", 10, [](MeasSetData& d) { d.Pins2Wire[30].TermB = 21; }, true },
        { "pass condition 6", 10, [](MeasSetData& d) { d.Channels4Wire[41].PassCondition = 6; }, false },
        { "scan method 2", 10, [](MeasSetData& d) { d.MuxScanMethod = 2; }, false },
        { "measuring method 2", 10, [](MeasSetData& d) { d.MuxMeasMethod = 2; }, false },
        { "measuring method 1 (2-wire)", 10, [](MeasSetData& d) { d.MuxMeasMethod = 1; }, true },
    };
    for (const Case& c : cases) {
        MeasSetData data;
        InitMeasSetData(data, c.Model);
        c.Change(data);
        EXPECT_EQ(ValidateMux(c.Model, data), c.Valid) << c.What;
    }
}

// A set that fails names its first failing item by place and reason, so that a refused read or load
// tells the operator what to change.
TEST(MeasSetData, TheFirstFailingItemIsNamed)
{
    // Checks run front first, then MUX channels, then the MUX methods. Channels are named from 1,
    // so 2-wire index 7 is CH8.
    const std::pair<std::function<void(MeasSetData&)>, const char*> cases[] = {
        { [](MeasSetData&) {}, "" },
        { [](MeasSetData& d) {
             d.Front.Cond.AutoRange = 1;
             d.Front.Cond.CompOn = 1;
         },
            "front terminals: Auto-Range and Comparator are both on" },
        { [](MeasSetData& d) { d.Front.Beep[2].Count = 6; }, "front terminals: a beeper setting is out of range" },
        { [](MeasSetData& d) { d.Channels2Wire[7].Range = 3; },
            "CH8 (2-wire): the range is not one of the model's ranges" },
        { [](MeasSetData& d) {
             d.Channels4Wire[3].DeltaTOn = 1;
             d.Channels4Wire[3].TcOn = 1;
             // The extra change on CH6 does not displace CH4 as the first problem named.
             d.Channels4Wire[5].AvgCount = 1;
         },
            "CH4 (4-wire): Delta T and temperature correction are both on" },
        { [](MeasSetData& d) { d.MuxScanMethod = 2; }, "MUX: the measurement or scan method is out of range" },
    };
    for (const auto& [change, problem] : cases) {
        MeasSetData data;
        InitMeasSetData(data, 10);
        // The two functions under test take only the data, so the model code has to be set in it
        // as well.
        data.ModelCode = 10;
        change(data);
        EXPECT_EQ(SetDataProblem(data), problem);
        EXPECT_EQ(ValidateMeasSetData(data), std::string(problem).empty()) << problem;
    }
}

TEST(MeasSetData, SingleValueChecksIncludeTheirBounds)
{
    // Temperature accepts -10 and 99.9 but not 100. R1 must be above zero. Scaling A must lie
    // between 2e-4 and below 2000.
    EXPECT_TRUE(CheckTemperature(-10.0));
    EXPECT_TRUE(CheckTemperature(99.9));
    EXPECT_FALSE(CheckTemperature(100.0));
    EXPECT_TRUE(CheckR1(1e-9));
    EXPECT_FALSE(CheckR1(0));
    EXPECT_TRUE(CheckK(-999.9));
    EXPECT_TRUE(CheckScalingA(2e-4));
    EXPECT_FALSE(CheckScalingA(2000));
    EXPECT_TRUE(CheckScalingB(-9e9));
    // The limits depend on the compare mode: in ABS 0 is a valid upper and -1 an invalid lower,
    // while REF% needs an upper of at least 100.
    EXPECT_TRUE(CheckCompUpper(CompareMode::Abs, 0));
    EXPECT_FALSE(CheckCompUpper(CompareMode::RefPercent, 99));
    EXPECT_TRUE(CheckCompLower(CompareMode::RefPercent, 99999));
    EXPECT_FALSE(CheckCompLower(CompareMode::Abs, -1));
}
