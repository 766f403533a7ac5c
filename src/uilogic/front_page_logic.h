#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/user_prompt.h"
#include "settings/meas_set_data.h"
#include "uilogic/condition_editor.h"
#include "uilogic/condition_logic.h"

// Everything the page's controls show, filled by the logic and pushed to the widgets at once.
struct FrontPageView : ConditionView {
    struct BinRow {
        int On = 0;
        std::string Mode, Upper, UpperUnit, Lower, LowerUnit;
    };
    std::vector<std::string> RangeItems;
    std::array<BinRow, kBinBits> Bin {};
};

// The front page without widgets: it holds the edited conditions, decides what every control
// shows and which may be used, applies each edit by the page's rules and checks the whole page.
// The condition's own rules are the condition editor's, which the MUX page shares.
class CFrontPageLogic {
public:
    CFrontPageLogic(int32_t model, IUserPrompt& prompt);
    CFrontPageLogic(const CFrontPageLogic&) = delete;
    CFrontPageLogic& operator=(const CFrontPageLogic&) = delete;

    int32_t Model() const { return m_model; }
    FrontSetData Front;
    const FrontPageView& View() const { return m_view; }

    void DisplaySettings();
    void UpdateControlStates();
    [[nodiscard]] bool CollectSettings();

    // One operator edit each; the view is refreshed afterwards.
    void SetCheck(int control, bool on);
    void Choose(int control, int index);
    void EditText(int control, const std::string& text); // a keystroke
    void LeaveEdit(int control); // focus left an edit
    void EditBinCell(int row, int column, const std::string& text);
    void CheckBinRow(int row, bool on);
    void EndBinEdit();
    void EditZeroCell(int row, const std::string& text) { m_edit.EditZeroCell(row, text); }
    void CheckZeroRow(int row, bool on) { m_edit.CheckZeroRow(row, on); }
    void EndZeroEdit() { m_edit.EndZeroEdit(); }

    int ErrorControl = 0;
    int ErrorRow = 0;
    int ErrorColumn = 0;
    std::string ErrorText;

    // The rules the widgets and tests need.
    int RangeCount() const { return m_edit.RangeCount(); }
    int ZeroAdjCount() const { return m_edit.ZeroAdjCount(); }
    bool LowPowerApplies() const { return m_edit.LowPowerApplies(); }
    int CurrentRange() const { return m_edit.StoredRange(); }

private:
    void FillRangeList();
    void ShowBinTable();
    void ShowComparator();
    void PushChecks();
    [[nodiscard]] bool CheckNumbers();
    [[nodiscard]] bool CollectBinTable();
    [[nodiscard]] bool CollectComparator();
    void ApplyExclusion(const std::string& refusal, const ExclusionState& state);
    ExclusionState Exclusions() const;
    void Fail(int control, int row, int column, const std::string& text);
    void RedisplayAfter(bool textsRead, const std::map<int, std::string>& typed);

    int32_t m_model;
    IUserPrompt& m_prompt;
    FrontPageView m_view;
    CConditionEditor m_edit;
    // The texts last shown in the limit cells: a text the operator left alone keeps its count
    // (a clipped display such as 99999.9 must not be read back as the limit).
    std::array<std::string, kBinBits> m_shownUpper, m_shownLower;
    std::array<bool, kBinBits> m_binFailed {};
};

// The setting a check box or drop list of the page is bound to; null for any other control.
CIntField BoundSetting(FrontSetData& front, int control);
