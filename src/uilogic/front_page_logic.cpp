/*
 * Turns the edited front settings into the page's view and records edit errors. The constructor
 * fills Front for the model and then calls DisplaySettings. That fills the range list and copies
 * each bound setting into Checks. It then builds the zero-adjust list, the bin table and the
 * comparator texts, shows the numbers and finally decides which controls are enabled. The
 * condition editor is given Front.Cond, the view and a callback that lands in Fail.
 */
#include "uilogic/front_page_logic.h"

#include <algorithm>

#include "base/numeric_locale.h"
#include "settings/model_info.h"

namespace {

constexpr const char* kOhmSuffix = " \xCE\xA9";
// Controls whose value PushChecks copies from their bound setting, and which UpdateControlStates
// enables before the condition editor narrows them.
constexpr int kPushedChecks[] = { kFcOvc, kFcHighAccuracy, kFcLowPower, kFcPureResistance, kFcAutoHold,
    kFcContactImprove, kFcMeasCurrLow, kFcSelfCalb, kFcStatistics, kFcOverRangeError, kFcCurrentErrorMode, kFcAverage,
    kFcDelay, kFcTc, kFcDeltaT, kFcScaling, kFcUnitKind, kFcBin, kFcSpeed };
// Beep controls by slot: index i pairs with Front.Beep[i].
constexpr int kBeepTones[3] = { kFcBeepTone0, kFcBeepTone1, kFcBeepTone2 };
constexpr int kBeepCounts[3] = { kFcBeepCount0, kFcBeepCount1, kFcBeepCount2 };

} // namespace

// Every setting the page binds to one check box or drop list, by control number.
CIntField BoundSetting(FrontSetData& front, int control)
{
    // Controls of the condition itself are resolved first; only a control the condition does not
    // bind falls through to the page's own settings below.
    if (const CIntField setting = BoundConditionSetting(front.Cond, control))
        return setting;
    switch (control) {
    case kFcAutoHold:
        return &front.AutoHold;
    case kFcSelfCalb:
        return &front.SelfCalb;
    case kFcStatistics:
        return &front.Statistics;
    case kFcOverRangeError:
        return &front.OverRangeError;
    case kFcCurrentErrorMode:
        return &front.CurrentErrorMode;
    case kFcBin:
        return &front.BinOn;
    default:
        break;
    }
    for (int i = 0; i < 3; ++i) {
        if (control == kBeepTones[i])
            return &front.Beep[static_cast<size_t>(i)].Tone;
        if (control == kBeepCounts[i])
            return &front.Beep[static_cast<size_t>(i)].Count;
    }
    // Any other control gets the null field.
    return {};
}

CFrontPageLogic::CFrontPageLogic(int32_t model, IUserPrompt& prompt)
    : m_model(model)
    , m_prompt(prompt)
    , m_edit(
          model, prompt, Front.Cond, m_view,
          [this](int control, int row, int column, const std::string& text) { Fail(control, row, column, text); },
          false)
{
    InitFrontSetData(Front, model);
    DisplaySettings();
}

void CFrontPageLogic::DisplaySettings()
{
    const MeasCondition& c = Front.Cond;
    // 0 means the comparator is off, 1 absolute limits, 2 any other mode; for example CompOn with
    // a non-Abs mode gives 2.
    m_view.CompChoice = !c.CompOn ? 0 : c.CompMode == CompareMode::Abs ? 1 : 2;
    FillRangeList();
    PushChecks();
    m_edit.BuildZeroAdjList(0);
    ShowBinTable();
    ShowComparator();
    m_edit.ShowNumbers();
    // Runs last because it reads CompChoice and the range choice set by the steps above.
    UpdateControlStates();
}

void CFrontPageLogic::FillRangeList()
{
    const RangeContext context = m_edit.Context();
    // Index 0 is AUTO, so range i sits at list index i + 1; three ranges give four items.
    m_view.RangeItems.assign(1, "AUTO");
    for (int i = 0; i < RangeCount(); ++i)
        m_view.RangeItems.push_back(CProcessData::RangeName(context, i) + kOhmSuffix);
    m_edit.ShowRangeChoice();
}

void CFrontPageLogic::PushChecks()
{
    // Get is called on the result directly, so every listed control must resolve to a setting.
    for (const int control : kPushedChecks)
        m_view.Checks[control] = BoundSetting(Front, control).Get();
    for (int i = 0; i < 3; ++i) {
        m_view.Checks[kBeepTones[i]] = BoundSetting(Front, kBeepTones[i]).Get();
        m_view.Checks[kBeepCounts[i]] = BoundSetting(Front, kBeepCounts[i]).Get();
    }
}

void CFrontPageLogic::ShowBinTable()
{
    const RangeContext context = m_edit.Context();
    const int range = CurrentRange();
    const std::string unit = CProcessData::UnitLabel(context, range);
    for (size_t i = 0; i < kBinBits; ++i) {
        const BinBitSet& bit = Front.BinBit[i];
        FrontPageView::BinRow& row = m_view.Bin[i];
        row.On = bit.On;
        row.Mode = bit.Mode == CompareMode::Abs ? "ABS" : "REF%";
        row.Upper = CountToText(context, range, bit.Upper);
        row.UpperUnit = unit;
        // A non-absolute row keeps its lower limit as a percentage with a % unit, while the upper
        // limit is always a count in the range's unit.
        row.Lower = bit.Mode != CompareMode::Abs ? PercentToText(bit.Lower) : CountToText(context, range, bit.Lower);
        row.LowerUnit = bit.Mode != CompareMode::Abs ? "%" : unit;
        m_shownUpper[i] = row.Upper;
        m_shownLower[i] = row.Lower;
    }
}

void CFrontPageLogic::ShowComparator()
{
    const LimitTexts limits = m_edit.ShowLimits();
    m_view.Texts[kFcCompUpper] = limits.Upper;
    m_view.Texts[kFcCompLower] = limits.Lower;
    m_view.Texts[kFcUpperUnit] = limits.Unit;
    m_view.Texts[kFcLowerUnit] = m_view.CompChoice == 2 || Front.Cond.CompMode != CompareMode::Abs ? "%" : limits.Unit;
}

void CFrontPageLogic::UpdateControlStates()
{
    const MeasCondition& c = Front.Cond;
    auto& on = m_view.Enabled;
    // Everything starts enabled; the editor then disables by the condition's rules, and the lines
    // below apply the page's own.
    for (const int control : kPushedChecks)
        on[control] = true;
    for (const int control : { kFcRange, kFcContactCheck, kFcComparator, kFcBeepTone0, kFcBeepTone1, kFcBeepTone2 })
        on[control] = true;
    m_edit.ControlStates(on);
    // Limits can be typed only with a fixed range (not AUTO), delta-T off, bin sorting off and a
    // comparator chosen.
    const bool compValues = m_view.RangeChoice != 0 && !c.DeltaTOn && !Front.BinOn && m_view.CompChoice != 0;
    on[kFcCompUpper] = on[kFcCompLower] = compValues;
    on[kFcBinList] = Front.BinOn != 0;
    on[kFcZeroList] = true;
    for (int i = 0; i < 3; ++i)
        on[kBeepCounts[i]] = Front.Beep[static_cast<size_t>(i)].Tone != BeepTone::Off;
    // Overrides the true set above: the range is locked while a comparator or the bin table is on.
    on[kFcRange] = m_view.CompChoice == 0 && !Front.BinOn;
}

void CFrontPageLogic::Fail(int control, int row, int column, const std::string& text)
{
    // Keeps the last failure's place and text; the condition editor reaches this through the
    // callback given in the constructor.
    ErrorControl = control;
    ErrorRow = row;
    ErrorColumn = column;
    ErrorText = text;
}
