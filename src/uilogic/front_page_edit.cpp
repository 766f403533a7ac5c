/*
 * Reacts to the operator's single edits on the front page. Check boxes and choices first read the
 * typed texts, then route exclusive features through the Turn and Choose rules. The resulting
 * state is applied to both Front and the edit helper, and the page is redisplayed while keeping
 * what was typed. Text edits are stored as typed, and only scaling A and the unit text act at
 * once. Leaving an edit reads and shows the numbers, and BIN cell edits are collected when the
 * table edit ends.
 */
#include "uilogic/front_page_logic.h"

#include "base/numeric_locale.h"
#include "settings/model_info.h"
#include "uilogic/field_exchange.h"

// Statistics and BIN are held in Front rather than in the edit helper, so they are laid over its
// state here and written back by ApplyExclusion.
ExclusionState CFrontPageLogic::Exclusions() const
{
    ExclusionState state = m_edit.Exclusions();
    state.Statistics = Front.Statistics != 0;
    state.BinOn = Front.BinOn != 0;
    return state;
}

void CFrontPageLogic::ApplyExclusion(const std::string& refusal, const ExclusionState& state)
{
    Front.Statistics = state.Statistics ? 1 : 0;
    Front.BinOn = state.BinOn ? 1 : 0;
    m_edit.ApplyExclusion(refusal, state);
}

void CFrontPageLogic::RedisplayAfter(bool textsRead, const std::map<int, std::string>& typed)
{
    DisplaySettings();
    m_edit.KeepTyped(textsRead, typed);
}

void CFrontPageLogic::SetCheck(int control, bool on)
{
    // The texts are copied before ReadTexts so that RedisplayAfter can put back what the operator
    // typed once DisplaySettings has redrawn the page.
    const std::map<int, std::string> typed = m_view.Texts;
    const bool textsRead = m_edit.ReadTexts();
    ExclusionState state = Exclusions();
    switch (control) {
    case kFcDeltaT:
        ApplyExclusion(TurnDeltaT(state, on), state);
        break;
    case kFcTc:
        ApplyExclusion(TurnTc(state, on), state);
        break;
    case kFcStatistics:
        ApplyExclusion(TurnStatistics(state, on), state);
        break;
    case kFcBin:
        ApplyExclusion(TurnBin(state, on), state);
        break;
    default:
        // Any other check goes first to the condition's own checks. Only when SetConditionCheck
        // does not take it is a bound setting of Front looked up, and an unknown control changes
        // nothing.
        if (m_edit.SetConditionCheck(control, on))
            break;
        if (const CIntField setting = BoundSetting(Front, control))
            setting.Set(on ? 1 : 0);
        break;
    }
    RedisplayAfter(textsRead, typed);
}

void CFrontPageLogic::Choose(int control, int index)
{
    const std::map<int, std::string> typed = m_view.Texts;
    const bool textsRead = m_edit.ReadTexts();
    ExclusionState state = Exclusions();
    if (control == kFcRange) {
        // Index 0 is AUTO and may be refused, which leaves RangeChoice at its old value; any other
        // index is always taken.
        if (index == 0) {
            const std::string refusal = ChooseAutoRange(state);
            if (!refusal.empty())
                m_prompt.ShowMessage(refusal);
            else
                m_view.RangeChoice = 0;
        } else {
            m_view.RangeChoice = index;
        }
        // CollectRange runs only when RangeChoice now equals the chosen index; after a refused
        // AUTO, that holds only if AUTO was already chosen.
        if (m_view.RangeChoice == index)
            m_edit.CollectRange();
    } else if (control == kFcComparator) {
        // The state is applied even on refusal, because ChooseComparator has then reset the choice
        // to OFF. An accepted nonzero index also turns the comparator on: 2 selects REF% and 1
        // selects ABS.
        const std::string refusal = ChooseComparator(state, index);
        ApplyExclusion(refusal, state);
        if (refusal.empty() && index != 0) {
            Front.Cond.CompOn = 1;
            Front.Cond.CompMode = index == 2 ? CompareMode::RefPercent : CompareMode::Abs;
        }
    } else if (const CIntField setting = BoundSetting(Front, control)) {
        setting.Set(index);
    }
    RedisplayAfter(textsRead, typed);
}

void CFrontPageLogic::EditText(int control, const std::string& text)
{
    m_view.Texts[control] = text;
    // Only scaling A and the unit text take effect while typing and redraw the BIN table and
    // comparator; every other control waits for LeaveEdit.
    if (control == kFcScalingA) {
        double value = 0.0;
        std::string message;
        if (!ExchangeDouble(text, value, message))
            return; // not yet a number (a lone sign, "2e"): wait for the next keystroke
        Front.Cond.ScalingA = value;
    } else if (control == kFcUnitText) {
        if (!m_edit.TypeUnitText(text))
            return;
        if (text.size() > kMaxUnitText)
            Fail(kFcUnitText, 0, 0, FormatC(kUnitLength, static_cast<int>(kMaxUnitText)));
    } else {
        return;
    }
    ShowBinTable();
    ShowComparator();
}

void CFrontPageLogic::LeaveEdit(int control)
{
    (void)control; // every control of the page is handled alike
    // If a text does not read, ErrorText is shown and nothing is redisplayed, so the typed texts
    // stay on the page.
    if (!m_edit.ReadTexts()) {
        m_prompt.ShowMessage(ErrorText);
        return;
    }
    if (CollectComparator())
        ShowComparator(); // a refused limit stays as typed for the page check to report
    m_edit.ShowNumbers();
}

void CFrontPageLogic::EditBinCell(int row, int column, const std::string& text)
{
    // Columns 2, 3 and 5 are the mode, upper and lower cells that CollectBinTable reads; any other
    // column is ignored.
    FrontPageView::BinRow& cell = m_view.Bin[static_cast<size_t>(row)];
    if (column == 2)
        cell.Mode = text;
    else if (column == 3)
        cell.Upper = text;
    else if (column == 5)
        cell.Lower = text;
}

void CFrontPageLogic::CheckBinRow(int row, bool on)
{
    m_view.Bin[static_cast<size_t>(row)].On = on ? 1 : 0;
}

// A refused cell keeps the operator's text so that the page check reports it.
void CFrontPageLogic::EndBinEdit()
{
    // The typed cells are saved first because ShowBinTable rewrites every row from Front.
    const std::array<FrontPageView::BinRow, kBinBits> before = m_view.Bin;
    const bool ok = CollectBinTable();
    ShowBinTable();
    for (size_t i = 0; !ok && i < kBinBits; ++i) {
        if (m_binFailed[i])
            m_view.Bin[i] = before[i];
    }
}
