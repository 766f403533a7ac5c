/*
 * Checks that a MeasSetData saved by one CFileManager and loaded by another comes back unchanged
 * in every field the file carries, and resets to the model's defaults in every field it does not.
 * Varied builds a valid set in which nearly every field differs, by running VaryCondition over
 * each channel of both wiring tables and over the front. AsCarried then turns that set into the
 * value a load should give back: it resets the A-TC fields that are not carried and rounds doubles
 * through their six-digit text. The second test saves fields outside the carried ranges and
 * expects plain defaults back, including from a file that holds only a MODEL line.
 */
#include <gtest/gtest.h>

#include "base/numeric_locale.h"
#include "settings/file_items.h"
#include "settings/file_manager.h"
#include "settings/model_info.h"
#include "settings/settings_test_support.h"

namespace {

// A valid condition in which nearly every field differs from its default and from its neighbours,
// so that an item bound to the wrong field or the wrong channel shows up.
void VaryCondition(MeasCondition& c, int32_t model, int i, bool twoWire)
{
    // Two-wire conditions start at the model's lowest two-wire range, while four-wire conditions
    // start at range 0.
    const int lowest = twoWire ? LowestTwoWireRange(model) : 0;
    c.HighAccuracy100M = i % 2;
    // HighAccuracy100M is set first because the highest range depends on it. The span is highest −
    // lowest + 1, so Range always lies in lowest..highest; for example, with lowest 2 and highest
    // 9 the span is 8, and i = 11 gives 2 + 3 = 5.
    c.Range = lowest + i % (HighestRangeIndex(model, c.HighAccuracy100M != 0) - lowest + 1);
    // Exclusions: auto range with comparator, delta T with TC or comparator.
    c.AutoRange = i % 4 == 0 || i % 4 == 3;
    c.CompOn = i % 4 == 1;
    c.DeltaTOn = i % 4 == 0;
    c.TcOn = i % 4 == 1 || i % 4 == 2;
    c.LoPowerRange = 1 + i % 3;
    c.Speed = static_cast<MeasSpeed>(i % 4);
    c.MeasCurrLow = (i + 1) % 2;
    // Only the model's zero-adjust ranges are filled. The sign alternates and the size grows with
    // both i and j, so each entry differs; for example, i = 2 and j = 1 give −2002.
    for (int j = 0; j < ZeroAdjustRangeCount(model); ++j) {
        c.ZeroAdjOn[static_cast<size_t>(j)] = (i + j) % 2;
        c.ZeroAdjValue[static_cast<size_t>(j)] = (j % 2 == 0 ? 1 : -1) * (i * 1000 + j + 1);
    }
    for (size_t j = 0; j < 4; ++j) {
        c.LpZeroAdjOn[j] = (i + static_cast<int>(j) + 1) % 2;
        c.LpZeroAdjValue[j] = -(i * 100 + static_cast<int>(j) + 1);
    }
    c.Ovc = (i >> 1) % 2;
    c.LowPower = (i >> 2) % 2;
    c.ContactCheck = (i >> 3) % 2;
    c.LpContactCheck = (i + 1) % 2;
    c.ContactImprove = (i >> 1) % 2 == 0;
    c.PureResistance = (i >> 2) % 2 == 0;
    c.AvgOn = i % 2;
    c.AvgCount = 2 + i;
    c.DelayOn = (i + 1) % 2;
    c.DelayTime = static_cast<int16_t>(9999 - i * 7);
    c.CompMode = static_cast<CompareMode>((i / 2) % 2);
    // In Abs mode the upper limit sits near 9·10^18, so a limit that needs the full 64 bits has to
    // survive the round trip.
    c.CompUpper = c.CompMode != CompareMode::Abs ? 100 + i : 9000000000000000000LL - i;
    c.CompLower = c.CompMode != CompareMode::Abs ? 99999 - i : i;
    c.CompRefCh1 = (i / 4) % 2;
    c.PassCondition = i % 6;
    c.DtT1 = -10.0 + i * 0.5;
    c.DtR1 = (i + 1) * 1.25e-3;
    c.DtK = -999.9 + i;
    c.TcT0 = 99.9 - i * 0.25;
    c.TcAlpha = -99999 + i * 1000;
    c.ScalingOn = (i + 1) % 2;
    c.ScalingA = 2e-4 * (i + 1);
    c.ScalingB = -9e9 + i * 1.5e8;
    c.ScalingUnitKind = static_cast<ScalingUnit>(i % 3);
    // The length is i % 4, so every fourth value of i also covers an empty unit text.
    c.ScalingUnitText = std::string(static_cast<size_t>(i % 4), static_cast<char>('a' + i % 26));
    c.AtcOn = (i + 1) % 2;
    c.AtcT0 = i * 1.5;
    c.AtcAlpha = -i;
    c.AtcR1 = 0.01 * (i + 2);
    c.AtcT1 = 30.25 - i;
    c.AtcTcr = 4000 + i;
    c.AtcUnit = i % 2;
    // TermA runs 1..21 while TermB runs 21..1, so swapping the two terminals shows up.
    c.AtcTermA = 1 + i % 21;
    c.AtcTermB = 21 - i % 21;
    c.AtcSpeed = static_cast<MeasSpeed>((i + 1) % 4);
    c.AtcAutoRange = i % 2;
    c.AtcRange = i % 13;
    c.AtcDelayOn = (i >> 1) % 2;
    c.AtcDelayTime = static_cast<int16_t>(i * 3);
    c.AtcAvgOn = (i >> 2) % 2;
    c.AtcAvgCount = 5 + i;
    c.AtcOvc = (i >> 3) % 2;
    c.AtcPureResistance = (i >> 1) % 2 == 0;
    c.AtcMeasCurrLow = i % 3 == 0;
    c.AtcContactCheck = i % 3 == 1;
    c.AtcContactImprove = i % 3 == 2;
    c.AtcHighAccuracy100M = i % 5 == 0;
    c.AtcK = 234.5 + i;
}

// Starts from the model's defaults and varies the MUX globals, both beep tables, and the pin and
// condition tables of both wiring methods, then the front condition and the bin bits.
MeasSetData Varied(int32_t model)
{
    MeasSetData d;
    // Fields that no line below touches keep the model's defaults, so the set stays valid for that
    // model.
    InitMeasSetData(d, model);
    d.ModelCode = model;
    d.MuxOn = IsMuxModel(model) ? 1 : 0;
    d.MuxScan = 0;
    d.MuxMeasMethod = 1;
    d.MuxScanMethod = 0;
    d.MuxSelfCalb = 0;
    d.MuxOverRangeError = 1;
    d.MuxCurrentErrorMode = 1;
    d.MuxFailStop = 1;
    d.MuxAutoHold = 1;
    for (size_t e = 0; e < kBeepEvents; ++e) {
        // The two beep tables run their tones in opposite directions, so reading one table into
        // the other would not go unnoticed.
        d.MuxBeep[e] = { static_cast<BeepTone>(3 - e % 4), static_cast<int32_t>(e) };
        d.Front.Beep[e] = { static_cast<BeepTone>(e % 4), static_cast<int32_t>(5 - e) };
    }
    for (const int32_t method : { 0, 1 }) {
        // The pin terminals are 1 + v % terminals and terminals − v % terminals, which keeps both
        // inside 1..terminals for the method's terminal count.
        const int terminals = method == 0 ? kTerminals4Wire : kTerminals2Wire;
        for (int i = 0; i < kMuxChannels; ++i) {
            // For example, channel 0 of the two-wire table uses v = 7, so no entry repeats its
            // four-wire counterpart.
            const int v = i + method * 7; // the tables differ from each other too
            MuxPinSet& pin = d.Pins(method)[static_cast<size_t>(i)];
            pin = { v % 2, "P" + std::to_string(method) + "_" + std::to_string(i), (v / 2) % 2, 1 + v % terminals,
                terminals - v % terminals, (v / 3) % 2, (v + 1) % 2 };
            // Method 1 is the two-wire table, so its conditions start at the model's lowest
            // two-wire range.
            VaryCondition(d.Channels(method)[static_cast<size_t>(i)], model, v, method == 1);
        }
    }
    FrontSetData& f = d.Front;
    VaryCondition(f.Cond, model, 5, false); // comparator on, auto range off, TC on
    f.Cond.LoPowerRange = -1;
    f.AutoHold = 1;
    f.SelfCalb = 0;
    f.Statistics = 1;
    f.OverRangeError = 1;
    f.CurrentErrorMode = 1;
    // Each group of five bits shares a compare mode (b / 5). Bits of the second group get a lower
    // limit of 99999 − n, and the other bits get n.
    for (size_t b = 0; b < kBinBits; ++b) {
        const auto n = static_cast<int64_t>(b);
        f.BinBit[b]
            = { static_cast<int32_t>(b % 2), static_cast<CompareMode>(b / 5), 1000 + n, b / 5 == 1 ? 99999 - n : n };
    }
    return d;
}

// The A-TC block back to its defaults (they do not depend on the model).
void ResetAtc(MeasCondition& c)
{
    // Copies each A-TC field from a default-constructed condition and leaves every other field as
    // it is.
    const MeasCondition fresh;
    c.AtcOn = fresh.AtcOn;
    c.AtcT0 = fresh.AtcT0;
    c.AtcAlpha = fresh.AtcAlpha;
    c.AtcR1 = fresh.AtcR1;
    c.AtcT1 = fresh.AtcT1;
    c.AtcTcr = fresh.AtcTcr;
    c.AtcUnit = fresh.AtcUnit;
    c.AtcTermA = fresh.AtcTermA;
    c.AtcTermB = fresh.AtcTermB;
    c.AtcSpeed = fresh.AtcSpeed;
    c.AtcAutoRange = fresh.AtcAutoRange;
    c.AtcRange = fresh.AtcRange;
    c.AtcDelayOn = fresh.AtcDelayOn;
    c.AtcDelayTime = fresh.AtcDelayTime;
    c.AtcAvgOn = fresh.AtcAvgOn;
    c.AtcAvgCount = fresh.AtcAvgCount;
    c.AtcOvc = fresh.AtcOvc;
    c.AtcPureResistance = fresh.AtcPureResistance;
    c.AtcMeasCurrLow = fresh.AtcMeasCurrLow;
    c.AtcContactCheck = fresh.AtcContactCheck;
    c.AtcContactImprove = fresh.AtcContactImprove;
    c.AtcHighAccuracy100M = fresh.AtcHighAccuracy100M;
    c.AtcK = fresh.AtcK;
}

// Formats the value with a printf-style format and parses it back in the C locale, which gives the
// value that six-digit text keeps; for example, "%e" of 1.25e-3 becomes 1.250000e-03.
double SixDigits(const char* format, double value)
{
    return StrToDoubleC(FormatC(format, value));
}

// What a load gives back: the file carries neither the front's MUX-only and A-TC fields nor the
// A-TC fields of models other than the VX6208, and keeps doubles to their six-digit text.
MeasSetData AsCarried(MeasSetData d)
{
    // Applies the same format to each double that the file writes in that form: "%f" for
    // temperatures and coefficients, and "%e" for resistances and scaling factors.
    const auto round = [](MeasCondition& c) {
        c.DtT1 = SixDigits("%f", c.DtT1);
        c.DtR1 = SixDigits("%e", c.DtR1);
        c.DtK = SixDigits("%f", c.DtK);
        c.TcT0 = SixDigits("%f", c.TcT0);
        c.ScalingA = SixDigits("%e", c.ScalingA);
        c.ScalingB = SixDigits("%e", c.ScalingB);
        c.AtcT0 = SixDigits("%f", c.AtcT0);
        c.AtcT1 = SixDigits("%f", c.AtcT1);
        c.AtcR1 = SixDigits("%e", c.AtcR1);
        c.AtcK = SixDigits("%f", c.AtcK);
    };
    // A load gives the front no A-TC values, CompRefCh1 0 and PassCondition 2, whatever was saved.
    ResetAtc(d.Front.Cond);
    d.Front.Cond.CompRefCh1 = 0;
    d.Front.Cond.PassCondition = 2;
    round(d.Front.Cond);
    for (const int32_t method : { 0, 1 }) {
        for (MeasCondition& c : d.Channels(method)) {
            // Only VX6208 files carry channel A-TC, so for other models the channel A-TC fields
            // come back as defaults.
            if (d.ModelCode != kModelVx6208)
                ResetAtc(c);
            round(c);
        }
    }
    return d;
}

} // namespace

TEST(SettingsRoundTrip, SaveThenLoadReproducesEveryCarriedFieldForEveryModel)
{
    // Each model gets a fresh folder and fresh managers, so nothing left by one model can satisfy
    // the checks of the next.
    for (const int32_t model : ModelCodes()) {
        CSettingsFolder folder;
        CRecordingPrompt prompt;
        CFileManager saver(prompt);
        saver.Data = Varied(model);
        // Validating first means a failure here points at Varied rather than at the save and load
        // code.
        ASSERT_TRUE(ValidateMeasSetData(saver.Data)) << model;
        ASSERT_TRUE(saver.Save(folder / "set.vxf")) << model;
        CFileManager loader(prompt);
        ASSERT_TRUE(loader.Load(folder / "set.vxf", model)) << model;
        // The saver and the loader share one prompt, so any text recorded by either one fails the
        // test.
        EXPECT_TRUE(prompt.Texts.empty()) << model;

        // The expected value is derived from the data as it was saved and passed through
        // AsCarried.
        const MeasSetData expected = AsCarried(saver.Data);
        const MeasSetData& got = loader.Data;
        // Comparing the front and each table entry separately names the part that differs; the
        // final whole comparison also covers the MUX globals.
        EXPECT_TRUE(got.Front == expected.Front) << model;
        for (size_t i = 0; i < kMuxChannels; ++i) {
            EXPECT_TRUE(got.Pins4Wire[i] == expected.Pins4Wire[i]) << model << " 4-wire pin " << i;
            EXPECT_TRUE(got.Pins2Wire[i] == expected.Pins2Wire[i]) << model << " 2-wire pin " << i;
            EXPECT_TRUE(got.Channels4Wire[i] == expected.Channels4Wire[i]) << model << " 4-wire channel " << i;
            EXPECT_TRUE(got.Channels2Wire[i] == expected.Channels2Wire[i]) << model << " 2-wire channel " << i;
        }
        EXPECT_TRUE(got == expected) << model; // the MUX globals as well
    }
}

TEST(SettingsRoundTrip, FieldsTheFileDoesNotCarryReturnToTheirDefaults)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager saver(prompt);
    // Model code 8 serves as the example of a normal model here.
    InitMeasSetData(saver.Data, 8);
    saver.Data.ModelCode = 8;
    saver.Data.Front.Cond.ZeroAdjValue[10] = 77; // beyond the ten ranges of a normal model
    // The carried low-power arrays hold four entries (VaryCondition fills j < 4), so entries 4 and
    // 5 lie outside what the file keeps.
    saver.Data.Front.Cond.LpZeroAdjValue[5] = 66;
    saver.Data.Channels4Wire[3].LpZeroAdjOn[4] = 1;
    saver.Data.Front.Cond.AtcRange = 3;
    saver.Data.Front.Cond.PassCondition = 4;
    saver.Data.Channels2Wire[0].AtcOn = 1; // A-TC travels only in VX6208 files
    ASSERT_TRUE(saver.Save(folder / "d.vxf"));
    CFileManager loader(prompt);
    ASSERT_TRUE(loader.Load(folder / "d.vxf", 8));
    // The expected set is built independently with InitMeasSetData, so the test does not rely on
    // the saver's own copy of the defaults.
    MeasSetData expected;
    InitMeasSetData(expected, 8);
    expected.ModelCode = 8;
    EXPECT_TRUE(loader.Data == expected);

    // A file with only a MODEL line is the complete default set of that model.
    ASSERT_TRUE(loader.Load(folder.Write("m.vxf", "MODEL,8\r\n"), 8));
    EXPECT_TRUE(loader.Data == expected);
}
