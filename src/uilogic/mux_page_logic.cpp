/*
 * Builds the MUX page's view and binds control numbers to settings fields. SelectStep moves the
 * current step between Mux and the working copies m_pins and m_cond. ShowDetails then refreshes
 * the choice lists, checks, zero-adjust list, enabled states and every step row. The current row
 * is drawn from the working copies and the other rows from Mux. Bound lets checks and choices read
 * and write any field through one CIntField, and Fail keeps only the latest error.
 */
#include "uilogic/mux_page_logic.h"

#include <algorithm>

#include "base/numeric_locale.h"
#include "settings/model_info.h"

namespace {

// These tables are indexed by the stored value: Speed, comparator choice 0 to 3, and
// PassCondition.
constexpr const char* kSpeeds[] = { "SLOW2", "SLOW1", "MED", "FAST" };
constexpr const char* kComps[] = { "OFF", "ABS", "REF%", "CH1" };
constexpr const char* kPasses[] = { "OFF", "Hi", "IN", "Lo", "Hi-Lo", "ALL" };
constexpr int kConditionChecks[] = { kFcOvc, kFcHighAccuracy, kFcLowPower, kFcPureResistance, kFcContactImprove,
    kFcMeasCurrLow, kFcAverage, kFcDelay, kFcTc, kFcDeltaT, kFcScaling, kFcUnitKind, kMcAtc };
constexpr int kGlobalChecks[]
    = { kMcScanMethod, kMcFailStop, kMcSelfCalb, kMcOverRangeError, kMcCurrentErrorMode, kMcAutoHold };

const char* Pick(const char* const* texts, size_t count, int index)
{
    // An index outside the table gives an empty string.
    return index >= 0 && static_cast<size_t>(index) < count ? texts[index] : "";
}

// The n-th item of a choice list "A;B;C;".
std::string ChoiceAt(const std::string& list, int index)
{
    // The list holds items that each end in ';'. For "AUTO;A;B;", index 2 gives "B", and a
    // negative or too-large index gives an empty string.
    size_t start = 0;
    for (int i = 0; start < list.size(); ++i) {
        const size_t end = list.find(';', start);
        if (i == index)
            return list.substr(start, end - start);
        start = end + 1;
    }
    return {};
}

} // namespace

CMuxPageLogic::CMuxPageLogic(int32_t model, IUserPrompt& prompt)
    : m_model(model)
    , m_prompt(prompt)
    , m_edit(
          model, prompt, m_cond, m_view,
          [this](int control, int row, int column, const std::string& text) { Fail(control, row, column, text); }, true)
{
    InitMeasSetData(Mux, model);
    // m_step starts at 0, so the first channel is loaded.
    DisplaySettings();
}

CIntField CMuxPageLogic::Bound(int control)
{
    // The beep lists come first: 1011 and 1012 (the front's range and speed) are the PASS beep here.
    if (control >= kMcBeepTone0 && control <= kMcBeepCount4) {
        // Tone and count alternate. Control 1008 is offset 3, which is beep 1's count.
        BeepSetting& beep = Mux.MuxBeep[static_cast<size_t>((control - kMcBeepTone0) / 2)];
        return (control - kMcBeepTone0) % 2 == 0 ? CIntField(&beep.Tone) : CIntField(&beep.Count);
    }
    // Condition controls are looked up before the page's own controls.
    if (const CIntField setting = BoundConditionSetting(m_cond, control))
        return setting;
    switch (control) {
    case kMcAtc:
        return &m_cond.AtcOn;
    case kMcScanMethod:
        return &Mux.MuxScanMethod;
    case kMcFailStop:
        return &Mux.MuxFailStop;
    case kMcSelfCalb:
        return &Mux.MuxSelfCalb;
    case kMcOverRangeError:
        return &Mux.MuxOverRangeError;
    case kMcCurrentErrorMode:
        return &Mux.MuxCurrentErrorMode;
    case kMcAutoHold:
        return &Mux.MuxAutoHold;
    case kMcScan:
        // The scan check is bound to the shown copy. That copy reaches Mux.MuxScan only when a
        // step is collected or the row changes.
        return &m_scanShown;
    default:
        return nullptr;
    }
}

int CMuxPageLogic::RangeShift(const MeasCondition& c) const
{
    if (Method() == 0)
        return 0;
    // Method 0 shows every range. Method 1 starts at range 2 under low power and otherwise at the
    // model's lowest two-wire range.
    return LowPowerApplies(c, m_model) ? 2 : LowestTwoWireRange(m_model);
}

std::string CMuxPageLogic::RangeChoicesOf(const MeasCondition& c) const
{
    const RangeContext context = CProcessData::ContextOf(c, m_model);
    const int first = RangeShift(c);
    // Under low power the list stops at range 3.
    const int last = LowPowerApplies(c, m_model) ? 3 : HighestRangeIndex(m_model, c.HighAccuracy100M != 0);
    std::string list = "AUTO;";
    for (int i = first; i <= last; ++i)
        list += CProcessData::RangeName(context, i) + ";";
    return list;
}

void CMuxPageLogic::SelectStep(int step, bool store)
{
    const auto k = static_cast<size_t>(step);
    if (store) {
        Mux.Pins(Method())[k] = m_pins;
        Mux.Channels(Method())[k] = m_cond;
    } else {
        m_pins = Mux.Pins(Method())[k];
        m_cond = Mux.Channels(Method())[k];
    }
    m_view.StepCaption = FormatC("CH%d %s", step + 1, "settings");
}

void CMuxPageLogic::DisplaySettings()
{
    SelectStep(m_step, false);
    m_scanShown = Mux.MuxScan;
    ShowDetails();
}

// Everything shown for the current step, and the list around it.
void CMuxPageLogic::ShowDetails()
{
    const MeasCondition& c = m_cond;
    // The encoding is 0 OFF, 1 ABS, 2 REF%, 3 CH1, which matches kComps.
    m_view.CompChoice = !c.CompOn ? 0 : c.CompRefCh1 != 0 ? 3 : c.CompMode == CompareMode::Abs ? 1 : 2;
    m_view.TermChoices.clear();
    const int terminals = Method() == 0 ? kTerminals4Wire : kTerminals2Wire;
    for (int t = 1; t <= terminals; ++t)
        m_view.TermChoices += FormatC("%d;", t);
    m_view.InstChoices = ModelInfoOf(m_model).MuxInstrument + ";EXT;";
    m_edit.ShowRangeChoice();
    PushChecks();
    // In 2-wire the ranges below 100 Ω cannot be measured, so their zero-adjust entries are not shown.
    m_edit.BuildZeroAdjList(RangeShift(m_cond));
    m_edit.ShowNumbers();
    UpdateControlStates();
    FillStepList();
}

void CMuxPageLogic::PushChecks()
{
    for (const int control : kConditionChecks)
        m_view.Checks[control] = Bound(control).Get();
    for (const int control : kGlobalChecks)
        m_view.Checks[control] = Bound(control).Get();
    for (int control = kMcBeepTone0; control <= kMcBeepCount4; ++control)
        m_view.Checks[control] = Bound(control).Get();
    m_view.Checks[kMcScan] = m_scanShown;
    m_view.Checks[kMcMethod] = Method();
}

void CMuxPageLogic::FillStepList()
{
    for (int row = 0; row < kMuxChannels; ++row)
        FillStepRow(row);
}

void CMuxPageLogic::FillStepRow(int row)
{
    const auto k = static_cast<size_t>(row);
    const bool current = row == m_step;
    const MuxPinSet& pins = current ? m_pins : Mux.Pins(Method())[k];
    const MeasCondition& c = current ? m_cond : Mux.Channels(Method())[k];
    MuxPageView::StepRow& shown = m_view.Steps[k];
    shown.Enable = pins.Enable;
    shown.RangeChoices = RangeChoicesOf(c);
    auto& cells = shown.Cells;
    cells[kScChannel] = FormatC("%d", row + 1);
    cells[kScName] = pins.Name;
    cells[kScUnit] = pins.Unit == 0 ? "UNIT1" : "UNIT2";
    cells[kScTermA] = FormatC("%d", pins.TermA);
    cells[kScTermB] = FormatC("%d", pins.TermB);
    cells[kScInst] = pins.Inst != 0 ? "EXT" : ModelInfoOf(m_model).MuxInstrument;
    cells[kScZeroAll] = pins.ZeroAll != 0 ? "ON" : "OFF";
    cells[kScSpeed] = Pick(kSpeeds, 4, static_cast<int>(c.Speed));
    // The current row uses the pending RangeChoice; other rows use 0 for auto, else stored range +
    // 1. For example, stored range 4 with shift 2 gives choice 5 and list item 3.
    const int rangeChoice = current ? m_view.RangeChoice : c.AutoRange ? 0 : StoredRange(c, m_model) + 1;
    cells[kScRange] = ChoiceAt(shown.RangeChoices, rangeChoice == 0 ? 0 : rangeChoice - RangeShift(c));
    const int comp = current             ? m_view.CompChoice
        : !c.CompOn                      ? 0
        : c.CompRefCh1 != 0              ? 3
        : c.CompMode == CompareMode::Abs ? 1
                                         : 2;
    cells[kScComp] = Pick(kComps, 4, comp);
    // The current row shows the editor's limit texts; other rows format their stored limits.
    const LimitTexts limits = current ? m_edit.ShowLimits() : ShowLimitTexts(c, m_model, StoredRange(c, m_model));
    cells[kScUpper] = limits.Upper;
    cells[kScUpperUnit] = limits.Unit;
    cells[kScLower] = limits.Lower;
    // REF% and CH1 limits are percentages, so the lower unit shows "%".
    cells[kScLowerUnit] = c.CompMode != CompareMode::Abs || (current && comp >= 2) ? "%" : limits.Unit;
    cells[kScPass] = Pick(kPasses, 6, c.PassCondition);
}

void CMuxPageLogic::UpdateControlStates()
{
    const MeasCondition& c = m_cond;
    auto& on = m_view.Enabled;
    for (const int control : kConditionChecks)
        on[control] = true;
    for (const int control : kGlobalChecks)
        on[control] = true;
    // Only the tone controls are set here. Each count control is enabled below only while its tone
    // is not Off.
    for (int control = kMcBeepTone0; control <= kMcBeepCount4; control += 2)
        on[control] = true;
    for (const int control : { int(kMcScan), int(kMcMethod), int(kMcStepList), int(kFcZeroList), int(kMcCopy) })
        on[control] = true;
    on[kMcScanMethod] = m_scanShown != 0;
    m_edit.ControlStates(on);
    // Besides enabling controls, this forces the comparator off in m_cond under auto range or
    // DeltaT.
    if (m_view.RangeChoice == 0 || c.DeltaTOn != 0) {
        m_view.CompChoice = 0;
        m_cond.CompOn = 0;
    }
    on[kMcAtc] = HasAtc(m_model);
    on[kMcAtcSettings] = HasAtc(m_model) && c.AtcOn != 0;
    for (int i = 0; i < kBeepEvents; ++i)
        on[kMcBeepTone0 + 2 * i + 1] = Mux.MuxBeep[static_cast<size_t>(i)].Tone != BeepTone::Off;
    on[kMcPaste] = on[kMcPasteAll] = m_canPaste;
    // Contact check is offered only with method 0.
    on[kFcContactCheck] = Method() == 0;
}

void CMuxPageLogic::Fail(int control, int row, int column, const std::string& text)
{
    ErrorControl = control;
    ErrorRow = row;
    ErrorColumn = column;
    ErrorText = text;
}

void CMuxPageLogic::SelectErrorStep()
{
    // The value kMuxChannels, set by ExchangeStep, means no channel error, so nothing changes.
    if (ErrorStep < 0 || ErrorStep >= kMuxChannels)
        return;
    m_step = ErrorStep;
    SelectStep(m_step, false);
    ShowDetails();
}
