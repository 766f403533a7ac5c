/*
 * Moves the front-panel measurement settings in Front.Cond and Front between MeasSetData and the
 * instrument, with one command class per group: averaging, delay, temperature correction, delta-T,
 * scaling, zero adjustment, comparator, beeper and BIN. Each SendSetting writes its group's lines
 * in a fixed order and stops at the first failed send. Each ReadSetting asks for the same items,
 * range-checks the integer ones and stores them; fields already stored stay stored when a later
 * query in the same group fails. Comparator and BIN values travel as decimal ohms or percentages
 * and are held as integer steps scaled by kNano or kMilli.
 */
#include "commands/front_value_commands.h"

#include <cstring>
#include <limits>

#include "base/numeric_locale.h"
#include "commands/quoted_text.h"
#include "commands/vocabulary.h"
#include "settings/model_info.h"

namespace {

constexpr const char* kAverageState = ":CALCulate:AVERage:STATe";
constexpr const char* kAverageCount = ":CALCulate:AVERage:COUNt";
constexpr const char* kDelayAuto = ":TRIGger:DELay:AUTO";
constexpr const char* kDelay = ":TRIGger:DELay";
constexpr const char* kTcState = ":CALCulate:TCORrect:STATe";
constexpr const char* kTcParameter = ":CALCulate:TCORrect:PARameter";
constexpr const char* kDeltaTState = ":CALCulate:TCONversion:DELTa:STATe";
constexpr const char* kDeltaTParameter = ":CALCulate:TCONversion:DELTa:PARameter";
constexpr const char* kScalingState = ":CALCulate:SCALing:STATe";
constexpr const char* kScalingA = ":CALCulate:SCALing:PARameterA";
constexpr const char* kScalingB = ":CALCulate:SCALing:PARameterB";
constexpr const char* kScalingUnit = ":CALCulate:SCALing:UNIT";
constexpr const char* kAdjustSet = ":ADJust:SET";
constexpr const char* kAdjustGet = ":ADJust:GET";
constexpr const char* kLimitState = ":CALCulate:LIMit:STATe";
constexpr const char* kLimitMode = ":CALCulate:LIMit:MODE";
constexpr const char* kLimitReference = ":CALCulate:LIMit:REFerence";
constexpr const char* kLimitPercent = ":CALCulate:LIMit:PERCent";
constexpr const char* kLimitUpper = ":CALCulate:LIMit:UPPer";
constexpr const char* kLimitLower = ":CALCulate:LIMit:LOWer";
constexpr const char* kBeeper = ":CALCulate:LIMit:BEEPer";
constexpr const char* kBinState = ":CALCulate:BIN:STATe";
constexpr const char* kBinEnable = ":CALCulate:BIN:ENABle";
constexpr const char* kBinMode = ":CALCulate:BIN:MODE";
constexpr const char* kBinReference = ":CALCulate:BIN:REFerence";
constexpr const char* kBinPercent = ":CALCulate:BIN:PERCent";
constexpr const char* kBinUpper = ":CALCulate:BIN:UPPer";
constexpr const char* kBinLower = ":CALCulate:BIN:LOWer";

// E.g. a stored upper value of 1500000000 is 1.5 ohms on the wire.
constexpr double kNano = 1e9; // comparator values are held in units of 1e-9
constexpr double kMilli = 1000.0; // REF% percentages in thousandths, delays in ms
// Zero-adjust range count used whenever the low-power switch is on, whatever the model.
constexpr int kFrontLowPowerRanges = 4;
constexpr size_t kUnitBufferBytes = 8; // the user unit travels as 8-bit text of at most 7 bytes

// The comparator and BIN mode word: the reference word when reference is true, otherwise the
// absolute word.
const char* ModeText(bool reference)
{
    return VocabularyText(reference ? Vocab::kReference : Vocab::kAbsolute);
}

// The comparator's (and a BIN entry's) upper value or reference, and lower value or percentage,
// as sent: ohms, or the percentage.
double UpperForWire(int64_t upper)
{
    return static_cast<double>(upper) / kNano;
}
// In reference mode the lower value is a percentage in thousandths; e.g. 2500 is sent as 2.5.
// Otherwise it is ohms in 1e-9 steps.
double LowerForWire(int64_t lower, bool reference)
{
    return static_cast<double>(lower) / (reference ? kMilli : kNano);
}
// Type limits widened to int64_t, so the bounded reads can pass them directly.
template <typename T> constexpr int64_t kLowest = std::numeric_limits<T>::min();
template <typename T> constexpr int64_t kHighest = std::numeric_limits<T>::max();

} // namespace

bool CCommunicateAverage::SendSetting()
{
    const MeasCondition& cond = m_settings->Front.Cond;
    return SendSwitch(kAverageState, cond.AvgOn) && SendLine(FormatC("%s %d", kAverageCount, cond.AvgCount));
}

bool CCommunicateAverage::ReadSetting()
{
    MeasCondition& cond = m_settings->Front.Cond;
    int64_t count = 0;
    // AvgOn is stored as soon as the switch is read; the count must lie between 0 and the int32_t
    // maximum and is stored only then.
    if (!ReadSwitch(kAverageState, cond.AvgOn) || !QueryBounded(kAverageCount, 0, kHighest<int32_t>, count))
        return false;
    cond.AvgCount = static_cast<int32_t>(count);
    return true;
}

bool CCommunicateDelay::SendSetting()
{
    // The delay is held in ms and sent in seconds; e.g. 250 is sent as 0.250000.
    const MeasCondition& cond = m_settings->Front.Cond;
    // The instrument's switch is the preset delay, so a user delay switches it off.
    return SendLine(FormatC("%s %d", kDelayAuto, cond.DelayOn != 0 ? 0 : 1))
        && SendLine(FormatC("%s %04f", kDelay, cond.DelayTime / kMilli));
}

bool CCommunicateDelay::ReadSetting()
{
    MeasCondition& cond = m_settings->Front.Cond;
    bool presetDelay = false;
    // A reply containing ON means the preset delay is in use, so DelayOn is stored as its inverse.
    if (!m_link.QueryContains(kDelayAuto, presetDelay, "ON", true))
        return false;
    cond.DelayOn = presetDelay ? 0 : 1;
    int64_t ms = 0;
    // The reply in seconds becomes whole ms, rounded; e.g. 0.25 gives 250, and a value outside 0
    // to 32767 fails the read.
    if (!QueryScaled(kDelay, kMilli, 0, kHighest<int16_t>, ms))
        return false;
    cond.DelayTime = static_cast<int16_t>(ms);
    return true;
}

bool CCommunicateTc::SendSetting()
{
    const MeasCondition& cond = m_settings->Front.Cond;
    // E.g. T0 23.0 and alpha 3930 are sent as '23.00,3930'.
    return SendSwitch(kTcState, cond.TcOn) && SendLine(FormatC("%s %.02f,%d", kTcParameter, cond.TcT0, cond.TcAlpha));
}

bool CCommunicateTc::ReadSetting()
{
    MeasCondition& cond = m_settings->Front.Cond;
    std::string reply;
    int64_t alpha = 0;
    // The reply must hold exactly two fields. Only alpha is range-checked; T0 comes from
    // TokenDouble.
    if (!ReadSwitch(kTcState, cond.TcOn) || !Query(kTcParameter, reply) || !SplitReply(reply, 2)
        || !TokenBounded(1, kLowest<int32_t>, kHighest<int32_t>, alpha))
        return false;
    cond.TcT0 = TokenDouble(0);
    cond.TcAlpha = static_cast<int32_t>(alpha);
    return true;
}

bool CCommunicateDeltaT::SendSetting()
{
    const MeasCondition& cond = m_settings->Front.Cond;
    // R1 goes out in exponent form, and T1 and K with two decimals.
    return SendSwitch(kDeltaTState, cond.DeltaTOn)
        && SendLine(FormatC("%s %e,%.02f,%.02f", kDeltaTParameter, cond.DtR1, cond.DtT1, cond.DtK));
}

bool CCommunicateDeltaT::ReadSetting()
{
    MeasCondition& cond = m_settings->Front.Cond;
    std::string reply;
    // The three fields are taken through TokenDouble with no range check.
    if (!ReadSwitch(kDeltaTState, cond.DeltaTOn) || !Query(kDeltaTParameter, reply) || !SplitReply(reply, 3))
        return false;
    cond.DtR1 = TokenDouble(0);
    cond.DtT1 = TokenDouble(1);
    cond.DtK = TokenDouble(2);
    return true;
}

bool CCommunicateScale::SendSetting()
{
    const MeasCondition& cond = m_settings->Front.Cond;
    if (!SendSwitch(kScalingState, cond.ScalingOn) || !SendLine(FormatC("%s %e", kScalingA, cond.ScalingA))
        || !SendLine(FormatC("%s %e", kScalingB, cond.ScalingB)))
        return false;
    // A user unit is copied into a zero-filled 8-byte buffer, so at most 7 bytes of it are quoted
    // and sent.
    if (cond.ScalingUnitKind == ScalingUnit::User) {
        char unit[kUnitBufferBytes] {};
        std::strncpy(unit, cond.ScalingUnitText.c_str(), sizeof unit - 1);
        return SendLine(FormatC("%s %s", kScalingUnit, QuotedText(unit).c_str()));
    }
    if (cond.ScalingUnitKind != ScalingUnit::Ohm && cond.ScalingUnitKind != ScalingUnit::None)
        return false; // no unit word for other kinds
    // The ohm and no-unit words are found by adding the kind's numeric value to Vocab::kUnitOhm,
    // so their vocabulary entries must follow the enum's order.
    return SendChoice(kScalingUnit, Vocab::kUnitOhm + static_cast<int>(cond.ScalingUnitKind));
}

bool CCommunicateScale::ReadSetting()
{
    MeasCondition& cond = m_settings->Front.Cond;
    double a = 0.0;
    double b = 0.0;
    std::string unit;
    if (!ReadSwitch(kScalingState, cond.ScalingOn) || !QueryDouble(kScalingA, a))
        return false;
    // A is stored before B is asked, so a failed later query keeps the values already stored.
    cond.ScalingA = a;
    if (!QueryDouble(kScalingB, b))
        return false;
    cond.ScalingB = b;
    if (!Query(kScalingUnit, unit))
        return false;
    // Any reply that is neither the ohm word nor the off word is taken as user unit text, through
    // UnquotedText.
    if (unit == VocabularyText(Vocab::kUnitOhm)) {
        cond.ScalingUnitKind = ScalingUnit::Ohm;
    } else if (unit == VocabularyText(Vocab::kUnitOff)) {
        cond.ScalingUnitKind = ScalingUnit::None;
    } else {
        cond.ScalingUnitKind = ScalingUnit::User;
        // The record holds three characters; a longer unit from the instrument is cut there.
        cond.ScalingUnitText = UnquotedText(unit).substr(0, kMaxUnitText);
    }
    return true;
}

bool CCommunicate0Adj::SendSetting()
{
    const MeasCondition& cond = m_settings->Front.Cond;
    const bool lowPower = cond.LowPower != 0;
    // Four ranges in low power, otherwise the model's count; each range is sent on its own line
    // with its 0-based index.
    const int ranges = lowPower ? kFrontLowPowerRanges : ZeroAdjustRangeCount(ModelCode());
    for (int i = 0; i < ranges; ++i) {
        const auto index = static_cast<size_t>(i);
        const bool on = (lowPower ? cond.LpZeroAdjOn[index] : cond.ZeroAdjOn[index]) != 0;
        // An off range sends kNoAdjustValue; e.g. range 1 off sends ':ADJust:SET 1,2147483647'.
        const long value = on ? (lowPower ? cond.LpZeroAdjValue[index] : cond.ZeroAdjValue[index]) : kNoAdjustValue;
        if (!SendLine(FormatC("%s %d,%ld", kAdjustSet, i, value)))
            return false;
    }
    return true;
}

bool CCommunicate0Adj::ReadSetting()
{
    MeasCondition& cond = m_settings->Front.Cond;
    const bool lowPower = cond.LowPower != 0;
    const int ranges = lowPower ? kFrontLowPowerRanges : ZeroAdjustRangeCount(ModelCode());
    for (int i = 0; i < ranges; ++i) {
        const auto index = static_cast<size_t>(i);
        std::string reply;
        int64_t value = 0;
        // A missing or garbled answer fails the read: taken as 0 it would overwrite the
        // instrument's adjustment when the record is written back.
        if (!QueryIndexed(kAdjustGet, i, reply) || !ParseInt64C(reply, value)
            || value < kLowest<int32_t> || value > kHighest<int32_t>)
            return false;
        // Any value other than kNoAdjustValue turns the range on; an off range stores 0 as its
        // value.
        const bool on = value != kNoAdjustValue;
        (lowPower ? cond.LpZeroAdjOn[index] : cond.ZeroAdjOn[index]) = on ? 1 : 0;
        (lowPower ? cond.LpZeroAdjValue[index] : cond.ZeroAdjValue[index]) = on ? static_cast<int32_t>(value) : 0;
    }
    return true;
}

bool CCommunicateComparator::SendSetting()
{
    const MeasCondition& cond = m_settings->Front.Cond;
    // Any mode other than Abs counts as reference here.
    const bool reference = cond.CompMode != CompareMode::Abs;
    if (!SendLine(FormatC("%s %d", kLimitState, cond.CompOn != 0 ? 1 : 0))
        || !SendLine(FormatC("%s %s", kLimitMode, ModeText(reference))))
        return false;
    // In reference mode the reference and percentage items are sent, otherwise upper and lower;
    // e.g. an upper value of 1500000000 goes out as 1.500000e+00.
    return SendLine(FormatC("%s %e", reference ? kLimitReference : kLimitUpper, UpperForWire(cond.CompUpper)))
        && SendLine(FormatC("%s %e", reference ? kLimitPercent : kLimitLower, LowerForWire(cond.CompLower, reference)));
}

bool CCommunicateComparator::ReadSetting()
{
    MeasCondition& cond = m_settings->Front.Cond;
    int mode = 0;
    // ReadChoice gives 0 for the absolute word and 1 for the word after it, and that offset is
    // cast directly to CompareMode.
    if (!ReadSwitch(kLimitState, cond.CompOn) || !ReadChoice(kLimitMode, Vocab::kAbsolute, 2, mode))
        return false;
    cond.CompMode = static_cast<CompareMode>(mode);
    const bool reference = mode != 0;
    int64_t upper = 0;
    int64_t lower = 0;
    if (!QueryScaled(reference ? kLimitReference : kLimitUpper, kNano, kLowest<int64_t>, kHighest<int64_t>, upper)
        || !QueryScaled(reference ? kLimitPercent : kLimitLower, reference ? kMilli : kNano, kLowest<int64_t>,
            kHighest<int64_t>, lower))
        return false;
    // Both values are stored only after both queries succeeded; by then CompOn and CompMode are
    // already stored.
    cond.CompUpper = upper;
    cond.CompLower = lower;
    return true;
}

bool CCommunicateBeepHiInLo::SendSetting()
{
    for (int i = 0; i < Vocab::kBeepEventCount; ++i) {
        const BeepSetting& beep = m_settings->Front.Beep[static_cast<size_t>(i)];
        // One line per beep event: its vocabulary word, then tone and count.
        if (!SendLine(FormatC("%s %s,%d,%d", kBeeper, VocabularyText(Vocab::kBeepEvent + i),
                static_cast<int>(beep.Tone), beep.Count)))
            return false;
    }
    return true;
}

bool CCommunicateBeepHiInLo::ReadSetting()
{
    for (int i = 0; i < Vocab::kBeepEventCount; ++i) {
        std::string reply;
        int64_t tone = 0;
        int64_t count = 0;
        // Each reply must hold three fields. The first is not checked; tone and count come from
        // the second and third.
        if (!QueryWithText(kBeeper, VocabularyText(Vocab::kBeepEvent + i), reply) || !SplitReply(reply, 3)
            || !TokenBounded(1, kLowest<int32_t>, kHighest<int32_t>, tone)
            || !TokenBounded(2, kLowest<int32_t>, kHighest<int32_t>, count))
            return false;
        BeepSetting& beep = m_settings->Front.Beep[static_cast<size_t>(i)];
        beep.Tone = static_cast<BeepTone>(tone);
        beep.Count = static_cast<int32_t>(count);
    }
    return true;
}

bool CCommunicateBin::SendSetting()
{
    const FrontSetData& front = m_settings->Front;
    int32_t mask = 0;
    // Bit i of the enable mask is entry i's On switch.
    for (int i = 0; i < kBinBits; ++i)
        mask |= front.BinBit[static_cast<size_t>(i)].On != 0 ? (1 << i) : 0;
    if (!SendLine(FormatC("%s %d", kBinState, front.BinOn != 0 ? 1 : 0))
        || !SendLine(FormatC("%s %d", kBinEnable, mask)))
        return false;
    for (int i = 0; i < kBinBits; ++i) {
        const BinBitSet& entry = front.BinBit[static_cast<size_t>(i)];
        // For a BIN entry only RefPercent counts as reference, and each item line carries the
        // entry's index.
        const bool reference = entry.Mode == CompareMode::RefPercent;
        if (!SendLine(FormatC("%s %d,%s", kBinMode, i, ModeText(reference)))
            || !SendLine(FormatC("%s %d,%e", reference ? kBinReference : kBinUpper, i, UpperForWire(entry.Upper)))
            || !SendLine(
                FormatC("%s %d,%e", reference ? kBinPercent : kBinLower, i, LowerForWire(entry.Lower, reference))))
            return false;
    }
    return true;
}

bool CCommunicateBin::ReadSetting()
{
    FrontSetData& front = m_settings->Front;
    int64_t mask = 0;
    // The mask may use only kBinBits bits, and its bits are stored into every entry before any
    // entry is read.
    if (!ReadSwitch(kBinState, front.BinOn) || !QueryBounded(kBinEnable, 0, (int64_t { 1 } << kBinBits) - 1, mask))
        return false;
    for (int i = 0; i < kBinBits; ++i)
        front.BinBit[static_cast<size_t>(i)].On = ((mask >> i) & 1) != 0 ? 1 : 0;
    for (int i = 0; i < kBinBits; ++i) {
        BinBitSet& entry = front.BinBit[static_cast<size_t>(i)];
        std::string reply;
        // A mode reply containing a comma splits into more than one field and fails here.
        if (!QueryIndexed(kBinMode, i, reply) || !SplitReply(reply, 1))
            return false;
        // A reply that is neither mode word fails the read. Otherwise the entry's Mode is stored
        // before its values are asked.
        if (reply != ModeText(false) && reply != ModeText(true))
            return false;
        const bool reference = reply == ModeText(true);
        entry.Mode = reference ? CompareMode::RefPercent : CompareMode::Abs;
        double value = 0.0;
        int64_t upper = 0;
        if (!QueryIndexed(reference ? kBinReference : kBinUpper, i, reply) || !ParseDoubleC(reply, value)
            || !ScaledStep(value, kNano, kLowest<int64_t>, kHighest<int64_t>, upper))
            return false;
        int64_t lower = 0;
        if (!QueryIndexed(reference ? kBinPercent : kBinLower, i, reply) || !ParseDoubleC(reply, value)
            || !ScaledStep(value, reference ? kMilli : kNano, kLowest<int64_t>, kHighest<int64_t>, lower))
            return false;
        // An entry's values are stored only when both of its queries parse and scale, so a failure
        // leaves the entry with its newly read mode but its old values.
        entry.Upper = upper;
        entry.Lower = lower;
    }
    return true;
}
