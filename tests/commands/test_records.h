/*
 * Builds MeasSetData records for the command tests. DefaultRecord starts every record from the
 * model's initialised defaults. MakeFrontRecord and MakeMuxRecord then overwrite front or MUX
 * items with fixed values or with values derived from a channel number. FillMuxCondition and
 * FillMuxAtc fill one channel's MeasCondition from its number k, so neighbouring channels differ
 * and a transfer that mixes channels up shows it. Low-power, A-TC and extended-range items are set
 * only where HasLowPower, HasAtc or ExtendedRangeModel report the model has them.
 */
#pragma once

// Records that differ from the defaults in every field the transfer carries for a model, and
// stay valid so that WriteAll accepts them.

#include "commands/mux_commands.h"
#include "settings/meas_set_data.h"
#include "settings/model_info.h"

inline MeasSetData DefaultRecord(int32_t model)
{
    MeasSetData data;
    InitMeasSetData(data, model);
    // ModelCode is assigned after InitMeasSetData, so the returned record carries the requested
    // code whatever the initialiser left there.
    data.ModelCode = model;
    return data;
}

inline MeasSetData MakeFrontRecord(int32_t model, bool lowPower = false)
{
    // extended decides PureResistance here and OverRangeError further down; both stay 0 on other
    // models.
    const bool extended = ExtendedRangeModel(model);
    MeasSetData data = DefaultRecord(model);
    MeasCondition& c = data.Front.Cond;
    c.AutoRange = 0;
    c.Range = 5;
    c.Speed = MeasSpeed::Medium;
    c.MeasCurrLow = 1;
    c.Ovc = 1;
    c.HighAccuracy100M = 1;
    c.ContactCheck = 0;
    c.ContactImprove = 1;
    // Low-power items are set only on models with low power; on the rest they keep their defaults.
    if (HasLowPower(model)) {
        c.LowPower = lowPower ? 1 : 0;
        c.LoPowerRange = 1;
        c.LpContactCheck = 1;
    }
    c.PureResistance = extended ? 1 : 0;
    for (size_t i = 0; i < 11; ++i) {
        // Ranges with i % 3 == 1 stay off, as do ranges at or past the model's count. For example,
        // i = 0 gives -2345 and i = 3 gives 1000 * 3 - 2345 = 655. With lowPower the low-power
        // arrays are filled and the normal arrays keep their defaults.
        const bool on = i % 3 != 1 && static_cast<int>(i) < ZeroAdjustRangeCount(model);
        (lowPower ? c.LpZeroAdjOn : c.ZeroAdjOn)[i] = on ? 1 : 0;
        (lowPower ? c.LpZeroAdjValue : c.ZeroAdjValue)[i] = on ? static_cast<int32_t>(1000 * i) - 2345 : 0;
    }
    if (lowPower) { // the front has four low-power ranges
        for (size_t i = 4; i < 11; ++i) {
            c.LpZeroAdjOn[i] = 0;
            c.LpZeroAdjValue[i] = 0;
        }
    }
    c.AvgOn = 1;
    c.AvgCount = 37;
    c.DelayOn = 1;
    c.DelayTime = 15;
    c.CompOn = 1;
    c.CompMode = CompareMode::RefPercent;
    // 2,500,000,000 is above the largest int32_t, so this limit only reads back whole if the
    // transfer keeps all 64 bits.
    c.CompUpper = 2'500'000'000;
    c.CompLower = 5'000;
    c.DtT1 = 30.5;
    c.DtR1 = 0.5;
    c.DtK = 234.5;
    c.TcOn = 1;
    c.TcT0 = 25.5;
    c.TcAlpha = 4000;
    c.ScalingOn = 1;
    c.ScalingA = 2.5;
    c.ScalingB = -0.25;
    c.ScalingUnitKind = ScalingUnit::User;
    c.ScalingUnitText = "mV";
    FrontSetData& f = data.Front;
    // Across the five events Tone runs 1, 2, 3, 0, 1 and Count runs 0, 1, 2, 3, 4.
    for (size_t i = 0; i < 5; ++i) {
        f.Beep[i].Tone = static_cast<BeepTone>((i + 1) % 4);
        f.Beep[i].Count = static_cast<int32_t>(i % 6);
    }
    f.AutoHold = 1;
    f.SelfCalb = 0;
    f.Statistics = 1;
    f.OverRangeError = extended ? 1 : 0;
    f.CurrentErrorMode = 1;
    f.BinOn = 0; // excluded with the comparator
    // Even bins are on. Bins 0, 3, 6 and 9 are REF% with fixed limits. The rest are absolute with
    // upper 1,500,000,000 + i * 250,000,000, so bin 1 gets 1,750,000,000 and bin 8 gets
    // 3,500,000,000.
    for (size_t i = 0; i < 10; ++i) {
        BinBitSet& bin = f.BinBit[i];
        bin.On = i % 2 == 0 ? 1 : 0;
        bin.Mode = i % 3 == 0 ? CompareMode::RefPercent : CompareMode::Abs;
        bin.Upper = bin.Mode == CompareMode::RefPercent ? 3'000'000'000
                                                        : 1'500'000'000 + static_cast<int64_t>(i) * 250'000'000;
        bin.Lower = bin.Mode == CompareMode::RefPercent ? 12'500 : 250'000'000;
    }
    return data;
}

// Channel k's A-TC conditions in a MUX record.
inline void FillMuxAtc(MeasCondition& c, int k)
{
    // Every item is a constant or a function of k. TermA stays in 1..10, TermB in 2..10, AtcRange
    // in 0..12, and AtcR1 grows by 0.02 per channel.
    c.AtcOn = k % 2;
    c.AtcAutoRange = 0;
    c.AtcMeasCurrLow = 1;
    c.AtcAvgOn = 0;
    c.AtcOvc = 0;
    c.AtcHighAccuracy100M = 1;
    c.AtcContactCheck = 0;
    c.AtcContactImprove = 1;
    c.AtcPureResistance = 0;
    c.AtcDelayOn = 1;
    c.AtcUnit = 1;
    c.AtcTermA = 1 + k % 10;
    c.AtcTermB = 2 + k % 9;
    c.AtcRange = k % 13;
    c.AtcSpeed = MeasSpeed::Fast;
    c.AtcAvgCount = 50;
    c.AtcDelayTime = 123;
    c.AtcT0 = 21.5;
    c.AtcAlpha = 3000 + k;
    c.AtcK = 230.5;
    c.AtcTcr = 4000 - k;
    c.AtcT1 = 24.5;
    c.AtcR1 = 0.02 * k;
}

// Channel k's conditions in a MUX record: every item a function of k, the ranges from `lowestRange`.
inline void FillMuxCondition(MeasCondition& c, int32_t model, int k, int lowestRange)
{
    const bool extended = ExtendedRangeModel(model);
    c.AutoRange = k % 2;
    // Range runs from lowestRange to lowestRange + 4 as k cycles through k % 5.
    c.Range = lowestRange + k % 5;
    c.Speed = static_cast<MeasSpeed>(k % 4);
    c.MeasCurrLow = k % 3 == 0 ? 1 : 0;
    c.Ovc = 1;
    c.HighAccuracy100M = k % 7 == 0 ? 1 : 0;
    c.ContactCheck = k % 2;
    c.ContactImprove = 1;
    if (HasLowPower(model)) {
        c.LowPower = k % 6 == 0 ? 1 : 0;
        c.LoPowerRange = 1 + k % 3;
        c.LpContactCheck = 1;
    }
    c.PureResistance = extended && c.LowPower == 0 && k % 4 == 1 ? 1 : 0;
    for (size_t j = 0; j < 11; ++j) {
        // A range is on when (j + k) % 3 == 0 and it lies within the model's count; k = 2 turns on
        // j = 1, 4, 7 and 10 with values 199, 196, 193 and 190. Which arrays are written follows
        // c.LowPower, which on models without low power keeps its default.
        const bool on = (j + static_cast<size_t>(k)) % 3 == 0 && static_cast<int>(j) < ZeroAdjustRangeCount(model);
        (c.LowPower != 0 ? c.LpZeroAdjOn : c.ZeroAdjOn)[j] = on ? 1 : 0;
        (c.LowPower != 0 ? c.LpZeroAdjValue : c.ZeroAdjValue)[j] = on ? k * 100 - static_cast<int32_t>(j) : 0;
    }
    c.AvgOn = 1;
    c.AvgCount = 2 + k;
    c.DelayOn = 1;
    c.DelayTime = static_cast<int16_t>(k * 11);
    // The flags depend on one another. CompOn needs AutoRange off, DeltaTOn needs the comparator
    // off and k % 3 == 1, and TcOn needs DeltaTOn off. With k = 1 that gives AutoRange 1, CompOn
    // 0, DeltaTOn 1 and TcOn 0; with k = 4 it gives AutoRange 0, CompOn 1, DeltaTOn 0 and TcOn 1.
    c.CompOn = c.AutoRange == 0 ? 1 : 0;
    c.CompMode = k % 3 == 0 ? CompareMode::RefPercent : CompareMode::Abs;
    c.CompRefCh1 = k % 5 == 0 ? 1 : 0;
    // In REF% the upper limit is 7,000,000,000,000 + k. In absolute mode both limits scale with k,
    // so k = 2 gives 10,000,000,000 and 2,000,000,000.
    c.CompUpper = c.CompMode != CompareMode::Abs ? 7'000'000'000'000LL + k : 5'000'000'000LL * k;
    c.CompLower = c.CompMode != CompareMode::Abs ? 99'000 : 1'000'000'000LL * k;
    c.PassCondition = k % 6;
    c.DeltaTOn = c.CompOn == 0 && k % 3 == 1 ? 1 : 0;
    c.DtT1 = -5.5 + k;
    c.DtR1 = 1.25e-3 * k;
    c.DtK = -120.5 + k;
    c.TcOn = c.DeltaTOn == 0 ? 1 : 0;
    c.TcT0 = 10.5 + k;
    c.TcAlpha = -5000 + k;
    c.ScalingOn = 1;
    // k = 1 gives 0.0005 and k = 42 gives 0.882.
    c.ScalingA = 0.0005 * k * k; // covers several decades
    c.ScalingB = -1.5 * k;
    c.ScalingUnitKind = static_cast<ScalingUnit>(k % 3);
    // The unit kind cycles 0, 1, 2, and the text is "kV" only when k % 3 == 2, empty otherwise.
    c.ScalingUnitText = k % 3 == 2 ? "kV" : "";
    if (HasAtc(model))
        FillMuxAtc(c, k);
}

// A MUX record in the given method; only the tables of that method differ from the defaults.
inline MeasSetData MakeMuxRecord(int32_t model, int32_t method)
{
    const bool extended = ExtendedRangeModel(model);
    MeasSetData data = DefaultRecord(model);
    data.MuxOn = 1;
    data.MuxScan = 0;
    data.MuxMeasMethod = method;
    data.MuxScanMethod = 0;
    data.MuxSelfCalb = 0;
    data.MuxOverRangeError = extended ? 1 : 0;
    data.MuxCurrentErrorMode = 1;
    data.MuxFailStop = 1;
    data.MuxAutoHold = 1;
    for (size_t i = 0; i < 5; ++i) {
        data.MuxBeep[i].Tone = static_cast<BeepTone>(3 - i % 4);
        data.MuxBeep[i].Count = static_cast<int32_t>((i + 2) % 6);
    }
    // Method 0 uses 10 terminals with ranges starting at 0. Other methods use 21 terminals and
    // start at range 5 on extended models, 4 otherwise.
    const int terminals = method == 0 ? 10 : 21;
    const int lowestRange = method == 0 ? 0 : (extended ? 5 : 4);
    // The tables are fetched after MuxMeasMethod is set, and 42 entries of each are filled at
    // index k - 1.
    auto& pins = ActivePins(data);
    auto& channels = ActiveChannels(data);
    for (int k = 1; k <= 42; ++k) {
        MuxPinSet& pin = pins[static_cast<size_t>(k - 1)];
        // Only channels 3, 17 and 42 are enabled. With 10 terminals, k = 3 gives TermA 1 + 3 = 4
        // and TermB 1 + 21 % 10 = 2.
        pin.Enable = k == 3 || k == 17 || k == 42 ? 1 : 0;
        pin.ZeroAll = k % 4 == 0 ? 0 : 1;
        pin.Unit = k % 2;
        pin.TermA = 1 + k % terminals;
        pin.TermB = 1 + (k * 7) % terminals;
        pin.Inst = k % 5 == 0 ? 1 : 0;
        FillMuxCondition(channels[static_cast<size_t>(k - 1)], model, k, lowestRange);
    }
    return data;
}
