// The MUX page's rules without widgets: range cells in both methods, zero-adjust rows, names,
// the comparator and range refusals, row and method changes, copy and paste, the A-TC settings,
// and a whole page written to the simulator and read back.
#include <gtest/gtest.h>

#include "commands/command_rig.h"
#include "commands/test_records.h"
#include "settings/model_info.h"
#include "uilogic/atc_set_logic.h"
#include "uilogic/mux_page_logic.h"

namespace {

// Builds a paste-item mask in which every listed index is true and all others stay false; each
// index must be below kPasteItems.
std::array<bool, kPasteItems> Items(std::initializer_list<int> chosen)
{
    std::array<bool, kPasteItems> items {};
    for (const int item : chosen)
        items[static_cast<size_t>(item)] = true;
    return items;
}

// A channel on a fixed range with its comparator on.
MeasCondition ComparatorChannel(int32_t model)
{
    MeasCondition c;
    InitMeasCondition(c, model);
    // A fixed range with the comparator on, upper limit 5000 and lower limit 1000; the refusal
    // cases rely on AUTO range and an active comparator never coexisting.
    c.AutoRange = 0;
    c.Range = 6;
    c.CompOn = 1;
    c.CompUpper = 5000;
    c.CompLower = 1000;
    return c;
}

} // namespace

namespace {

// Pasting chosen items of one channel into another: what is refused and what the target holds then.
struct PasteCase {
    const char* Name;
    int32_t Model;
    std::array<bool, kPasteItems> Chosen;
    // Called after the clip and the target have both been initialized for Model, so it only sets
    // what the case is about.
    std::function<void(MeasCondition& from, MeasCondition& to)> Setup;
    // Zero-based index of the target channel; 0 is CH1.
    int Channel;
    // The text PasteInto is expected to return, naming the refused item; it is empty when
    // everything is pasted.
    const char* Refused;
    std::function<bool(const MeasCondition& to)> Expect;
};
// Each case pairs a chosen item set and a setup with the refusal text and the state the target
// must end in.
const PasteCase kPasteCases[] = {
    { "AUTO range refused under an active comparator copies nothing of the range", 10, Items({ kPiRange }),
        [](MeasCondition& from, MeasCondition& to) {
            // Range 3 and HighAccuracy100M 1 mark the clip's range fields, so the expectation can
            // show none of them reached the target, which keeps ComparatorChannel's fixed range 6.
            from.Range = 3;
            from.HighAccuracy100M = 1;
            to = ComparatorChannel(10);
        },
        5, "Range",
        [](const MeasCondition& to) { return to.AutoRange == 0 && to.Range == 6 && to.HighAccuracy100M == 0; } },
    { "range and comparator together are both pasted", 10, Items({ kPiRange, kPiComparator }),
        [](MeasCondition&, MeasCondition& to) { to = ComparatorChannel(10); }, 5, "",
        [](const MeasCondition& to) { return to.AutoRange == 1 && to.CompOn == 0; } },
    { "comparator refused over AUTO copies no limits", 10, Items({ kPiComparator }),
        [](MeasCondition& from, MeasCondition&) { from = ComparatorChannel(10); }, 5, "Comparator",
        [](const MeasCondition& to) { return to.CompOn == 0 && to.CompUpper == 0 && to.PassCondition == 2; } },
    { "comparator refused over Delta T", 10, Items({ kPiComparator }),
        [](MeasCondition& from, MeasCondition& to) {
            // The target is on a fixed range, yet the comparator is still refused because Delta T
            // is on.
            from = ComparatorChannel(10);
            to.AutoRange = 0;
            to.DeltaTOn = 1;
        },
        5, "Comparator", [](const MeasCondition& to) { return to.CompOn == 0 && to.CompUpper == 0; } },
    { "CH1 reference into channel 1 takes the limits only", 10, Items({ kPiComparator }),
        [](MeasCondition& from, MeasCondition& to) {
            // A REF% comparator that refers to CH1, pasted into CH1 itself: the mode is expected
            // back at Abs with the reference dropped and CompOn 0, while CompUpper 5000 still
            // arrives.
            from = ComparatorChannel(10);
            from.CompMode = CompareMode::RefPercent;
            from.CompRefCh1 = 1;
            from.CompLower = 5000;
            to.AutoRange = 0;
        },
        0, "",
        [](const MeasCondition& to) {
            return to.CompOn == 0 && to.CompMode == CompareMode::Abs && to.CompRefCh1 == 0 && to.CompUpper == 5000;
        } },
    { "OVC alone clears the changed channel's zero-adjust values", 10, Items({ kPiOvc }),
        [](MeasCondition& from, MeasCondition& to) {
            // Zero-adjust entry 2 is set only on the target; pasting OVC alone is expected to zero
            // both its switch and its value.
            from.Ovc = 1;
            to.ZeroAdjOn[2] = 1;
            to.ZeroAdjValue[2] = 77;
        },
        3, "", [](const MeasCondition& to) { return to.Ovc == 1 && to.ZeroAdjOn[2] == 0 && to.ZeroAdjValue[2] == 0; } },
    { "OVC with 0ADJ keeps the values just pasted", 10, Items({ kPiOvc, kPiZeroAdj }),
        [](MeasCondition& from, MeasCondition& to) {
            // With 0ADJ chosen as well, the clip's 55 replaces the target's 77 instead of being
            // cleared.
            from.Ovc = 1;
            from.ZeroAdjOn[2] = 1;
            from.ZeroAdjValue[2] = 55;
            to.ZeroAdjValue[2] = 77;
        },
        3, "", [](const MeasCondition& to) { return to.ZeroAdjOn[2] == 1 && to.ZeroAdjValue[2] == 55; } },
    { "Delta T clears TC, the comparator and A-TC of a VX6208", 2048, Items({ kPiDeltaT }),
        [](MeasCondition& from, MeasCondition& to) {
            // The target has the comparator, TC and A-TC all on; pasting Delta T alone is expected
            // to turn all three off.
            from.DeltaTOn = 1;
            to = ComparatorChannel(2048);
            to.TcOn = 1;
            to.AtcOn = 1;
        },
        3, "",
        [](const MeasCondition& to) { return to.DeltaTOn == 1 && to.TcOn == 0 && to.CompOn == 0 && to.AtcOn == 0; } },
    { "A-TC clears Delta T and TC", 2048, Items({ kPiAtc }),
        [](MeasCondition& from, MeasCondition& to) {
            from.AtcOn = 1;
            from.AtcT0 = 25;
            to.DeltaTOn = 1;
        },
        3, "", [](const MeasCondition& to) { return to.AtcOn == 1 && to.AtcT0 == 25 && to.DeltaTOn == 0; } },
    { "the VX6208 range item leaves low power alone", 2048, Items({ kPiRange }),
        [](MeasCondition& from, MeasCondition&) {
            // The target is expected to keep LowPower 0 and the LoPowerRange 3 it already had from
            // InitMeasCondition, so the range item carries neither low-power field.
            from.LowPower = 1;
            from.LoPowerRange = 1;
        },
        3, "", [](const MeasCondition& to) { return to.LowPower == 0 && to.LoPowerRange == 3; } },
};

} // namespace

TEST(MuxPaste, ItemsAndRestrictions)
{
    for (const PasteCase& c : kPasteCases) {
        // A fresh clip, target and pin set for each case, so no case sees the state left by
        // another.
        MuxClip clip;
        clip.Items = c.Chosen;
        MeasCondition target;
        InitMeasCondition(clip.Cond, c.Model);
        InitMeasCondition(target, c.Model);
        c.Setup(clip.Cond, target);
        MuxPinSet pins;
        EXPECT_EQ(PasteInto(c.Model, clip, pins, target, c.Channel), c.Refused) << c.Name;
        EXPECT_TRUE(c.Expect(target)) << c.Name;
    }
}

TEST(MuxPage, PasteReportsEachRefusingChannelOnItsOwnLine)
{
    CRecordingPrompt prompt;
    CMuxPageLogic page(10, prompt);
    // Indices 2 and 4 appear as CH3 and CH5 in the refusal text, because channel labels are
    // one-based.
    page.Mux.Channels4Wire[2] = ComparatorChannel(10);
    page.Mux.Channels4Wire[4] = ComparatorChannel(10);
    page.DisplaySettings();
    // Copies Range and Speed from the current row, which has AUTO range; pasting that range into a
    // channel with an active comparator is refused.
    page.Copy(Items({ kPiRange, kPiSpeed }));
    ASSERT_TRUE(page.CanPaste());
    page.PasteToAll();
    // All refusals from one paste-to-all are gathered into a single prompt: kNotPasted, then one
    // "CHn : Range" line per channel.
    EXPECT_EQ(prompt.Texts, std::vector<std::string> { std::string(kNotPasted) + "\nCH3 : Range\nCH5 : Range" });
    ASSERT_TRUE(page.ChangeRow(2));
    prompt.Texts.clear();
    // A single-channel paste names no channel, so its line is just " Range" with a leading space.
    page.Paste();
    EXPECT_EQ(prompt.Texts, std::vector<std::string> { std::string(kNotPasted) + "\n Range" });
    EXPECT_EQ(page.StepCond().Range, 6);
}

TEST(MuxPage, RangeCellsFollowModelMethodAndState)
{
    struct Case {
        int32_t Model;
        int32_t Method;
        bool LowPower;
        int Index; // chosen in the Range cell
        int Stored; // the range index (low-power index under low power)
        const char* Choices;
    };
    // Traced examples: for model 10 under method 0, cell 2 ("10m") stores range 1, i.e. the cell
    // index minus one. Under method 1 the low ranges are gone, so cell 1 ("100") stores 4, and for
    // model 160 the same cell stores 5.
    const Case cases[] = {
        { 10, 0, false, 2, 1, "AUTO;10m;100m;1000m;10;100;1000;10k;100k;1000k;10M;100M;1000M;" },
        { 10, 1, false, 1, 4, "AUTO;100;1000;10k;100k;1000k;10M;100M;1000M;" },
        { 160, 1, false, 1, 5, "AUTO;100;1000;10k;100k;1000k;10M;100M;1000M;" },
        { 2048, 1, false, 2, 6, "AUTO;100;1000;10k;100k;1000k;10M;100M;1000M;" },
        { 2048, 0, false, 1, 0, "AUTO;1000u;10m;100m;1000m;10;100;1000;10k;100k;1000k;10M;100M;1000M;" },
        { 12, 1, true, 1, 2, "AUTO;100;1000;" },
        { 160, 0, true, 4, 3, "AUTO;1000m;10;100;1000;" },
    };
    for (const Case& c : cases) {
        CRecordingPrompt prompt;
        CMuxPageLogic page(c.Model, prompt);
        ASSERT_TRUE(page.ChangeMethod(c.Method));
        if (c.LowPower)
            page.SetCheck(kFcLowPower, true);
        EXPECT_EQ(page.View().Steps[0].RangeChoices, c.Choices) << c.Model;
        page.EndStepEdit(0, kScRange, "", c.Index);
        const MeasCondition& cond = page.StepCond();
        EXPECT_EQ(c.LowPower ? cond.LoPowerRange : cond.Range, c.Stored) << c.Model << " " << c.Method;
        // Away and back: the stored range is shown as the same choice.
        ASSERT_TRUE(page.ChangeRow(1));
        ASSERT_TRUE(page.ChangeRow(0));
        std::string item = c.Choices;
        // Drops the first c.Index items to get the label of the chosen item; for example, index 2
        // in the first list gives "10m".
        for (int i = 0; i < c.Index; ++i)
            item.erase(0, item.find(';') + 1);
        EXPECT_EQ(page.View().Steps[0].Cells[kScRange], item.substr(0, item.find(';'))) << c.Model;
        // Expected as Stored + 1, e.g. 5 for model 10 under method 1, even though the cell shows
        // item 1.
        EXPECT_EQ(page.View().RangeChoice, c.Stored + 1);
        // gtest builds the streamed message only when the expectation fails, so front() is only
        // read when Texts is not empty.
        EXPECT_TRUE(prompt.Texts.empty()) << prompt.Texts.front();
    }
}

TEST(MuxPage, ZeroAdjustRowsLeaveOutTheRangesAMethodCannotUse)
{
    struct Case {
        int32_t Model;
        int32_t Method;
        bool LowPower;
        int First;
        size_t Rows;
    };
    // The first zero-adjust row matches the lowest range each method offers in the range test:
    // entry 4 for model 10 and entry 5 for models 160 and 2048 under method 1.
    const Case cases[] = { { 10, 0, false, 0, 10 }, { 10, 1, false, 4, 6 }, { 160, 1, false, 5, 6 },
        { 2048, 1, false, 5, 6 }, { 10, 0, true, 0, 4 }, { 12, 1, true, 2, 2 } };
    for (const Case& c : cases) {
        CRecordingPrompt prompt;
        CMuxPageLogic page(c.Model, prompt);
        ASSERT_TRUE(page.ChangeMethod(c.Method));
        if (c.LowPower)
            page.SetCheck(kFcLowPower, true);
        const auto& rows = page.View().Zero;
        ASSERT_EQ(rows.size(), c.Rows) << c.Model << " " << c.Method;
        EXPECT_EQ(rows.front().Entry, c.First) << c.Model << " " << c.Method;
        // A value typed into the first row lands in that range's entry.
        page.EditZeroCell(0, "0.5");
        page.EndZeroEdit();
        const MeasCondition& cond = page.StepCond();
        const auto& values = c.LowPower ? cond.LpZeroAdjValue : cond.ZeroAdjValue;
        EXPECT_NE(values[static_cast<size_t>(c.First)], 0) << c.Model << " " << c.Method;
    }
}

TEST(MuxPage, ChannelNamesKeepToTheirCharactersAndLength)
{
    // "Pump 1" is refused with one prompt and the row keeps CH3; twelve letters are cut to ten
    // without a prompt; "ok_1" is kept as typed.
    const struct {
        const char* Typed;
        const char* Stored;
        bool Refused;
    } cases[] = { { "Pump 1", "CH3", true }, { "ABCDEFGHIJKL", "ABCDEFGHIJ", false }, { "ok_1", "ok_1", false } };
    for (const auto& c : cases) {
        CRecordingPrompt prompt;
        CMuxPageLogic page(10, prompt);
        // The row is selected first, because editing a row other than the current one is refused
        // (see the speed edit in the next test).
        ASSERT_TRUE(page.ChangeRow(2));
        page.EndStepEdit(2, kScName, c.Typed, 0);
        EXPECT_EQ(page.Mux.Pins4Wire[2].Name, c.Stored);
        EXPECT_EQ(page.View().Steps[2].Cells[kScName], c.Stored);
        EXPECT_EQ(prompt.Texts.size(), c.Refused ? 1U : 0U) << c.Typed;
    }
}

TEST(MuxPage, ComparatorAndRangeCellsRefuseWhatTheInstrumentRejects)
{
    CRecordingPrompt prompt;
    CMuxPageLogic page(10, prompt);
    // The comparator is refused while the range is AUTO, so CompOn stays 0.
    page.EndStepEdit(0, kScComp, "ABS", 1); // AUTO range
    EXPECT_EQ(page.StepCond().CompOn, 0);
    // Cell 4 ("10") stores range 3 under method 0, which is the 3 checked after the AUTO refusal
    // below.
    page.EndStepEdit(0, kScRange, "10", 4);
    page.EndStepEdit(0, kScComp, "CH1", 3); // channel 1 cannot refer to itself
    EXPECT_EQ(page.View().Steps[0].Cells[kScComp], "ABS");
    // AUTO is refused while the comparator is on, so the fixed range 3 stays.
    page.EndStepEdit(0, kScRange, "AUTO", 0);
    EXPECT_EQ(page.StepCond().AutoRange, 0);
    EXPECT_EQ(page.StepCond().Range, 3);
    // Row 1 is not the current row, so its speed keeps the default Slow2 and kOtherRowEdited is
    // prompted.
    page.EndStepEdit(1, kScSpeed, "FAST", 3); // not the current row
    EXPECT_EQ(page.Mux.Channels4Wire[1].Speed, MeasSpeed::Slow2);
    // Exactly four prompts are expected, in the order the refusals happen.
    EXPECT_EQ(
        prompt.Texts, (std::vector<std::string> { kMuxComparatorRefused, kCh1Refused, kRangeLocked, kOtherRowEdited }));
    EXPECT_EQ(page.Mux.Channels4Wire[0].CompOn, 1);
}

TEST(MuxPage, DeltaTTurnsTheComparatorOffAndTcAndDeltaTExcludeEachOther)
{
    CRecordingPrompt prompt;
    CMuxPageLogic page(10, prompt);
    page.EndStepEdit(0, kScRange, "10", 4);
    page.EndStepEdit(0, kScComp, "ABS", 1);
    ASSERT_EQ(page.StepCond().CompOn, 1);
    page.SetCheck(kFcTc, true);
    // Turning Delta T on is expected to turn off both TC and the comparator, and the comparator
    // cell then reads "OFF".
    page.SetCheck(kFcDeltaT, true);
    EXPECT_EQ(page.StepCond().DeltaTOn, 1);
    EXPECT_EQ(page.StepCond().TcOn, 0);
    EXPECT_EQ(page.StepCond().CompOn, 0);
    EXPECT_EQ(page.View().Steps[0].Cells[kScComp], "OFF");
    // Turning TC back on turns Delta T off; none of these switches prompts.
    page.SetCheck(kFcTc, true);
    EXPECT_EQ(page.StepCond().DeltaTOn, 0);
    EXPECT_TRUE(prompt.Texts.empty());
}

TEST(MuxPage, ARowChangeKeepsTheRowWhenTheStepsEntriesDoNotRead)
{
    CRecordingPrompt prompt;
    CMuxPageLogic page(10, prompt);
    page.SetCheck(kFcDelay, true);
    page.EditText(kFcDelayTime, "250");
    page.EditText(kFcAvgCount, "2x");
    // "2x" cannot be read, so the row change fails, the current step stays 0 and ErrorControl
    // points at the average field.
    EXPECT_FALSE(page.ChangeRow(3));
    EXPECT_EQ(page.CurrentStep(), 0);
    EXPECT_EQ(page.ErrorControl, kFcAvgCount);
    page.EditText(kFcAvgCount, "20");
    ASSERT_TRUE(page.ChangeRow(3));
    // Once the row change succeeds, the delay and average typed on step 0 are stored in
    // Channels4Wire[0].
    EXPECT_EQ(page.Mux.Channels4Wire[0].DelayTime, 250);
    EXPECT_EQ(page.Mux.Channels4Wire[0].AvgCount, 20);
}

TEST(MuxPage, AMethodChangeIsRefusedWhileAChannelOfTheOldMethodIsInvalid)
{
    CRecordingPrompt prompt;
    CMuxPageLogic page(12, prompt);
    // An average count of 1 on channel 6 makes the old method invalid, even though that row is not
    // shown.
    page.Mux.Channels4Wire[6].AvgCount = 1;
    page.DisplaySettings();
    page.Copy(Items({ kPiSpeed }));
    // The refused change leaves the method and its checkbox at 0 and records the failing step and
    // text.
    EXPECT_FALSE(page.ChangeMethod(1));
    EXPECT_EQ(page.Method(), 0);
    EXPECT_EQ(page.View().Checks.at(kMcMethod), 0);
    EXPECT_EQ(page.ErrorStep, 6);
    // rfind with position 0 is a starts-with test on ErrorText.
    EXPECT_EQ(page.ErrorText.rfind("Average ", 0), 0U) << page.ErrorText;
    // Moves the current row to the recorded error step, so the next edit goes to channel 6.
    page.SelectErrorStep();
    EXPECT_EQ(page.CurrentStep(), 6);
    page.EditText(kFcAvgCount, "10");
    ASSERT_TRUE(page.ChangeMethod(1));
    // The successful method change empties the clipboard, so the earlier copy can no longer be
    // pasted.
    EXPECT_FALSE(page.CanPaste());
    EXPECT_EQ(page.View().TermChoices.substr(page.View().TermChoices.size() - 3), "21;");
    EXPECT_FALSE(page.View().Enabled.at(kFcContactCheck));
}

TEST(MuxPage, GlobalChoicesAreShownAndTypedNumbersSurviveThem)
{
    CRecordingPrompt prompt;
    CMuxPageLogic page(10, prompt);
    page.SetCheck(kFcAverage, true);
    page.EditText(kFcAvgCount, "4x"); // not left yet, and not a number
    page.Choose(kMcBeepTone0 + 6, 2); // PASS tone
    page.Choose(kMcBeepTone0 + 7, 4); // PASS count
    page.Choose(kMcScanMethod, 0);
    const MuxPageView& view = page.View();
    EXPECT_EQ(view.Checks.at(kMcBeepTone0 + 6), 2);
    EXPECT_TRUE(view.Enabled.at(kMcBeepTone0 + 7));
    EXPECT_EQ(page.Mux.MuxBeep[3].Tone, BeepTone::Type2);
    EXPECT_EQ(view.Checks.at(kMcScanMethod), 0);
    // The untouched "4x" is still shown after the Choose calls, so choosing does not reread or
    // reset typed fields.
    EXPECT_EQ(view.Texts.at(kFcAvgCount), "4x");
    // Turning scan off disables the scan-method choice, but the PASS count already stored stays 4.
    page.SetCheck(kMcScan, false);
    EXPECT_FALSE(page.View().Enabled.at(kMcScanMethod));
    EXPECT_EQ(page.Mux.MuxBeep[3].Count, 4);
    EXPECT_EQ(page.StepCond().Speed, MeasSpeed::Slow2); // 1012 is the PASS count here, not the speed
}

TEST(MuxPage, EveryModelStartsWithAPageThatCollects)
{
    for (const int32_t model : ModelCodes()) {
        CRecordingPrompt prompt;
        CMuxPageLogic page(model, prompt);
        EXPECT_TRUE(page.CollectSettings()) << model << " " << page.ErrorText;
        ASSERT_TRUE(page.ChangeMethod(1)) << model;
        EXPECT_TRUE(page.CollectSettings()) << model << " " << page.ErrorText;
        // The channel column is one-based: step 41 is labelled "42".
        EXPECT_EQ(page.View().Steps[41].Cells[kScChannel], "42");
    }
}

TEST(MuxPage, CollectingChecksEveryChannelOfBothMethodsIncludingATc)
{
    CRecordingPrompt prompt;
    CMuxPageLogic page(2048, prompt);
    ASSERT_TRUE(page.CollectSettings());
    // Two failures at once: an A-TC average of 1 on 2-wire channel 40 and a REF% lower limit of
    // 100000 on 4-wire channel 9.
    page.Mux.Channels2Wire[40].AtcAvgCount = 1;
    page.Mux.Channels4Wire[9].CompMode = CompareMode::RefPercent;
    page.Mux.Channels4Wire[9].CompLower = 100000; // above 99.999 %
    // Collecting keeps going past the first failure: channel 9's CompUpper is still adjusted,
    // while channel 40's error is the one recorded.
    EXPECT_FALSE(page.CollectSettings());
    EXPECT_EQ(page.ErrorStep, 40); // the last failure is the one recorded
    // The failure lies in an A-TC value, so the error points at the A-TC settings control rather
    // than a field on the page.
    EXPECT_EQ(page.ErrorControl, kMcAtcSettings);
    EXPECT_EQ(page.Mux.Channels4Wire[9].CompUpper, 100); // a REF% reference is at least 100
}

TEST(AtcSettings, OkWritesTheRangeBackAndChecksEveryValue)
{
    MeasCondition c;
    InitMeasCondition(c, 2048);
    c.AtcT1 = 0;
    CAtcSetLogic atc(2048, c);
    // Temperatures and the TCR are shown zero-padded to a fixed width.
    EXPECT_EQ(atc.Texts.at(kAtcT1), "000.0");
    EXPECT_EQ(atc.Texts.at(kAtcTcr), "03930");
    EXPECT_EQ(atc.RangeItems().size(), 14U);
    atc.SetCheck(kAtcAverage, false);
    atc.SetCheck(kAtcOvc, true);
    EXPECT_TRUE(atc.Enabled(kAtcAvgCount));
    // Traced: range choice 3 stores AtcAutoRange 0 with AtcRange 2, i.e. the choice minus one;
    // terminal-B choice 9 stores 10, i.e. the choice plus one.
    atc.Choose(kAtcRange, 3);
    atc.Choose(kAtcTermB, 9);
    ASSERT_TRUE(atc.Collect());
    EXPECT_EQ(atc.Cond.AtcAutoRange, 0);
    EXPECT_EQ(atc.Cond.AtcRange, 2);
    EXPECT_EQ(atc.Cond.AtcTermB, 10);

    const struct {
        int Control;
        const char* Typed;
        const char* Message;
    } refused[] = { { kAtcDelayTime, "40000", "A-TC-Delay " }, { kAtcT0, "150", "A-TC-t0 " },
        { kAtcAvgCount, "1", "A-TC-Average " }, { kAtcR1, "0", "A-TC-R1 " } };
    for (const auto& r : refused) {
        // Each refusal starts from the same valid condition, so the single bad field is the one
        // expected in ErrorControl.
        CAtcSetLogic edited(2048, c);
        edited.Texts[r.Control] = r.Typed;
        EXPECT_FALSE(edited.Collect()) << r.Typed;
        EXPECT_EQ(edited.ErrorControl, r.Control);
        // Only the start of the message is compared; rfind at position 0 tests that prefix.
        EXPECT_EQ(edited.ErrorText.rfind(r.Message, 0), 0U) << edited.ErrorText;
    }
}

TEST(LumpSet, AllOnTakesATcOnlyForTheVx6208)
{
    for (const int32_t model : { 8, 160, 2048 }) {
        CLumpSetLogic lump(model);
        lump.AllOn();
        // AllOn is expected to choose A-TC only for model 2048, while 0ADJ is chosen for all three
        // models.
        EXPECT_EQ(lump.Items[kPiAtc], model == 2048) << model;
        EXPECT_TRUE(lump.Items[kPiZeroAdj]);
        lump.AllOff();
        EXPECT_FALSE(lump.AnyChosen());
    }
    EXPECT_EQ(PasteItemCaption(kPiOvc, 2048), "A-OVC");
}

// The page collected, written to the simulator, read back into a fresh page: the same 42 rows.
TEST(MuxPage, ACollectedPageSurvivesTheInstrument)
{
    for (const int32_t method : { 0, 1 }) {
        SSimRig rig("VX6208");
        ASSERT_TRUE(rig.Started);
        CRecordingPrompt prompt;
        CMuxPageLogic page(2048, prompt);
        // The row-0 edits go to the current row; changing to row 41 then makes the average typed
        // there part of row 41.
        page.Mux = MakeMuxRecord(2048, method);
        page.DisplaySettings();
        page.EndStepEdit(0, kScName, "Heater_1", 0);
        page.EndStepEdit(0, kScSpeed, "MED", 2);
        ASSERT_TRUE(page.ChangeRow(41));
        page.SetCheck(kFcAverage, true);
        page.EditText(kFcAvgCount, "33");
        // Collecting commits row 41's typed average before the record is copied.
        ASSERT_TRUE(page.CollectSettings()) << page.ErrorText;
        // The model code and the MUX switch are set on the copy before it is written.
        MeasSetData sent = page.Mux;
        sent.ModelCode = 2048;
        sent.MuxOn = 1;
        CCommunicateMeasData transfer(rig.Prompt, rig.Link);
        ASSERT_TRUE(transfer.WriteAll(sent));
        MeasSetData read = DefaultRecord(2048);
        ASSERT_TRUE(transfer.ReadAll(read));
        for (const int32_t table : { 0, 1 }) { // names live in settings files, not in the instrument
            for (size_t k = 0; k < kMuxChannels; ++k)
                read.Pins(table)[k].Name = sent.Pins(table)[k].Name;
        }
        CMuxPageLogic shown(2048, prompt);
        shown.Mux = read;
        shown.DisplaySettings();
        // Both pages show row 41 as current, so the step cells and the typed-field texts can be
        // compared.
        ASSERT_TRUE(shown.ChangeRow(41));
        for (size_t row = 0; row < kMuxChannels; ++row) {
            EXPECT_EQ(shown.View().Steps[row].Cells, page.View().Steps[row].Cells) << "row " << row;
            EXPECT_EQ(shown.View().Steps[row].Enable, page.View().Steps[row].Enable) << "row " << row;
        }
        EXPECT_EQ(shown.View().Texts.at(kFcAvgCount), "33");
        EXPECT_EQ(shown.View().Steps[0].Cells[kScName], "Heater_1");
        EXPECT_TRUE(prompt.Texts.empty());
    }
}
