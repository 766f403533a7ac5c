/*
 * Implements the shared editing rules of one measurement condition for the front and MUX pages.
 * CConditionEditor works on a condition and a view owned by the page. Show methods format the
 * condition into the view, Collect and Read methods parse the view back, and each refused entry
 * goes to the page's PageFault callback with its control, row and column. Range choice, contact
 * check and the zero-adjust arrays switch between the normal and the low-power sets through
 * LowPowerApplies, so their meaning follows the current low-power state. The free functions bind
 * controls to condition fields and format and check comparator limits.
 */
#include "uilogic/condition_editor.h"

#include <algorithm>
#include <utility>

#include "base/numeric_locale.h"
#include "settings/model_info.h"

namespace {

// The numeric edits of a condition, restored as typed when they did not read.
constexpr int kNumericEdits[] = { kFcAvgCount, kFcDelayTime, kFcDtT1, kFcDtR1, kFcDtK, kFcTcT0, kFcTcAlpha, kFcScalingA,
    kFcScalingB, kFcUnitText };

// The upper-limit message quotes the REF% range for a reference, else the absolute range.
std::string UpperFault(bool ref)
{
    return JoinMessage("Comparator-Upp/Ref", ref ? kRangeRef : kRangeAbs);
}

std::string LowerFault(bool ref)
{
    // In REF% mode the lower limit is a percentage, so its message names the span from 0 to
    // 99.999.
    return ref ? "Comparator-% " + FloatRangeText(0, 99.999) : JoinMessage("Comparator-Low", kRangeAbs);
}

} // namespace

std::string JoinMessage(const std::string& head, const std::string& text)
{
    return head + " : " + text;
}

CIntField BoundConditionSetting(MeasCondition& c, int control)
{
    // A control not bound here gets an empty field, which callers test before writing.
    switch (control) {
    case kFcOvc:
        return &c.Ovc;
    case kFcHighAccuracy:
        return &c.HighAccuracy100M;
    case kFcLowPower:
        return &c.LowPower;
    case kFcPureResistance:
        return &c.PureResistance;
    case kFcContactImprove:
        return &c.ContactImprove;
    case kFcMeasCurrLow:
        return &c.MeasCurrLow;
    case kFcAverage:
        return &c.AvgOn;
    case kFcDelay:
        return &c.DelayOn;
    case kFcTc:
        return &c.TcOn;
    case kFcDeltaT:
        return &c.DeltaTOn;
    case kFcScaling:
        return &c.ScalingOn;
    case kFcUnitKind:
        return &c.ScalingUnitKind;
    case kFcSpeed:
        return &c.Speed;
    default:
        return {};
    }
}

LimitTexts ShowLimitTexts(const MeasCondition& c, int32_t model, int range)
{
    const RangeContext context = CProcessData::ContextOf(c, model);
    LimitTexts texts;
    texts.Upper = CountToText(context, range, c.CompUpper);
    // In ABS mode both limits are counts at the range. In any other mode the lower limit is shown
    // as a percent.
    texts.Lower
        = c.CompMode != CompareMode::Abs ? PercentToText(c.CompLower) : CountToText(context, range, c.CompLower);
    texts.Unit = CProcessData::UnitLabel(context, range);
    return texts;
}

bool CheckLimits(MeasCondition& c, const LimitPlace& upperAt, const LimitPlace& lowerAt,
    const std::function<void(const LimitPlace& at, const std::string& text)>& fail)
{
    const bool ref = c.CompMode != CompareMode::Abs;
    // The REF% reference is raised to at least 100 in the condition itself, so the stored value
    // changes even when a check then fails.
    if (ref)
        c.CompUpper = std::max<int64_t>(c.CompUpper, 100);
    bool ok = true;
    if (!CheckCompUpper(c.CompMode, c.CompUpper)) {
        fail(upperAt, UpperFault(ref));
        ok = false;
    }
    // Both limits are checked and each failure is reported. The lower-above-upper test runs only
    // in ABS mode, and only when the lower limit itself passed.
    if (!CheckCompLower(c.CompMode, c.CompLower)) {
        fail(lowerAt, LowerFault(ref));
        ok = false;
    } else if (!ref && c.CompLower > c.CompUpper) {
        fail(lowerAt, JoinMessage("Comparator", kUpperLower));
        ok = false;
    }
    return ok;
}

CConditionEditor::CConditionEditor(
    int32_t model, IUserPrompt& prompt, MeasCondition& condition, ConditionView& view, PageFault fail, bool sayDeclined)
    : m_model(model)
    , m_prompt(prompt)
    , m_cond(condition)
    , m_view(view)
    , m_fail(std::move(fail))
    , m_sayDeclined(sayDeclined)
{
    // The caption is fixed at construction from the model.
    m_view.OvcCaption = HasAdvancedOvc(model) ? "A-OVC" : "OVC";
}

int CConditionEditor::RangeCount() const
{
    // Low power offers four ranges. Otherwise the highest range index depends on whether 100M high
    // accuracy is on; for example, a highest index of 5 gives 6 ranges.
    return LowPowerApplies() ? 4 : HighestRangeIndex(m_model, m_cond.HighAccuracy100M != 0) + 1;
}

int CConditionEditor::ZeroAdjCount() const
{
    return LowPowerApplies() ? 4 : ZeroAdjustRangeCount(m_model);
}

std::array<int32_t, kZeroAdjSlots>& CConditionEditor::ZeroOn()
{
    // Returns a reference into the condition, so writes through it change whichever set, low-power
    // or normal, applies at the moment of the call.
    return LowPowerApplies() ? m_cond.LpZeroAdjOn : m_cond.ZeroAdjOn;
}

std::array<int32_t, kZeroAdjSlots>& CConditionEditor::ZeroValue()
{
    return LowPowerApplies() ? m_cond.LpZeroAdjValue : m_cond.ZeroAdjValue;
}

void CConditionEditor::ShowRangeChoice()
{
    // The choice is clamped to RangeCount, so a stored range above what the current mode offers
    // shows as the last range.
    m_view.RangeChoice = m_cond.AutoRange ? 0 : std::min(StoredRange() + 1, RangeCount());
    m_view.Checks[kFcContactCheck] = LowPowerApplies() ? m_cond.LpContactCheck : m_cond.ContactCheck;
}

void CConditionEditor::CollectRange()
{
    // With the model unset, nothing is stored back.
    if (m_model != kModelUnset)
        StoreRangeChoice(m_cond, LowPowerApplies(), m_view.RangeChoice, m_view.Checks[kFcContactCheck]);
}

void CConditionEditor::BuildZeroAdjList(int lowestEntry)
{
    const int count = ZeroAdjCount();
    m_view.Zero.clear();
    // A fixed range shows only its own entry, and no entry when that range has none. AUTO lists
    // every entry from lowestEntry up.
    if (m_view.RangeChoice != 0) {
        const int entry = m_view.RangeChoice - 1;
        if (entry < count)
            m_view.Zero.push_back({ 0, entry, {}, {}, {} });
    } else {
        for (int i = lowestEntry; i < count; ++i)
            m_view.Zero.push_back({ 0, i, {}, {}, {} });
    }
    ShowZeroAdjust();
}

void CConditionEditor::ShowZeroAdjust()
{
    ShowZeroAdjRows(m_view.Zero, Context(), ZeroOn(), ZeroValue());
}

void CConditionEditor::EditZeroCell(int row, const std::string& text)
{
    if (row >= 0 && static_cast<size_t>(row) < m_view.Zero.size())
        m_view.Zero[static_cast<size_t>(row)].Value = text;
}

void CConditionEditor::CheckZeroRow(int row, bool on)
{
    if (row >= 0 && static_cast<size_t>(row) < m_view.Zero.size())
        m_view.Zero[static_cast<size_t>(row)].On = on ? 1 : 0;
}

void CConditionEditor::EndZeroEdit()
{
    // ShowZeroAdjust rewrites the rows from the condition. On failure the rows as typed are put
    // back, so the page check can report them.
    const std::vector<ConditionView::ZeroRow> before = m_view.Zero;
    const bool ok = CollectZeroAdjust();
    ShowZeroAdjust();
    if (!ok)
        m_view.Zero = before;
}

bool CConditionEditor::CollectZeroAdjust()
{
    int row = 0;
    if (CollectZeroAdjRows(m_view.Zero, Context(), LowPowerApplies(), ZeroOn(), ZeroValue(), row))
        return true;
    // The failure names the row at which CollectZeroAdjRows stopped, in column 2 of the list.
    m_fail(kFcZeroList, row, 2, kZeroAdjustRange);
    return false;
}

bool CConditionEditor::ConfirmZeroAdjustClear()
{
    (void)CollectZeroAdjust(); // a refused cell keeps its stored value; the question is about the stored ones
    // n0 is the model's zero-adjust range count rather than ZeroAdjCount, so it does not become 4
    // under low power.
    const int n0 = ZeroAdjustRangeCount(m_model);
    if (!AnyZeroAdjOn(ZeroOn(), n0))
        return true;
    // Nothing is asked when no entry is on. A decline returns false and clears nothing.
    if (!m_prompt.AskYesNo(kZeroAdjustClear)) {
        if (m_sayDeclined)
            m_prompt.ShowMessage(kChangeInvalid);
        return false;
    }
    ClearZeroAdj(ZeroOn(), ZeroValue(), n0);
    return true;
}

void CConditionEditor::ShowNumbers()
{
    ShowConditionNumbers(m_cond, m_view.Texts);
}

bool CConditionEditor::ReadTexts()
{
    return ReadConditionTexts(
        m_view.Texts, m_cond, [this](int control, const std::string& text) { m_fail(control, 0, 0, text); });
}

bool CConditionEditor::TypeUnitText(const std::string& text)
{
    // An invalid character empties the edit. A valid but over-long text stays in the edit without
    // reaching the condition, for CollectUnitText to refuse.
    if (!ValidUnitCharacters(text)) {
        m_view.Texts[kFcUnitText].clear();
        m_prompt.ShowMessage(kUnitCharacters);
        return false;
    }
    if (text.size() <= kMaxUnitText)
        m_cond.ScalingUnitText = text;
    return true;
}

bool CConditionEditor::CollectUnitText()
{
    const std::string& unit = m_view.Texts[kFcUnitText];
    if (unit.size() > kMaxUnitText) {
        // The length limit is enforced only here, and the message carries kMaxUnitText.
        m_fail(kFcUnitText, 0, 0, FormatC(kUnitLength, static_cast<int>(kMaxUnitText)));
        return false;
    }
    m_cond.ScalingUnitText = unit;
    return true;
}

// Every handler first reads the edits, so that a number typed but not yet left is neither lost
// nor overwritten by the redisplay; a text that does not read as a number stays as typed.
void CConditionEditor::KeepTyped(bool textsRead, const std::map<int, std::string>& typed)
{
    if (textsRead)
        return;
    // typed must hold every numeric edit, since at throws std::out_of_range for a missing one.
    for (const int control : kNumericEdits)
        m_view.Texts[control] = typed.at(control);
}

bool CConditionEditor::SetConditionCheck(int control, bool on)
{
    MeasCondition& c = m_cond;
    const int32_t value = on ? 1 : 0;
    switch (control) {
    case kFcPureResistance:
        // Pure resistance and low power exclude each other. Leaving low power first stores the
        // low-power range choice so that it is kept.
        if (on && LowPowerApplies()) {
            CollectRange(); // keep the operator's low-power range before leaving low power
            c.LowPower = 0;
        }
        c.PureResistance = value;
        return true;
    case kFcLowPower:
        // A model without low power accepts the click but changes nothing.
        if (!HasLowPower(m_model))
            return true;
        CollectRange();
        c.LowPower = value;
        c.PureResistance = 0;
        return true;
    case kFcOvc:
    case kFcMeasCurrLow:
        // Changing OVC or low measuring current invalidates the zero-adjust values, so the stored
        // ones are cleared once the operator says yes.
        if (!ConfirmZeroAdjustClear())
            return true; // declined: the setting keeps its previous state
        (control == kFcOvc ? c.Ovc : c.MeasCurrLow) = value;
        if (control == kFcOvc && on && HasAdvancedOvc(m_model))
            c.AvgOn = 1; // the A-OVC measurement averages
        return true;
    case kFcContactCheck:
        // The contact check lives in the view and reaches the condition through CollectRange,
        // which stores it in the normal or the low-power field.
        m_view.Checks[kFcContactCheck] = value;
        CollectRange();
        return true;
    default:
        // Other controls return false and are left to the page's own handling.
        return false;
    }
}

ExclusionState CConditionEditor::Exclusions() const
{
    ExclusionState state;
    state.AutoRange = m_view.RangeChoice == 0;
    state.CompChoice = m_view.CompChoice;
    state.DeltaTOn = m_cond.DeltaTOn != 0;
    state.TcOn = m_cond.TcOn != 0;
    state.AtcOn = m_cond.AtcOn != 0;
    return state;
}

void CConditionEditor::ApplyExclusion(const std::string& refusal, const ExclusionState& state)
{
    if (state.CompChoice == 0)
        m_cond.CompOn = 0; // the mode is kept for the next time the comparator is turned on
    m_view.CompChoice = state.CompChoice;
    // Delta T and TC are written back on every model; only A-TC depends on the model.
    m_cond.DeltaTOn = state.DeltaTOn ? 1 : 0;
    m_cond.TcOn = state.TcOn ? 1 : 0;
    if (HasAtc(m_model))
        m_cond.AtcOn = state.AtcOn ? 1 : 0; // a model without A-TC keeps the stored flag untouched
    if (!refusal.empty())
        m_prompt.ShowMessage(refusal);
}

void CConditionEditor::ControlStates(std::map<int, bool>& on) const
{
    const MeasCondition& c = m_cond;
    // Entries are only switched off here or set from the condition. Controls not touched keep
    // whatever the caller put in the map.
    if (!HasLowPower(m_model)) {
        on[kFcLowPower] = false;
    } else {
        for (const int control : { kFcOvc, kFcHighAccuracy, kFcContactImprove })
            on[control] = c.LowPower == 0;
    }
    if (!HasPureResistance(m_model)) {
        on[kFcOverRangeError] = false;
        on[kFcPureResistance] = false;
    }
    on[kFcAvgCount] = c.AvgOn != 0;
    on[kFcDelayTime] = c.DelayOn != 0;
    for (const int control : { kFcDtT1, kFcDtR1, kFcDtK })
        on[control] = c.DeltaTOn != 0;
    on[kFcTcT0] = on[kFcTcAlpha] = c.TcOn != 0;
    for (const int control : { kFcScalingA, kFcScalingB, kFcUnitKind })
        on[control] = c.ScalingOn != 0;
    // The user unit text is editable only with scaling on and the user unit kind chosen.
    on[kFcUnitText] = c.ScalingOn != 0 && c.ScalingUnitKind == ScalingUnit::User;
}

LimitTexts CConditionEditor::ShowLimits()
{
    // The shown texts are remembered so that ReadLimits can tell an edited text from one left
    // alone.
    const LimitTexts texts = ShowLimitTexts(m_cond, m_model, ShownRange());
    m_shownUpper = texts.Upper;
    m_shownLower = texts.Lower;
    return texts;
}

bool CConditionEditor::ReadLimits(const std::string& upperText, const std::string& lowerText, const LimitPlace& upperAt,
    const LimitPlace& lowerAt, bool raiseReference)
{
    MeasCondition& c = m_cond;
    const RangeContext context = Context();
    const int range = ShownRange();
    const bool ref = c.CompMode != CompareMode::Abs;
    int64_t upper = c.CompUpper;
    // Nothing is written before the upper text reads. A refused lower text returns after CompUpper
    // has already been stored.
    if (upperText != m_shownUpper && !TextToCount(context, range, upperText, upper)) {
        m_fail(upperAt.Control, upperAt.Row, upperAt.Column, UpperFault(ref));
        return false;
    }
    c.CompUpper = ref && raiseReference ? std::max<int64_t>(upper, 100) : upper;
    int64_t lower = c.CompLower;
    if (lowerText != m_shownLower) {
        // The lower text reads as a percent in REF% mode and as a count at the shown range in ABS
        // mode.
        const bool read = ref ? TextToPercent(lowerText, lower) : TextToCount(context, range, lowerText, lower);
        if (!read) {
            m_fail(lowerAt.Control, lowerAt.Row, lowerAt.Column, LowerFault(ref));
            return false;
        }
    }
    c.CompLower = lower;
    return true;
}
