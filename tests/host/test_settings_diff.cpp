// The settings comparison in the operator's words: every kind of item named as the pages name it
// and its values shown as they show them, once each, and nothing listed for equal sets.
#include <gtest/gtest.h>

#include <functional>

#include "host/settings_diff.h"
#include "settings/model_info.h"

namespace {

constexpr int32_t kMux = 10; // VX6207-02: front terminals and the MUX

// The model's initial settings with ModelCode set too, so two sides differ only in what a case
// changes.
MeasSetData Defaults(int32_t model)
{
    MeasSetData data;
    InitMeasSetData(data, model);
    data.ModelCode = model;
    return data;
}

// Channels are numbered from 1 as on the pages; table chooses which channel table Channels
// returns.
MeasCondition& Ch(MeasSetData& data, int channel, int table = 0)
{
    return data.Channels(table)[static_cast<size_t>(channel - 1)];
}

// Both sides start from the same defaults and each gets its own change; Lines lists the expected
// output in order, one line per difference.
struct DiffCase {
    const char* Name;
    std::function<void(MeasSetData&)> ChangeLeft;
    std::function<void(MeasSetData&)> ChangeRight;
    std::vector<std::string> Lines;
};

} // namespace

TEST(SettingsDiff, EachKindOfItemIsNamedAndShownAsThePagesShowIt)
{
    const auto none = [](MeasSetData&) {};
    // Fixed range 3 with the comparator on, so limits are shown in that range's digits. Both sides
    // get it in the limit cases, so it is never listed itself.
    const auto fixedRange = [](MeasCondition& c) {
        c.AutoRange = 0;
        c.Range = 3; // 10 Ω
        c.CompOn = 1;
    };
    const DiffCase cases[] = {
        { "equal sets", none, none, {} },
        { "a front choice", none, [](MeasSetData& d) { d.Front.Cond.Speed = MeasSpeed::Fast; },
            { "Speed: SLOW2 (L) / FAST (R)" } },
        { "a MUX channel's limit at its range",
            [&](MeasSetData& d) {
                fixedRange(Ch(d, 4));
                // The stored integers 1100000000 and 1200000000 are shown at this range as 01.1000
                // and 01.2000.
                Ch(d, 4).CompUpper = 1100000000;
            },
            [&](MeasSetData& d) {
                fixedRange(Ch(d, 4));
                Ch(d, 4).CompUpper = 1200000000;
            },
            { "CH4 Comparator upper: 01.1000 \xCE\xA9 (L) / 01.2000 \xCE\xA9 (R)" } },
        { "a REF% lower limit in percent", [&](MeasSetData& d) { fixedRange(Ch(d, 2)); },
            [&](MeasSetData& d) {
                fixedRange(Ch(d, 2));
                Ch(d, 2).CompMode = CompareMode::RefPercent;
                // In REF% the same lower field is shown in percent, so 12500 becomes 12.500 %,
                // while the left side, still ABS, shows zero in the range's digits. The mode is
                // listed before the limit.
                Ch(d, 2).CompLower = 12500;
            },
            { "CH2 Comparator mode: ABS (L) / REF% (R)",
                "CH2 Comparator lower: 00.0000 \xCE\xA9 (L) / 12.500 % (R)" } },
        { "the 2-wire tables are marked", none, [](MeasSetData& d) { d.Pins2Wire[5].Name.clear(); },
            { "CH6 (2wire) CH Name: CH6 (L) / (empty) (R)" } },
        { "the MUX auto hold is one item", none, [](MeasSetData& d) { d.MuxAutoHold = 1; },
            { "MUX auto hold: OFF (L) / ON (R)" } },
        { "array keys name their element", none,
            [](MeasSetData& d) {
                // Beep[3] is named PASS, and a count of 0 shows as CONT. BinBit[7] is named BIN 7,
                // after its index.
                d.Front.Beep[3].Count = 0;
                d.Front.BinBit[7].On = 1;
            },
            { "Beep PASS count: 2 (L) / CONT. (R)", "BIN 7: OFF (L) / ON (R)" } },
        { "temperatures and coefficients with their units", none,
            [](MeasSetData& d) {
                // The left side keeps the defaults, 20.0 and 03930. The delay is padded to four
                // digits and the coefficient to five.
                d.Front.Cond.TcT0 = 21.5;
                d.Front.Cond.TcAlpha = 3900;
                d.Front.Cond.DelayTime = 150;
            },
            { "Delay time: 0000 ms (L) / 0150 ms (R)",
                "TC t0: 20.0 \xC2\xB0"
                "C (L) / 21.5 \xC2\xB0"
                "C (R)",
                "TC \xCE\xB1: 03930 ppm/\xC2\xB0"
                "C (L) / 03900 ppm/\xC2\xB0"
                "C (R)" } },
        { "a difference below what the page shows keeps the file's texts",
            [&](MeasSetData& d) {
                fixedRange(d.Front.Cond);
                // One unit apart, and so equal on the page: the line then shows the raw stored
                // numbers so that the difference stays visible.
                d.Front.Cond.CompUpper = 1100000000;
            },
            [&](MeasSetData& d) {
                fixedRange(d.Front.Cond);
                d.Front.Cond.CompUpper = 1100000001;
            },
            { "Comparator upper: 1100000000 (L) / 1100000001 (R)" } },
    };
    for (const DiffCase& c : cases) {
        MeasSetData left = Defaults(kMux);
        MeasSetData right = Defaults(kMux);
        c.ChangeLeft(left);
        c.ChangeRight(right);
        std::vector<std::string> lines;
        // Each difference becomes one line with the side labels in parentheses.
        for (const SettingDifference& difference : CompareSettings(left, right))
            lines.push_back(DifferenceLine(difference, "L", "R"));
        EXPECT_EQ(lines, c.Lines) << c.Name;
    }
}

TEST(SettingsDiff, SetsOfTwoModelsDifferInWhatTheyMeanNotInRangeNumbers)
{
    // The same 100 MΩ range has another number on each model: only the model is listed.
    MeasSetData left = Defaults(kMux);
    // Defaults of another model; its range numbers differ from kMux's for the same ranges.
    MeasSetData right = Defaults(kModelVx6208);
    const std::vector<SettingDifference> differences = CompareSettings(left, right);
    // Only the model is listed: range numbers that mean the same range on each model are not
    // differences.
    ASSERT_EQ(differences.size(), 1U);
    EXPECT_EQ(DifferenceLine(differences[0], "a", "b"), "Model: VX6207-02 (a) / VX6208 (b)");
    // A real change next to the model gives a second difference.
    right.Channels4Wire[0].AtcOn = 1;
    EXPECT_EQ(CompareSettings(left, right).size(), 2U);
    // An empty list of differences gives kSettingsEqual followed by a newline.
    EXPECT_EQ(DifferenceText({}, "a", "b"), std::string(kSettingsEqual).append("\n"));
}
