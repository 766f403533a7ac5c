/*
 * Tests CFrontPageLogic, the front-terminal settings page, without widgets. The Page helper pairs
 * the logic with a recording prompt that gives a fixed answer. Tests drive it through EditText,
 * LeaveEdit, SetCheck, Choose and the bin and zero-adjust cell edits, and read results back
 * through View(). CollectSettings is the validation step: on failure it leaves ErrorText and
 * ErrorControl, plus ErrorRow and ErrorColumn for lists. The cases cover per-model range lists,
 * enabling rules, mutual exclusions, number checks under a comma locale, and a
 * display-collect-display round trip over varied conditions.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "settings/model_info.h"
#include "uilogic/field_exchange.h"
#include "uilogic/front_page_logic.h"

namespace {

// Unit suffix expected after every range item except AUTO.
constexpr const char* kOhm = " \xCE\xA9";

struct Page {
    // The answer is what the prompt returns when asked. Prompt is declared before Logic, so it is
    // constructed first and Logic can be handed it.
    explicit Page(int32_t model, bool answer = true)
        : Prompt(answer)
        , Logic(model, Prompt)
    {
    }
    // Switches autorange off, selects a fixed range index and redisplays so the view reflects the
    // change.
    void Fixed(int range)
    {
        Logic.Front.Cond.AutoRange = 0;
        Logic.Front.Cond.Range = range;
        Logic.DisplaySettings();
    }
    // at() throws if the control has no text entry in the view.
    std::string Text(int control) const { return Logic.View().Texts.at(control); }
    CRecordingPrompt Prompt;
    CFrontPageLogic Logic;
};

// Varied but valid conditions of a model, in the steps its displays keep.
FrontSetData VariedFront(int32_t model, int seed)
{
    FrontSetData front;
    InitFrontSetData(front, model);
    MeasCondition& c = front.Cond;
    c.AutoRange = 0;
    // Taking the seed modulo the highest index plus one always yields a fixed range that exists on
    // the model.
    c.Range = seed % (HighestRangeIndex(model, false) + 1);
    c.Speed = static_cast<MeasSpeed>(seed % 4);
    c.AvgOn = seed & 1;
    // Precedence gives 2 + (seed*7 % 99), so the count stays in 2..100, the Average bounds checked
    // later.
    c.AvgCount = 2 + seed * 7 % 99;
    c.DelayOn = 1;
    // The modulo keeps the delay in 0..9999, matching the Delay bounds.
    c.DelayTime = static_cast<int16_t>(seed * 1237 % 10000);
    // Seeds 0 to 5 give -10 to -5, inside the [-10, 99.9] bounds of t1.
    c.DtT1 = -10 + seed % 100;
    c.DtR1 = 0.000123 * (seed + 1);
    c.DtK = -999.9 + seed * 37.3;
    c.TcT0 = 0.5 * seed;
    // Odd seeds give a negative alpha (seed 5 gives -555) and even seeds a positive one (seed 4
    // gives 3996), well within ±99999.
    c.TcAlpha = seed % 2 ? -seed * 111 : seed * 999;
    c.ScalingOn = seed % 3 == 0;
    c.ScalingA = seed % 3 == 0 ? 0.0025 * (seed + 1) : 1.0;
    c.ScalingB = -1.5e3 * seed;
    c.ScalingUnitKind = static_cast<ScalingUnit>(seed % 3);
    c.ScalingUnitText = seed % 2 ? "m_V" : "";
    c.CompOn = 1;
    c.CompMode = static_cast<CompareMode>(seed % 2);
    c.CompUpper = c.CompMode != CompareMode::Abs ? 100 + seed * 77000 : 9000000000000000000LL - seed; // a clipped limit
    c.CompLower = c.CompMode != CompareMode::Abs ? seed * 997 % 100000 : seed * 1000;
    // Each zero-adjust value lands in -50000..49000, on 1000-unit steps.
    for (int i = 0; i < ZeroAdjustRangeCount(model); ++i) {
        c.ZeroAdjOn[static_cast<size_t>(i)] = (seed + i) % 2;
        c.ZeroAdjValue[static_cast<size_t>(i)] = ((seed * 13 + i * 7) % 100 - 50) * 1000;
    }
    front.BinOn = seed % 2;
    front.Statistics = 0;
    for (int i = 0; i < kBinBits; ++i) {
        BinBitSet& bit = front.BinBit[static_cast<size_t>(i)];
        bit.On = (seed + i) % 2;
        bit.Mode = (seed + i) % 3 == 0 ? CompareMode::RefPercent : CompareMode::Abs;
        // The cast makes the product 64-bit, so large multiples of 123456789 do not overflow int.
        bit.Upper = 100 + static_cast<int64_t>(seed + i) * 123456789;
        // In Abs mode the lower limit is half the upper, so the rule that the upper is at least
        // the lower always holds.
        bit.Lower = bit.Mode != CompareMode::Abs ? (seed * 3 + i * 1001) % 100000 : bit.Upper / 2;
    }
    for (size_t i = 0; i < 3; ++i)
        front.Beep[i] = { static_cast<BeepTone>((seed + i) % 4), static_cast<int32_t>((seed + i) % 6) };
    return front;
}

} // namespace

TEST(FrontPage, RangeListAndZeroAdjustRowsFollowModelLowPowerAndPrecision)
{
    struct Case {
        int32_t Model;
        int32_t LowPower;
        int32_t HighAccuracy;
        size_t Items;
        std::string First, Last;
        size_t ZeroRows;
    };
    // Item counts include AUTO. For example, model 8 lists 13 items normally, 5 under low power
    // (1000m to 1000), and 12 when precision drops 1000M.
    const Case cases[] = {
        { 8, 0, 0, 13, "10m", "1000M", 10 },
        { 8, 1, 0, 5, "1000m", "1000", 4 },
        { 8, 0, 1, 12, "10m", "100M", 10 },
        { 12, 1, 1, 5, "1000m", "1000", 4 },
        { 144, 0, 0, 14, "1000u", "1000M", 11 },
        { 160, 1, 0, 5, "1000m", "1000", 4 },
        { 160, 0, 1, 13, "1000u", "100M", 11 },
        { 2048, 1, 0, 14, "1000u", "1000M", 11 }, // no low power on the VX6208
        { 2048, 0, 1, 13, "1000u", "100M", 11 },
    };
    for (const Case& c : cases) {
        Page page(c.Model);
        page.Logic.Front.Cond.LowPower = c.LowPower;
        page.Logic.Front.Cond.HighAccuracy100M = c.HighAccuracy;
        page.Logic.DisplaySettings();
        const FrontPageView& view = page.Logic.View();
        ASSERT_EQ(view.RangeItems.size(), c.Items) << c.Model;
        EXPECT_EQ(view.RangeItems[0], "AUTO");
        EXPECT_EQ(view.RangeItems[1], c.First + kOhm) << c.Model;
        EXPECT_EQ(view.RangeItems.back(), c.Last + kOhm) << c.Model;
        EXPECT_EQ(view.Zero.size(), c.ZeroRows) << c.Model;
        // Item 2 is a fixed range, so the zero-adjust list shrinks to that range's single row.
        page.Logic.Choose(kFcRange, 2);
        EXPECT_EQ(page.Logic.View().Zero.size(), 1U);
        EXPECT_EQ(page.Logic.View().Zero[0].Entry, 1);
        EXPECT_TRUE(page.Prompt.Texts.empty());
    }
}

TEST(FrontPage, PrecisionDropsTheTopRangeAndHighRangesHaveNoZeroAdjustEntry)
{
    Page page(8);
    // Range indexes sit one below their item indexes because AUTO takes item 0. Range 11 is item
    // 12. With precision on there is no such item, so the choice drops to item 11 (100M) and
    // Collect stores Range 10.
    page.Fixed(11); // 1000M
    EXPECT_TRUE(page.Logic.View().Zero.empty());
    EXPECT_TRUE(page.Logic.CollectSettings());
    page.Logic.SetCheck(kFcHighAccuracy, true);
    EXPECT_EQ(page.Logic.View().RangeChoice, 11); // falls back to 100M, the last entry
    EXPECT_EQ(page.Logic.View().RangeItems.size(), 12U);
    EXPECT_TRUE(page.Logic.CollectSettings());
    EXPECT_EQ(page.Logic.Front.Cond.Range, 10);
}

TEST(FrontPage, ModelRulesDisableWhatTheModelLacks)
{
    struct Case {
        int32_t Model;
        std::string Ovc;
        bool LowPower, OverRange, Pure;
    };
    const Case cases[] = {
        { 8, "OVC", true, false, false },
        { 12, "OVC", true, false, false },
        { 160, "OVC", true, true, true },
        { 2048, "A-OVC", false, true, true },
    };
    for (const Case& c : cases) {
        Page page(c.Model);
        const FrontPageView& view = page.Logic.View();
        EXPECT_EQ(view.OvcCaption, c.Ovc);
        EXPECT_EQ(view.Enabled.at(kFcLowPower), c.LowPower) << c.Model;
        EXPECT_EQ(view.Enabled.at(kFcOverRangeError), c.OverRange) << c.Model;
        EXPECT_EQ(view.Enabled.at(kFcPureResistance), c.Pure) << c.Model;
    }
    // On model 2048, checking OVC also turns averaging on and enables the count field.
    Page vx6208(2048);
    vx6208.Logic.SetCheck(kFcOvc, true);
    EXPECT_EQ(vx6208.Logic.Front.Cond.AvgOn, 1);
    EXPECT_TRUE(vx6208.Logic.View().Enabled.at(kFcAvgCount));
    Page lowPower(160);
    // On model 160, low power disables OVC. After a fixed range is chosen, checking pure
    // resistance clears LowPower and sets LoPowerRange to 1.
    lowPower.Logic.SetCheck(kFcLowPower, true);
    EXPECT_FALSE(lowPower.Logic.View().Enabled.at(kFcOvc));
    lowPower.Logic.Choose(kFcRange, 2);
    lowPower.Logic.SetCheck(kFcPureResistance, true);
    EXPECT_EQ(lowPower.Logic.Front.Cond.LowPower, 0);
    EXPECT_EQ(lowPower.Logic.Front.Cond.LoPowerRange, 1);
}

TEST(FrontPage, ExclusionsRefuseWithTheirTextsAndSetTheControls)
{
    // Under autorange, BIN and comparator mode 1 are refused. After fixed range 4, comparator 2
    // gives RefPercent with a "%" lower unit and locks the range list, so choosing AUTO is refused
    // and item 4 stays. Delta T switches the comparator off silently, then comparator 1 is refused
    // while Delta T is on. BIN turns Delta T off silently, and Delta T then turns BIN off. Only
    // the refusals are recorded, in order.
    Page page(8);
    page.Logic.SetCheck(kFcBin, true);
    EXPECT_EQ(page.Logic.Front.BinOn, 0);
    page.Logic.Choose(kFcComparator, 1);
    EXPECT_EQ(page.Logic.View().CompChoice, 0);
    page.Logic.Choose(kFcRange, 4);
    page.Logic.Choose(kFcComparator, 2);
    EXPECT_EQ(page.Logic.Front.Cond.CompMode, CompareMode::RefPercent);
    EXPECT_EQ(page.Text(kFcLowerUnit), "%");
    EXPECT_TRUE(page.Logic.View().Enabled.at(kFcCompUpper));
    EXPECT_FALSE(page.Logic.View().Enabled.at(kFcRange));
    page.Logic.Choose(kFcRange, 0);
    EXPECT_EQ(page.Logic.View().RangeChoice, 4);
    page.Logic.SetCheck(kFcDeltaT, true); // Delta T turns the comparator off, as on the MUX page
    EXPECT_EQ(page.Logic.View().CompChoice, 0);
    EXPECT_EQ(page.Logic.Front.Cond.CompOn, 0);
    page.Logic.Choose(kFcComparator, 1);
    page.Logic.SetCheck(kFcBin, true);
    EXPECT_EQ(page.Logic.Front.Cond.DeltaTOn, 0);
    EXPECT_EQ(page.Logic.View().CompChoice, 0);
    EXPECT_FALSE(page.Logic.View().Enabled.at(kFcRange));
    EXPECT_TRUE(page.Logic.View().Enabled.at(kFcBinList));
    page.Logic.SetCheck(kFcDeltaT, true);
    EXPECT_EQ(page.Logic.Front.BinOn, 0);
    const std::vector<std::string> expected
        = { kBinNeedsFixedRange, kComparatorRefused, kAutoRangeRefused, kComparatorRefused };
    EXPECT_EQ(page.Prompt.Texts, expected);
}

TEST(FrontPage, ZeroAdjustClearIsAskedOnlyWhenAFlagIsOn)
{
    // Runs for both prompt answers and for both OVC and low measurement current.
    for (const bool answer : { false, true }) {
        for (const int control : { kFcOvc, kFcMeasCurrLow }) {
            Page page(8, answer);
            page.Logic.SetCheck(control, true); // nothing to clear: not asked
            EXPECT_TRUE(page.Prompt.Texts.empty());
            page.Logic.SetCheck(control, false);
            page.Logic.Front.Cond.ZeroAdjOn[3] = 1;
            page.Logic.Front.Cond.ZeroAdjValue[3] = 12000;
            page.Logic.DisplaySettings();
            // Once row 3 has a flag, checking the control asks once. A yes keeps the check and
            // clears that row's flag and value; a no leaves the check off and the row untouched.
            page.Logic.SetCheck(control, true);
            ASSERT_EQ(page.Prompt.Texts, std::vector<std::string> { kZeroAdjustClear });
            const MeasCondition& c = page.Logic.Front.Cond;
            EXPECT_EQ(control == kFcOvc ? c.Ovc : c.MeasCurrLow, answer ? 1 : 0);
            EXPECT_EQ(c.ZeroAdjOn[3], answer ? 0 : 1);
            EXPECT_EQ(c.ZeroAdjValue[3], answer ? 0 : 12000);
            EXPECT_EQ(page.Logic.View().Checks.at(control), answer ? 1 : 0);
        }
    }
}

TEST(FrontPage, CheckNumbersNamesTheItemAndItsRangeUnderACommaLocale)
{
    // A comma-decimal locale checks that parsing and messages keep '.' whatever the C locale says.
    // The test is skipped where that locale is missing.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the comma-decimal test locale is not installed";
    struct Case {
        int Control;
        std::string Typed;
        std::string Message;
    };
    const std::string range = "The set value is out of range. Please set at ";
    // Integer bounds print as whole numbers followed by a period. Real bounds print in %f or %e
    // form without one.
    const Case cases[] = {
        { kFcAvgCount, "1", "Average " + range + "[2 <= x <= 100]." },
        { kFcDelayTime, "10000", "Delay " + range + "[0 <= x <= 9999]." },
        { kFcDtT1, "99.95", "DeltaT-t1 " + range + "[-10.000000 <= x <= 99.900000]" },
        { kFcDtR1, "1e100", "DeltaT-R1 " + range + "[1.000000e-09 <= x <= 9.000000e+09]" },
        { kFcDtK, "-1000", "DeltaT-K " + range + "[-999.900000 <= x <= 999.900000]" },
        { kFcTcT0, "-10.5", "TC-T0 " + range + "[-10.000000 <= x <= 99.900000]" },
        { kFcTcAlpha, "100000", "TC-Alpha " + range + "[-99999 <= x <= 99999]." },
        { kFcScalingA, "65537", "Scaling-A " + range + "[2.000000e-04 <= x <= 1.999900e+03]" },
        { kFcScalingB, "1e100", "Scaling-B " + range + "[-9.000000e+09 <= x <= 9.000000e+09]" },
        { kFcDtT1, "12,5", "Enter a number." },
        { kFcAvgCount, "2.5", "Enter an integer." },
    };
    for (const Case& c : cases) {
        Page page(8);
        page.Logic.EditText(c.Control, c.Typed);
        page.Logic.LeaveEdit(c.Control); // normalising must not bring the value into range
        EXPECT_FALSE(page.Logic.CollectSettings()) << c.Typed;
        EXPECT_EQ(page.Logic.ErrorText, c.Message);
        EXPECT_EQ(page.Logic.ErrorControl, c.Control);
    }
    // After the refusals, a dotted value is still read exactly under the comma locale.
    Page page(8);
    page.Logic.EditText(kFcDtT1, "23.5");
    EXPECT_TRUE(page.Logic.CollectSettings());
    EXPECT_EQ(page.Logic.Front.Cond.DtT1, 23.5);
    // Restores the C locale so later tests are not affected.
    std::setlocale(LC_ALL, "C");
}

TEST(FrontPage, BinRefPercentEdgesAndNegativeLimits)
{
    struct Case {
        int Mode;
        std::string Upper, Lower;
        bool Ok;
        int Column;
        std::string Message;
    };
    // Column 3 holds the upper value and column 5 the lower. An upper-below-lower failure is
    // reported on the lower column.
    const Case cases[] = {
        { 1, "0", "99.999", true, 0, "" },
        { 1, "0", "100", false, 5, "BIN-% The set value is out of range. Please set at [0.000000 <= x <= 99.999000]" },
        { 1, "-1", "1", false, 3, "BIN-Upp/Ref : The set value is out of range. Please set at [0 < x <= 9G]" },
        { 0, "-1", "0", false, 3, "BIN-Upp/Ref : The set value is out of range. Please set at [0 <= x <= 9G]" },
        { 0, "1", "-0.5", false, 5, "BIN-Low : The set value is out of range. Please set at [0 <= x <= 9G]" },
        { 0, "1", "2", false, 5,
            "BIN : The upper and/or lower threshold values are incorrect.  Please set [UPP >= LOW]." },
    };
    for (const Case& c : cases) {
        Page page(8);
        page.Logic.Front.BinBit[4].Mode = static_cast<CompareMode>(c.Mode);
        page.Fixed(5);
        page.Logic.EditBinCell(4, 3, c.Upper);
        page.Logic.EditBinCell(4, 5, c.Lower);
        page.Logic.EndBinEdit();
        EXPECT_EQ(page.Logic.CollectSettings(), c.Ok) << c.Upper << " " << c.Lower;
        EXPECT_EQ(page.Logic.ErrorText, c.Message);
        if (c.Ok) {
            EXPECT_EQ(page.Logic.Front.BinBit[4].Upper, 100);
            // The percentage 99.999 is stored in thousandths, giving 99999.
            EXPECT_EQ(page.Logic.Front.BinBit[4].Lower, 99999);
            continue;
        }
        EXPECT_EQ(page.Logic.ErrorControl, kFcBinList);
        EXPECT_EQ(page.Logic.ErrorRow, 4);
        EXPECT_EQ(page.Logic.ErrorColumn, c.Column);
        EXPECT_EQ(page.Logic.View().Bin[4].Upper, c.Upper); // the refused text stays for the report
    }
}

TEST(FrontPage, ComparatorAndZeroAdjustRefusals)
{
    struct Case {
        int Control;
        std::string Typed;
        int ErrorControl;
        std::string Message;
    };
    // With fixed range 3 and comparator 1, negative limits are refused on their own control. A
    // lower of 50 above the current upper is reported as an upper/lower mismatch on the lower
    // control.
    const Case cases[] = {
        { kFcCompLower, "-5", kFcCompLower, "Comparator-Low : " + std::string(kRangeAbs) },
        { kFcCompUpper, "-5", kFcCompUpper, "Comparator-Upp/Ref : " + std::string(kRangeAbs) },
        { kFcCompLower, "50", kFcCompLower, "Comparator : " + std::string(kUpperLower) },
    };
    for (const Case& c : cases) {
        Page page(8);
        page.Fixed(3);
        page.Logic.Choose(kFcComparator, 1);
        page.Logic.EditText(c.Control, c.Typed);
        page.Logic.LeaveEdit(c.Control);
        EXPECT_FALSE(page.Logic.CollectSettings()) << c.Typed;
        EXPECT_EQ(page.Logic.ErrorControl, c.ErrorControl);
        EXPECT_EQ(page.Logic.ErrorText, c.Message);
    }
    Page page(8);
    // 429.5 × 10^7 is 4 295 000 000, just above 4 294 967 295.
    page.Logic.EditZeroCell(0, "429.5"); // 10m range: times 10^7 this passes 32 bits
    page.Logic.EndZeroEdit();
    EXPECT_FALSE(page.Logic.CollectSettings());
    EXPECT_EQ(page.Logic.ErrorControl, kFcZeroList);
    // The error points at column 2 of the zero-adjust list, and the refused text stays shown.
    EXPECT_EQ(page.Logic.ErrorColumn, 2);
    EXPECT_EQ(page.Logic.ErrorText, kZeroAdjustRange);
    EXPECT_EQ(page.Logic.View().Zero[0].Value, "429.5");
}

TEST(FrontPage, NumbersTypedButNotYetTakenSurviveAClick)
{
    Page page(8);
    page.Logic.EditText(kFcAvgCount, "50");
    // A click takes a pending valid number into the data: the typed 50 becomes AvgCount.
    page.Logic.SetCheck(kFcAverage, true);
    EXPECT_EQ(page.Logic.Front.Cond.AvgCount, 50);
    EXPECT_EQ(page.Text(kFcAvgCount), "50");
    page.Logic.EditText(kFcAvgCount, "5x");
    page.Logic.EditText(kFcDtK, "12");
    // Invalid or untaken text ("5x", "12") stays in its field through an unrelated choice. Speed
    // item 2 is Medium.
    page.Logic.Choose(kFcSpeed, 2);
    EXPECT_EQ(page.Logic.Front.Cond.Speed, MeasSpeed::Medium);
    EXPECT_EQ(page.Text(kFcAvgCount), "5x");
    EXPECT_EQ(page.Text(kFcDtK), "12");
    // The bad count is reported only through ErrorText, and no message is shown.
    EXPECT_FALSE(page.Logic.CollectSettings());
    EXPECT_EQ(page.Logic.ErrorText, kEnterInteger);
    EXPECT_TRUE(page.Prompt.Texts.empty());
}

TEST(FrontPage, UserUnitCharactersAndLength)
{
    Page page(8);
    // A character outside the allowed set clears the field and shows kUnitCharacters.
    page.Logic.EditText(kFcUnitText, "\xCE\xA9");
    EXPECT_EQ(page.Text(kFcUnitText), "");
    EXPECT_EQ(page.Prompt.Texts, std::vector<std::string> { kUnitCharacters });
    page.Logic.EditText(kFcUnitText, "m_V");
    EXPECT_EQ(page.Logic.Front.Cond.ScalingUnitText, "m_V");
    // A fourth character is not taken into the data, but the view keeps it, so Collect refuses on
    // length.
    page.Logic.EditText(kFcUnitText, "m_Vx");
    EXPECT_EQ(page.Logic.Front.Cond.ScalingUnitText, "m_V");
    EXPECT_FALSE(page.Logic.CollectSettings());
    EXPECT_EQ(page.Logic.ErrorText, "Enter no more than 3 characters.");
}

TEST(FrontPage, ClippedLimitsSurviveRangeAndScalingChanges)
{
    Page page(8);
    page.Logic.Front.Cond.CompOn = 1;
    // The value is in millionths of a milliohm, so it is larger than the 10m range can show and
    // displays clipped.
    page.Logic.Front.Cond.CompUpper = 123456789; // 123.456789 mΩ at the 10m range shows 99.9999
    page.Logic.Front.BinBit[2].Upper = 987654321;
    page.Fixed(0);
    EXPECT_EQ(page.Text(kFcCompUpper), "99.9999");
    page.Logic.EditText(kFcDtT1, "30");
    page.Logic.LeaveEdit(kFcDtT1);
    page.Logic.EndBinEdit();
    page.Logic.SetCheck(kFcScaling, true);
    page.Logic.EditText(kFcScalingA, "0.5");
    page.Logic.EndBinEdit();
    page.Logic.Choose(kFcComparator, 0);
    page.Logic.Choose(kFcRange, 3);
    // None of these edits touch the comparator or bin fields, so their clipped display texts must
    // not be read back into the stored raw limits.
    ASSERT_TRUE(page.Logic.CollectSettings()) << page.Logic.ErrorText;
    EXPECT_EQ(page.Logic.Front.Cond.CompUpper, 123456789);
    EXPECT_EQ(page.Logic.Front.BinBit[2].Upper, 987654321);
    EXPECT_EQ(page.Logic.Front.Cond.DtT1, 30);
}

TEST(FrontPage, DisplayCollectDisplayKeepsEveryModelsConditionsSilently)
{
    // Runs for each model and six seeds. The first display normalises the data, Collect must then
    // accept it and reproduce it exactly, a second display must give identical texts, and no
    // message may appear.
    for (const int32_t model : { 8, 9, 10, 12, 144, 160, 2048 }) {
        for (int seed = 0; seed < 6; ++seed) {
            Page page(model);
            page.Logic.Front = VariedFront(model, seed);
            page.Logic.DisplaySettings();
            const FrontSetData shown = page.Logic.Front; // after normalising the displays
            const FrontPageView view = page.Logic.View();
            ASSERT_TRUE(page.Logic.CollectSettings()) << model << "/" << seed << ": " << page.Logic.ErrorText;
            EXPECT_EQ(page.Logic.Front, shown) << model << "/" << seed;
            page.Logic.DisplaySettings();
            EXPECT_EQ(page.Logic.View().Texts, view.Texts) << model << "/" << seed;
            EXPECT_TRUE(page.Prompt.Texts.empty()) << model << "/" << seed;
        }
    }
}
