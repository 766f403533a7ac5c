/*
 * Applies the operator's edits on the MUX page: checks, choices, texts, step-list cells, row and
 * method switches, copy and paste. Edits land in the working copies m_cond and m_pins of the
 * current step. Before another step or method is loaded, the typed entries are taken by
 * ExchangeStep and stored into Mux by SelectStep(..., true). Most handlers end with ShowDetails so
 * that the view follows the data.
 */
#include "uilogic/mux_page_logic.h"

#include <cstdlib>

#include "base/numeric_locale.h"
#include "settings/model_info.h"
#include "uilogic/field_exchange.h"

void CMuxPageLogic::SetCheck(int control, bool on)
{
    // The typed texts are copied before anything else, because the redisplay rewrites
    // m_view.Texts. KeepTyped then restores them using this copy and whether ReadTexts succeeded.
    const std::map<int, std::string> typed = m_view.Texts;
    const bool textsRead = m_edit.ReadTexts();
    // The state before the change is passed next to the state that TurnDeltaT, TurnTc or TurnAtc
    // return for the new check.
    ExclusionState state = m_edit.Exclusions();
    switch (control) {
    case kFcDeltaT:
        m_edit.ApplyExclusion(TurnDeltaT(state, on), state);
        break;
    case kFcTc:
        m_edit.ApplyExclusion(TurnTc(state, on), state);
        break;
    case kMcAtc:
        if (HasAtc(m_model))
            m_edit.ApplyExclusion(TurnAtc(state, on), state);
        else
            m_cond.AtcOn = 0;
        break;
    default:
        // The editor handles condition checks first. Any other control falls back to its bound
        // field, and a control with no bound field is ignored.
        if (m_edit.SetConditionCheck(control, on))
            break;
        if (const CIntField setting = Bound(control))
            setting.Set(on ? 1 : 0);
        break;
    }
    RedisplayAfter(textsRead, typed);
}

void CMuxPageLogic::RedisplayAfter(bool textsRead, const std::map<int, std::string>& typed)
{
    ShowDetails();
    m_edit.KeepTyped(textsRead, typed);
}

void CMuxPageLogic::Choose(int control, int index)
{
    if (control == kMcMethod) {
        (void)ChangeMethod(index); // a refusal is recorded for the page to report
        return;
    }
    const std::map<int, std::string> typed = m_view.Texts;
    const bool textsRead = m_edit.ReadTexts();
    if (const CIntField setting = Bound(control))
        setting.Set(index);
    RedisplayAfter(textsRead, typed);
}

void CMuxPageLogic::EditText(int control, const std::string& text)
{
    // Only the text is stored here; numbers are read when the field is left.
    m_view.Texts[control] = text;
    if (control == kFcUnitText)
        (void)m_edit.TypeUnitText(text); // a refused text is emptied with its message; nothing else to do
}

void CMuxPageLogic::LeaveEdit(int control)
{
    (void)control; // every control of the page is handled alike
    // When an entry does not read, ErrorText (filled through the Fail callback the editor was
    // built with) is shown, and the numbers and row are not refreshed.
    if (!m_edit.ReadTexts()) {
        m_prompt.ShowMessage(ErrorText);
        return;
    }
    m_edit.ShowNumbers();
    FillStepRow(m_step);
}

bool CMuxPageLogic::ChangeRow(int row)
{
    // Choosing the same row or an out-of-range row counts as success and changes nothing.
    if (row == m_step || row < 0 || row >= kMuxChannels)
        return true;
    // The step's entries must be taken before another step is loaded over them.
    if (!ExchangeStep())
        return false;
    Mux.MuxScan = m_scanShown;
    SelectStep(m_step, true);
    // The order matters: the old step is stored under the old m_step before m_step moves, and only
    // then is the new step loaded.
    m_step = row;
    SelectStep(row, false);
    m_scanShown = Mux.MuxScan;
    ShowDetails();
    return true;
}

bool CMuxPageLogic::ChangeMethod(int method)
{
    // Only methods 0 and 1 exist; anything else is ignored as success.
    if (method == Method() || method < 0 || method > 1)
        return true;
    if (!ExchangeStep())
        return false;
    SelectStep(m_step, true);
    bool ok = true;
    auto& channels = Mux.Channels(Method());
    // CheckChannel runs before '&& ok', so every channel is checked and the recorded error is that
    // of the last failing channel.
    for (int k = 0; k < kMuxChannels; ++k)
        ok = CheckChannel(channels[static_cast<size_t>(k)], k) && ok;
    if (!ok) {
        // On a refusal the method check is put back to the method still in force.
        m_view.Checks[kMcMethod] = Method();
        return false;
    }
    Mux.MuxMeasMethod = method;
    // Copy must be repeated after a method change before Paste is offered again.
    m_canPaste = false;
    SelectStep(m_step, false);
    ShowDetails();
    return true;
}

void CMuxPageLogic::CheckStepRow(int row, bool on)
{
    if (row < 0 || row >= kMuxChannels)
        return;
    // The current step is also written to m_pins; otherwise a later store of m_pins would
    // overwrite this flag in Mux.
    Mux.Pins(Method())[static_cast<size_t>(row)].Enable = on ? 1 : 0;
    if (row == m_step)
        m_pins.Enable = on ? 1 : 0;
    FillStepRow(row);
}

void CMuxPageLogic::CollectPinCell(int column, const std::string& text)
{
    MuxPinSet& p = m_pins;
    switch (column) {
    case kScName:
        if (!ValidUnitCharacters(text)) {
            m_prompt.ShowMessage(kUnitCharacters);
            // A name with bad characters falls back to the 1-based default; for example, step 2
            // becomes "CH3".
            p.Name = FormatC("CH%d", m_step + 1);
        } else {
            p.Name = text.substr(0, kMaxChannelName);
        }
        break;
    case kScUnit:
        // Any text other than "UNIT1" stores unit 1, the second unit. Likewise, any text other
        // than "ON" turns ZeroAll off.
        p.Unit = text == "UNIT1" ? 0 : 1;
        break;
    case kScTermA:
        p.TermA = std::atoi(text.c_str());
        break;
    case kScTermB:
        p.TermB = std::atoi(text.c_str());
        break;
    case kScInst:
        p.Inst = IsInstrumentName(text) ? 0 : 1;
        break;
    case kScZeroAll:
        p.ZeroAll = text == "ON" ? 1 : 0;
        break;
    default:
        break;
    }
    // Each pin cell stores the whole pin set of the current step back into Mux.
    Mux.Pins(Method())[static_cast<size_t>(m_step)] = m_pins;
}

void CMuxPageLogic::EditRangeCell(int index)
{
    // Entry 0 is AUTO. Entry 1 is range RangeShift, and choice stores range + 1. With a shift of
    // 2, entry 1 gives choice 3 (range 2).
    int choice = index == 0 ? 0 : index + RangeShift(m_cond);
    if (m_view.CompChoice != 0) {
        m_prompt.ShowMessage(kRangeLocked);
        // While the comparator is on, the range stays at the stored range.
        choice = m_edit.StoredRange() + 1;
    }
    m_view.RangeChoice = choice;
    m_edit.CollectRange();
}

void CMuxPageLogic::EditCompCell(int index)
{
    int choice = index;
    // The comparator needs a fixed range and DeltaT off. CH1 (choice 3) cannot apply to the first
    // channel, so it drops to ABS (choice 1).
    if (index != 0 && (m_view.RangeChoice == 0 || m_cond.DeltaTOn != 0)) {
        choice = 0;
        m_prompt.ShowMessage(kMuxComparatorRefused);
    } else if (index == 3 && m_step == 0) {
        choice = 1;
        m_prompt.ShowMessage(kCh1Refused);
    }
    m_view.CompChoice = choice;
}

void CMuxPageLogic::EndStepEdit(int row, int column, const std::string& text, int index)
{
    if (row < 0 || row >= kMuxChannels || column < 0 || column >= kStepColumns)
        return;
    auto& cells = m_view.Steps[static_cast<size_t>(row)].Cells;
    if (row != m_step) {
        m_prompt.ShowMessage(kOtherRowEdited);
        FillStepRow(row);
        return;
    }
    if (column >= kScName && column <= kScZeroAll) {
        CollectPinCell(column, text);
        FillStepRow(row);
        return;
    }
    if (column == kScSpeed) {
        m_cond.Speed = static_cast<MeasSpeed>(index);
    } else if (column == kScRange) {
        EditRangeCell(index);
    } else if (column == kScComp) {
        EditCompCell(index);
    } else if (column == kScUpper || column == kScLower) {
        // The raw limit text goes into the cell; CollectComparator reads it below.
        cells[static_cast<size_t>(column)] = text;
    } else if (column == kScPass) {
        m_cond.PassCondition = index;
    } else {
        return;
    }
    // The text is kept before ShowDetails rewrites the cells, so that an unread limit can be put
    // back.
    const std::string typed = text;
    const bool read = CollectComparator();
    // The condition is stored even when the limits did not read.
    Mux.Channels(Method())[static_cast<size_t>(m_step)] = m_cond;
    ShowDetails();
    if (!read) // a limit that does not read stays as typed for the page check to report
        m_view.Steps[static_cast<size_t>(row)].Cells[static_cast<size_t>(column)] = typed;
}

void CMuxPageLogic::Copy(const std::array<bool, kPasteItems>& items)
{
    // The clip is a snapshot of the current step; later edits do not change it.
    m_clip.Items = items;
    m_clip.Pins = m_pins;
    m_clip.Cond = m_cond;
    m_canPaste = false;
    // Paste is offered only when at least one item is chosen.
    for (const bool item : items)
        m_canPaste = m_canPaste || item;
    UpdateControlStates();
}

void CMuxPageLogic::Paste()
{
    if (!m_canPaste)
        return;
    (void)CollectSettings(); // stores the step; a channel's error is reported when the dialog checks
    // PasteInto changes m_pins and m_cond directly, which CollectSettings has just reloaded from
    // Mux; the next line stores the result.
    const std::string refused = PasteInto(m_model, m_clip, m_pins, m_cond, m_step);
    SelectStep(m_step, true);
    ShowDetails();
    if (!refused.empty())
        m_prompt.ShowMessage(std::string(kNotPasted) + "\n " + refused);
}

void CMuxPageLogic::PasteToAll()
{
    if (!m_canPaste)
        return;
    (void)CollectSettings(); // stores the step; a channel's error is reported when the dialog checks
    std::string message = kNotPasted;
    bool anyRefused = false;
    for (int k = 0; k < kMuxChannels; ++k) {
        const auto i = static_cast<size_t>(k);
        // Every channel, the current one included, is pasted in Mux itself. The current step is
        // then reloaded so that the working copies show the result. Each refused channel adds a
        // line such as "CH3 : Range".
        const std::string refused = PasteInto(m_model, m_clip, Mux.Pins(Method())[i], Mux.Channels(Method())[i], k);
        if (!refused.empty()) {
            message += FormatC("\nCH%d : ", k + 1) + refused;
            anyRefused = true;
        }
    }
    SelectStep(m_step, false);
    ShowDetails();
    if (anyRefused)
        m_prompt.ShowMessage(message);
}

MeasCondition CMuxPageLogic::ConditionForAtc()
{
    (void)ExchangeStep(); // an entry that does not read stays as typed for the page check to report
    return m_cond;
}

void CMuxPageLogic::ApplyAtc(const MeasCondition& condition)
{
    // The whole condition is replaced and stored into Mux at once.
    m_cond = condition;
    Mux.Channels(Method())[static_cast<size_t>(m_step)] = m_cond;
    ShowDetails();
}
