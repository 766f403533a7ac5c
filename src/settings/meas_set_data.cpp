/*
 * Gives the defaults and the validation of MeasSetData. The Init functions reset each part to its
 * member defaults, then set the model's default range and the MUX pin layout. The validators check
 * the front conditions, then the MUX globals, then each channel of the 4-wire table and then of
 * the 2-wire table. Each stops at the first failure and returns the operator's words for it; the
 * Validate functions reduce that to a bool. The single-value checks are shared with the settings
 * pages and reused inside these checks.
 */
#include "settings/meas_set_data.h"

#include "base/numeric_locale.h"
#include "settings/model_info.h"

namespace {

// Both bounds are inclusive. For a double, NaN fails both comparisons and so never passes.
template <typename T> bool Within(T value, T low, T high)
{
    return value >= low && value <= high;
}

// Channel k (counting from 1) gets terminal k on unit 0 while k is at most terminals, then
// terminal k minus terminals on unit 1, then terminal 1 on unit 0. With the 10 4-wire terminals,
// CH11 goes to unit 1, terminal 1, and CH21 to CH42 go to unit 0, terminal 1. With 21 2-wire
// terminals, the 42 channels fill both units exactly.
void InitPins(std::array<MuxPinSet, kMuxChannels>& pins, int terminals)
{
    for (int k = 1; k <= kMuxChannels; ++k) {
        MuxPinSet& pin = pins[static_cast<size_t>(k - 1)];
        // Reset first, so the fields not set below (Inst, ZeroAll) take their defaults. Only CH1
        // is enabled.
        pin = MuxPinSet {};
        pin.Enable = k == 1 ? 1 : 0;
        pin.Name = FormatC("CH%d", k);
        int terminal = 1;
        if (k <= terminals) {
            terminal = k;
        } else if (k <= 2 * terminals) {
            pin.Unit = 1;
            terminal = k - terminals;
        }
        pin.TermA = terminal;
        pin.TermB = terminal;
    }
}

// Each check gives why a value fails, as words for the operator, or nullptr when it passes.
using Problem = const char*;

Problem BeepProblem(const std::array<BeepSetting, kBeepEvents>& beeps)
{
    for (const BeepSetting& beep : beeps) {
        // A count of 0 means continuous, so the allowed counts are 0 to 5.
        if (!Within(beep.Tone, BeepTone::Off, BeepTone::Type3) || !Within(beep.Count, 0, 5))
            return "a beeper setting is out of range";
    }
    return nullptr;
}

bool ValidComparator(CompareMode mode, int64_t upper, int64_t lower)
{
    // Any mode but Abs uses the REF% bounds: a reference of at least 100 and a percentage of at
    // most 99999. Only Abs also needs upper >= lower; for example, upper 5 and lower 7 fail.
    if (!CheckCompUpper(mode, upper) || !CheckCompLower(mode, lower))
        return false;
    return mode != CompareMode::Abs || upper >= lower;
}

// The checks a front condition and a channel condition share: zero adjust, speed, averaging,
// delay and comparator.
Problem ConditionValuesProblem(int32_t modelCode, const MeasCondition& c)
{
    // Only the model's own zero-adjust slots are checked; the rest of the 11 are ignored.
    // Low-power values have a tenfold narrower bound and are checked only on models with low
    // power.
    const int slots = ZeroAdjustRangeCount(modelCode);
    for (int i = 0; i < slots; ++i) {
        const auto index = static_cast<size_t>(i);
        if (!Within(c.ZeroAdjValue[index], -50000000, 50000000))
            return "a zero-adjust value is out of range";
        if (HasLowPower(modelCode) && !Within(c.LpZeroAdjValue[index], -5000000, 5000000))
            return "a low-power zero-adjust value is out of range";
    }
    if (!Within(c.Speed, MeasSpeed::Slow2, MeasSpeed::Fast))
        return "the speed is out of range";
    if (!Within(c.AvgCount, 2, 100))
        return "the averaging count is out of range";
    // DelayTime is int16_t; the explicit int32_t makes Within's three arguments one type.
    if (!Within<int32_t>(c.DelayTime, 0, 9999))
        return "the delay is out of range";
    if (!ValidComparator(c.CompMode, c.CompUpper, c.CompLower))
        return "the comparator limits are out of range";
    return nullptr;
}

Problem NumbersProblem(const MeasCondition& c)
{
    // These values are checked whether or not ΔT, temperature correction or scaling is switched
    // on, so a switched-off function still needs in-range values.
    if (!CheckTemperature(c.DtT1) || !CheckR1(c.DtR1) || !CheckK(c.DtK))
        return "a Delta T value is out of range";
    if (!CheckTemperature(c.TcT0) || !Within(c.TcAlpha, -99999, 99999))
        return "a temperature correction value is out of range";
    if (!CheckScalingA(c.ScalingA) || !CheckScalingB(c.ScalingB)
        || !Within(c.ScalingUnitKind, ScalingUnit::Ohm, ScalingUnit::User))
        return "a scaling value is out of range";
    return nullptr;
}

bool ValidBinBit(const BinBitSet& bit)
{
    // A BIN bit's mode must be exactly Abs or RefPercent. Each of the ten bits is checked whether
    // or not it is on.
    if (!Within(bit.Mode, CompareMode::Abs, CompareMode::RefPercent))
        return false;
    if (bit.Mode == CompareMode::RefPercent)
        return Within<int64_t>(bit.Upper, 100, kCompLimit) && Within<int64_t>(bit.Lower, 0, 99999);
    return Within<int64_t>(bit.Upper, 0, kCompLimit) && Within<int64_t>(bit.Lower, 0, kCompLimit)
        && bit.Upper >= bit.Lower;
}

// The switches that exclude each other: the comparator judges against a fixed range, and ΔT
// replaces the reading that the comparator, BIN, the statistics and the temperature correction use.
Problem ExclusionProblem(const MeasCondition& c, bool binOn, bool statistics)
{
    // The order of the checks picks the message when several pairs clash. Auto-Range, Comparator
    // and ΔT all on reports "Auto-Range and Comparator".
    if (c.AutoRange && c.CompOn)
        return "Auto-Range and Comparator are both on";
    if (c.AutoRange && binOn)
        return "Auto-Range and BIN are both on";
    if (c.CompOn && c.DeltaTOn)
        return "Comparator and Delta T are both on";
    if (c.CompOn && binOn)
        return "Comparator and BIN are both on";
    if (c.DeltaTOn && c.TcOn)
        return "Delta T and temperature correction are both on";
    if (c.DeltaTOn && binOn)
        return "Delta T and BIN are both on";
    if (c.DeltaTOn && statistics)
        return "Delta T and Statistics are both on";
    return nullptr;
}

Problem ChannelProblem(int32_t modelCode, const MuxPinSet& pin, const MeasCondition& c, bool twoWire)
{
    // BIN and statistics exist only on the front, so a channel passes them as off.
    if (const Problem problem = ExclusionProblem(c, false, false))
        return problem;
    const int terminals = twoWire ? kTerminals2Wire : kTerminals4Wire;
    if (!Within(pin.Unit, 0, 1) || !Within(pin.TermA, 1, terminals) || !Within(pin.TermB, 1, terminals)
        || !Within(pin.Inst, 0, 1))
        return "the pin assignment is out of range";
    // A 2-wire channel's range starts at the model's lowest 2-wire range, while 4-wire starts at
    // 0. The top range depends on HighAccuracy100M.
    const int lowest = twoWire ? LowestTwoWireRange(modelCode) : 0;
    if (!Within(c.Range, lowest, HighestRangeIndex(modelCode, c.HighAccuracy100M != 0)))
        return "the range is not one of the model's ranges";
    // The lowest low-power range allowed is 1 for 2-wire but -1 for 4-wire and the front.
    if (HasLowPower(modelCode) && !Within(c.LoPowerRange, twoWire ? 1 : -1, 3))
        return "the low-power range is out of range";
    if (const Problem problem = ConditionValuesProblem(modelCode, c))
        return problem;
    // The pass condition is checked only for channels; the front's is not.
    if (!Within(c.PassCondition, 0, 5))
        return "the pass condition is out of range";
    return NumbersProblem(c);
}

Problem FrontProblem(int32_t modelCode, const FrontSetData& front)
{
    const MeasCondition& c = front.Cond;
    if (const Problem problem = ExclusionProblem(c, front.BinOn != 0, front.Statistics != 0))
        return problem;
    if (!Within(c.Range, 0, HighestRangeIndex(modelCode, c.HighAccuracy100M != 0)))
        return "the range is not one of the model's ranges";
    if (HasLowPower(modelCode) && !Within(c.LoPowerRange, -1, 3))
        return "the low-power range is out of range";
    if (const Problem problem = ConditionValuesProblem(modelCode, c))
        return problem;
    if (const Problem problem = NumbersProblem(c))
        return problem;
    if (const Problem problem = BeepProblem(front.Beep))
        return problem;
    for (const BinBitSet& bit : front.BinBit) {
        if (!ValidBinBit(bit))
            return "a BIN setting is out of range";
    }
    return nullptr;
}

// The first failing item of the MUX part, named by its place ("CH5 (4-wire)") and its reason.
std::string MuxProblem(int32_t modelCode, const MeasSetData& data)
{
    // The MUX globals and beeps are checked first. Then every channel of both tables is checked,
    // whether or not MuxOn is set and whichever method is selected.
    if (!Within(data.MuxMeasMethod, 0, 1) || !Within(data.MuxScanMethod, 0, 1))
        return "MUX: the measurement or scan method is out of range";
    if (const Problem problem = BeepProblem(data.MuxBeep))
        return std::string("MUX: ") + problem;
    for (const int32_t method : { 0, 1 }) {
        for (size_t i = 0; i < kMuxChannels; ++i) {
            if (const Problem problem
                = ChannelProblem(modelCode, data.Pins(method)[i], data.Channels(method)[i], method == 1))
                return FormatC("CH%d (%s): %s", static_cast<int>(i + 1), method == 1 ? "2-wire" : "4-wire", problem);
        }
    }
    return {};
}

} // namespace

void InitMeasCondition(MeasCondition& condition, int32_t modelCode)
{
    condition = MeasCondition {};
    // Replaces the member default of 10 with the model's own default range.
    condition.Range = DefaultRangeIndex(modelCode);
}

void InitFrontSetData(FrontSetData& front, int32_t modelCode)
{
    front = FrontSetData {};
    InitMeasCondition(front.Cond, modelCode);
}

void InitMuxSetData(MeasSetData& data, int32_t modelCode)
{
    // Every MUX global is assigned here rather than through a fresh MeasSetData, so the front part
    // is left untouched.
    data.MuxScan = 1;
    data.MuxMeasMethod = 0;
    data.MuxScanMethod = 1;
    data.MuxSelfCalb = 1;
    data.MuxOverRangeError = 0;
    data.MuxCurrentErrorMode = 0;
    data.MuxFailStop = 0;
    data.MuxAutoHold = 0;
    data.MuxBeep.fill(BeepSetting {});
    InitPins(data.Pins2Wire, kTerminals2Wire);
    InitPins(data.Pins4Wire, kTerminals4Wire);
    for (MeasCondition& condition : data.Channels2Wire)
        InitMeasCondition(condition, modelCode);
    for (MeasCondition& condition : data.Channels4Wire)
        InitMeasCondition(condition, modelCode);
}

void InitMeasSetData(MeasSetData& data, int32_t modelCode)
{
    data.ModelCode = 0;
    data.MuxOn = 0;
    // The modelCode argument only chooses the default ranges of the channels and the front.
    InitMuxSetData(data, modelCode);
    InitFrontSetData(data.Front, modelCode);
}

bool ValidateFront(int32_t modelCode, const FrontSetData& front)
{
    return FrontProblem(modelCode, front) == nullptr;
}

bool ValidateMux(int32_t modelCode, const MeasSetData& data)
{
    return MuxProblem(modelCode, data).empty();
}

bool ValidateMeasSetData(const MeasSetData& data)
{
    return SetDataProblem(data).empty();
}

std::string SetDataProblem(const MeasSetData& data)
{
    // A front problem is reported alone, with "front terminals: " before it, and hides any MUX
    // problem.
    if (const Problem problem = FrontProblem(data.ModelCode, data.Front))
        return std::string("front terminals: ") + problem;
    return MuxProblem(data.ModelCode, data);
}

bool CheckCompUpper(CompareMode compMode, int64_t value)
{
    // In Abs, the upper limit may be 0 up to kCompLimit. In REF%, the reference must be at least
    // 100.
    return Within<int64_t>(value, compMode != CompareMode::Abs ? 100 : 0, kCompLimit);
}

bool CheckCompLower(CompareMode compMode, int64_t value)
{
    // A REF% percentage is in thousandths, so 99999 is 99.999%.
    return Within<int64_t>(value, 0, compMode != CompareMode::Abs ? 99999 : kCompLimit);
}

bool CheckTemperature(double value)
{
    return Within(value, -10.0, 99.9);
}
bool CheckR1(double value)
{
    return Within(value, 1e-9, 9e9);
}
bool CheckK(double value)
{
    return Within(value, -999.9, 999.9);
}
bool CheckScalingA(double value)
{
    return Within(value, 2e-4, 1999.9);
}
bool CheckScalingB(double value)
{
    return Within(value, -9e9, 9e9);
}

bool LowPowerApplies(const MeasCondition& condition, int32_t modelCode)
{
    return condition.LowPower != 0 && HasLowPower(modelCode);
}

int StoredRange(const MeasCondition& condition, int32_t modelCode)
{
    // Under low power on a model without it, Range is returned, not LoPowerRange.
    return LowPowerApplies(condition, modelCode) ? condition.LoPowerRange : condition.Range;
}
