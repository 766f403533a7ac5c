/*
 * Holds the rules that a condition page applies before it stores the operator's edits. The Turn
 * and Choose functions enforce mutual exclusions on an ExclusionState: they either switch
 * competing features off or refuse the change with a text. The callers apply the state in both
 * cases. The number checks build every test into a list, and RunChecks reports each failure
 * through the NumberFault callback with its control and a range text. ReadConditionTexts reads
 * edit texts into the condition and ShowConditionNumbers writes the condition back as texts. The
 * zero-adjust helpers move flags and values between shown rows and fixed-size arrays indexed by
 * range entry.
 */
#include "uilogic/condition_logic.h"

#include <cmath>
#include <limits>

#include "base/numeric_locale.h"
#include "settings/model_info.h"
#include "uilogic/field_exchange.h"

// Each byte is tested separately, so any byte other than an ASCII letter, digit or underscore
// refuses the text, including every byte of a multi-byte UTF-8 character; an empty text passes.
bool ValidUnitCharacters(const std::string& text)
{
    for (const char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Turning DeltaT on clears the comparator choice and switches off TC, A-TC, statistics and BIN;
// turning it off changes nothing else, and the result is always empty.
std::string TurnDeltaT(ExclusionState& state, bool on)
{
    state.DeltaTOn = on;
    if (on) {
        state.CompChoice = 0;
        state.TcOn = false;
        state.AtcOn = false;
        state.Statistics = false;
        state.BinOn = false;
    }
    return {};
}

// TC and A-TC exclude each other and DeltaT, but only when one of them is turned on.
std::string TurnTc(ExclusionState& state, bool on)
{
    state.TcOn = on;
    if (on) {
        state.DeltaTOn = false;
        state.AtcOn = false;
    }
    return {};
}

std::string TurnAtc(ExclusionState& state, bool on)
{
    state.AtcOn = on;
    if (on) {
        state.DeltaTOn = false;
        state.TcOn = false;
    }
    return {};
}

std::string TurnStatistics(ExclusionState& state, bool on)
{
    state.Statistics = on;
    if (on)
        state.DeltaTOn = false;
    return {};
}

// The only refusal is turning BIN on under Auto-Range, and it forces BinOn false, so a caller
// applying the state shows BIN off next to the refusal text.
std::string TurnBin(ExclusionState& state, bool on)
{
    if (on && state.AutoRange) {
        state.BinOn = false;
        return kBinNeedsFixedRange;
    }
    state.BinOn = on;
    if (on) {
        state.CompChoice = 0;
        state.DeltaTOn = false;
    }
    return {};
}

// Only a nonzero choice can be refused, and a refusal drops the choice to 0 (OFF): for example,
// choice 2 with DeltaT on leaves CompChoice 0 and returns kComparatorRefused.
std::string ChooseComparator(ExclusionState& state, int choice)
{
    if (choice != 0 && (state.AutoRange || state.DeltaTOn || state.BinOn)) {
        state.CompChoice = 0;
        return kComparatorRefused;
    }
    state.CompChoice = choice;
    return {};
}

std::string ChooseAutoRange(ExclusionState& state)
{
    if (state.CompChoice != 0 || state.BinOn)
        return kAutoRangeRefused;
    state.AutoRange = true;
    return {};
}

// The three forms differ only in the conversion of the bounds; IntRangeText(2, 100) yields "...
// Please set at [2 <= x <= 100].".
std::string IntRangeText(int low, int high)
{
    return FormatC("The set value is out of range. Please set at [%d <= x <= %d].", low, high);
}
std::string FloatRangeText(double low, double high)
{
    return FormatC("The set value is out of range. Please set at [%f <= x <= %f]", low, high);
}
std::string ExpRangeText(double low, double high)
{
    return FormatC("The set value is out of range. Please set at [%e <= x <= %e]", low, high);
}

namespace {

struct NumberCheck {
    bool Valid;
    int Control;
    const char* Name;
    std::string Range;
};

// Every check is visited rather than stopping at the first failure, so the caller gets one fail
// call per bad value; an empty list gives true.
bool RunChecks(std::initializer_list<NumberCheck> checks, const NumberFault& fail)
{
    bool ok = true;
    for (const NumberCheck& check : checks) {
        if (!check.Valid) {
            fail(check.Control, std::string(check.Name) + " " + check.Range);
            ok = false;
        }
    }
    return ok;
}

// Both ends are inclusive, so In(100, 2, 100) passes.
template <typename T> bool In(T value, T low, T high)
{
    return value >= low && value <= high;
}

} // namespace

bool CheckConditionNumbers(const MeasCondition& c, const NumberFault& fail)
{
    // All the tests and range texts are evaluated when the list is built, before RunChecks runs.
    // In<int> fixes T for the delay, whose narrower stored type would otherwise conflict with the
    // int bounds during deduction.
    return RunChecks(
        {
            { In(c.AvgCount, 2, 100), 1076, "Average", IntRangeText(2, 100) },
            { In<int>(c.DelayTime, 0, 9999), 1079, "Delay", IntRangeText(0, 9999) },
            { In(c.DtT1, -10.0, 99.9), 1093, "DeltaT-t1", FloatRangeText(-10, 99.9) },
            { In(c.DtR1, kR1Low, kR1High), 1128, "DeltaT-R1", ExpRangeText(kR1Low, kR1High) },
            { In(c.DtK, -999.9, 999.9), 1099, "DeltaT-K", FloatRangeText(-999.9, 999.9) },
            { In(c.TcT0, -10.0, 99.9), 1101, "TC-T0", FloatRangeText(-10, 99.9) },
            { In(c.TcAlpha, -99999, 99999), 1104, "TC-Alpha", IntRangeText(-99999, 99999) },
            { In(c.ScalingA, kALow, kAHigh), 1106, "Scaling-A", ExpRangeText(kALow, kAHigh) },
            { In(c.ScalingB, -kBBound, kBBound), 1108, "Scaling-B", ExpRangeText(-kBBound, kBBound) },
        },
        fail);
}

bool CheckAtcNumbers(int32_t model, const MeasCondition& c, const NumberFault& fail)
{
    const int highest = HighestRangeIndex(model, false); // the sensor list offers every range
    // The range index is tested only when A-TC Auto-Range is off; with AtcAutoRange nonzero the
    // entry passes whatever AtcRange holds.
    return RunChecks(
        {
            { In(c.AtcSpeed, MeasSpeed::Slow2, MeasSpeed::Fast), kAtcSpeed, "A-TC-Speed", IntRangeText(0, 3) },
            { c.AtcAutoRange != 0 || In(c.AtcRange, 0, highest), kAtcRange, "A-TC-Range", IntRangeText(0, highest) },
            { In(c.AtcT0, -10.0, 99.9), kAtcT0, "A-TC-t0", FloatRangeText(-10, 99.9) },
            { In(c.AtcAlpha, -99999, 99999), kAtcAlpha, "A-TC-Alpha", IntRangeText(-99999, 99999) },
            { In(c.AtcT1, -10.0, 99.9), kAtcT1, "A-TC-t1", FloatRangeText(-10, 99.9) },
            { In(c.AtcR1, kR1Low, kR1High), kAtcR1, "A-TC-R1", ExpRangeText(kR1Low, kR1High) },
            { In(c.AtcTcr, -99999, 99999), kAtcTcr, "A-TC-TCR", IntRangeText(-99999, 99999) },
            { In(c.AtcUnit, 0, 1), kAtcUnit, "A-TC-Unit", IntRangeText(0, 1) },
            { In(c.AtcTermA, 1, kTerminals4Wire), kAtcTermA, "A-TC-TermA", IntRangeText(1, kTerminals4Wire) },
            { In(c.AtcTermB, 1, kTerminals4Wire), kAtcTermB, "A-TC-TermB", IntRangeText(1, kTerminals4Wire) },
            { In<int>(c.AtcDelayTime, 0, 9999), kAtcDelayTime, "A-TC-Delay", IntRangeText(0, 9999) },
            { In(c.AtcAvgCount, 2, 100), kAtcAvgCount, "A-TC-Average", IntRangeText(2, 100) },
        },
        fail);
}

bool ReadConditionTexts(const std::map<int, std::string>& texts, MeasCondition& c, const NumberFault& fail)
{
    // The lambdas share message: each Exchange call fills it on failure, and fail passes it on
    // with the control.
    std::string message;
    const auto text = [&](int control) {
        const auto found = texts.find(control);
        return found != texts.end() ? found->second : std::string();
    };
    const auto number = [&](int control, double& value) {
        if (ExchangeDouble(text(control), value, message))
            return true;
        fail(control, message);
        return false;
    };
    const auto integer = [&](int control, int32_t& value) {
        if (ExchangeInt(text(control), value, message))
            return true;
        fail(control, message);
        return false;
    };
    // The delay is read as an int32_t bounded by int16_t's limits (-32768 to 32767), so the
    // narrowing cast below cannot wrap. The tighter 0 to 9999 range is checked by
    // CheckConditionNumbers, and a failure here leaves c untouched.
    int32_t delay = c.DelayTime;
    if (!ExchangeIntRange(
            text(1079), std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), delay, message)) {
        fail(1079, message);
        return false;
    }
    c.DelayTime = static_cast<int16_t>(delay);
    // The chain short-circuits, so only the first unreadable text is reported, and the fields read
    // before it are already written into c.
    if (!integer(1076, c.AvgCount) || !number(1093, c.DtT1) || !number(1128, c.DtR1) || !number(1099, c.DtK)
        || !number(1101, c.TcT0) || !integer(1104, c.TcAlpha) || !number(1106, c.ScalingA) || !number(1108, c.ScalingB))
        return false;
    std::string unit;
    if (!ExchangeText(text(1110), kMaxUnitText, unit, message)) {
        fail(1110, message);
        return false;
    }
    return true;
}

void ShowConditionNumbers(MeasCondition& c, std::map<int, std::string>& texts)
{
    // The normalised values replace the condition's own before formatting, so the stored condition
    // matches what the texts show.
    c.DtR1 = NormaliseR1(c.DtR1);
    c.ScalingA = NormaliseScalingA(c.ScalingA);
    c.ScalingB = NormaliseScalingB(c.ScalingB);
    texts[1076] = FormatC("%d", c.AvgCount);
    texts[1079] = FormatDelay(c.DelayTime);
    texts[1093] = FormatTemperature(c.DtT1);
    texts[1128] = FormatR1(c.DtR1);
    texts[1099] = FormatK(c.DtK);
    texts[1101] = FormatTemperature(c.TcT0);
    texts[1104] = FormatAlpha(c.TcAlpha);
    texts[1106] = FormatScalingA(c.ScalingA);
    texts[1108] = FormatScalingB(c.ScalingB);
    texts[1110] = c.ScalingUnitText;
}

void StoreRangeChoice(MeasCondition& c, bool lowPower, int rangeChoice, int contactCheck)
{
    // Choice 0 is AUTO and keeps the stored range index. Choice n stores index n - 1: for example,
    // 3 sets Range (or LoPowerRange under low power) to 2 and AutoRange to 0.
    if (rangeChoice == 0) {
        c.AutoRange = 1;
    } else {
        c.AutoRange = 0;
        (lowPower ? c.LoPowerRange : c.Range) = rangeChoice - 1;
    }
    (lowPower ? c.LpContactCheck : c.ContactCheck) = contactCheck ? 1 : 0;
}

bool CollectZeroAdjRows(const std::vector<ZeroAdjRow>& rows, const RangeContext& context, bool lowPowerSet,
    std::array<int32_t, kZeroAdjSlots>& on, std::array<int32_t, kZeroAdjSlots>& values, int& failedRow)
{
    // Each row's flag is written even when its value text is refused, and a refused value leaves
    // that entry's value as it was. failedRow is set only at the first refusal, so with rows 1 and
    // 3 refused it ends as 1, and it is left alone when every row reads.
    bool ok = true;
    for (size_t row = 0; row < rows.size(); ++row) {
        const ZeroAdjRow& shown = rows[row];
        const auto i = static_cast<size_t>(shown.Entry);
        on[i] = shown.On;
        int32_t value = 0;
        if (ZeroAdjustTextToValue(context, shown.Entry, lowPowerSet, shown.Value, value)) {
            values[i] = value;
        } else {
            failedRow = ok ? static_cast<int>(row) : failedRow;
            ok = false;
        }
    }
    return ok;
}

void ShowZeroAdjRows(std::vector<ZeroAdjRow>& rows, const RangeContext& context,
    const std::array<int32_t, kZeroAdjSlots>& on, const std::array<int32_t, kZeroAdjSlots>& values)
{
    // Rows are addressed through their Entry rather than their position, so the screen order need
    // not follow the array order.
    for (ZeroAdjRow& row : rows) {
        const auto i = static_cast<size_t>(row.Entry);
        row.On = on[i];
        row.Range = CProcessData::RangeName(context, row.Entry);
        row.Value = ZeroAdjustValueToText(context, row.Entry, values[i]);
        row.Unit = CProcessData::RangeUnit(context, row.Entry);
    }
}

bool AnyZeroAdjOn(const std::array<int32_t, kZeroAdjSlots>& on, int n)
{
    // Only the first n slots are looked at, and n of 0 gives false.
    for (int i = 0; i < n; ++i) {
        if (on[static_cast<size_t>(i)] != 0)
            return true;
    }
    return false;
}

void ClearZeroAdj(std::array<int32_t, kZeroAdjSlots>& on, std::array<int32_t, kZeroAdjSlots>& values, int n)
{
    // Flags and values are zeroed together for the same first n slots; later slots keep their
    // contents.
    for (int i = 0; i < n; ++i) {
        on[static_cast<size_t>(i)] = 0;
        values[static_cast<size_t>(i)] = 0;
    }
}
