/*
 * Builds and refreshes the MUX settings page's step list and zero-adjust list, and passes their
 * edits to m_logic. BuildLists creates both lists, fills the drop-down choices that never change,
 * and connects row checks, row changes and cell changes to handlers. Each handler hands the edit
 * to m_logic and then calls Refresh. RefreshStepList copies m_logic.View() into the step list,
 * re-sending the term and range choices only when they differ from the strings cached in
 * m_termList and m_rangeLists. When the logic refuses a change, ReportSettingsError selects the
 * step in error and shows the message through ShowPageError.
 */
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include "ui/list_ctrl_ex.h"
#include "ui/mux_set_dlg.h"
#include "ui/ui_common.h"

namespace {

// The step list's height fits this many rows; the other kMuxChannels rows are reached by
// scrolling.
constexpr int kVisibleSteps = 12;

// The choices of the step list's drop-down columns that do not depend on the row.
constexpr std::pair<int, const char*> kFixedChoices[] = { { kScUnit, "UNIT1;UNIT2;" }, { kScZeroAll, "OFF;ON;" },
    { kScSpeed, "SLOW2;SLOW1;MED;FAST;" }, { kScComp, "OFF;ABS;REF%;CH1;" }, { kScPass, "OFF;Hi;IN;Lo;Hi-Lo;ALL;" } };

} // namespace

// Builds the lists once. The rows and their fixed drop-down items are set here, while the TermA,
// TermB and Range items are filled later by RefreshStepList because they depend on the view.
void CMuxSetDlg::BuildLists()
{
    // The order of these columns fixes their indices, which kFixedChoices and the kSc column
    // constants address, so the two must stay in step.
    m_stepList = MakePageList(this, kMcStepList,
        { { "Enable", 45, kEditNone }, { "CH", 30, kEditNone }, { "CH Name", 63, kEditBox },
            { "MUX Unit", 62, kEditDropDown }, { "TermA", 47, kEditDropDown }, { "TermB", 47, kEditDropDown },
            { "Inst.", 63, kEditDropDown }, { "0ALL", 40, kEditDropDown }, { "Speed", 60, kEditDropDown },
            { "Range", 55, kEditDropDown }, { "Comp", 48, kEditDropDown }, { "Upp/Ref", 56, kEditBox },
            { "Unit", 44, kEditNone }, { "Low/%", 56, kEditBox }, { "Unit", 44, kEditNone },
            { "Pass Conditions", 62, kEditDropDown } },
        kVisibleSteps);
    m_stepList->setFixedWidth(m_stepList->width() + 20); // room for the scroll bar of 42 rows
    // The rows must exist before AddComboItems and RowCheck address them.
    m_stepList->SetRowCount(kMuxChannels);
    // The Inst. choices are read from the view once, at build time; RefreshStepList does not renew
    // them.
    const std::string inst = m_logic.View().InstChoices;
    for (int row = 0; row < kMuxChannels; ++row) {
        for (const auto& [column, choices] : kFixedChoices)
            (void)m_stepList->AddComboItems(row, column, choices); // fixed lists within the limits
        (void)m_stepList->AddComboItems(row, kScInst, QString::fromStdString(inst)); // every row exists
        // RowCheck creates the row's check box in column 0 on first call; clicked is emitted only
        // by the user, so setChecked in RefreshStepList does not come back here.
        connect(RowCheck(m_stepList, row), &QCheckBox::clicked, this, [this, row](bool on) {
            m_logic.CheckStepRow(row, on);
            Refresh();
        });
    }
    m_stepList->ResetColours();
    // The signal's first argument is dropped; only the new row is passed on.
    connect(m_stepList, &CListCtrlEx::ListExRowChanged, this, [this](int, int row) { OnRowChanged(row); });
    connect(m_stepList, &CListCtrlEx::ListExCellChanged, this,
        [this](int id, int row, int column, int index) { OnCellChanged(id, row, column, index); });
    m_zeroList = MakePageList(this, kFcZeroList,
        { { "Enable", 50, kEditNone }, { "Range", 50, kEditNone }, { "Value", 65, kEditBox },
            { "Unit", 44, kEditNone } },
        kZeroAdjSlots);
    connect(m_zeroList, &CListCtrlEx::ListExCellChanged, this,
        [this](int id, int row, int column, int index) { OnCellChanged(id, row, column, index); });
    // Any activity in a list gives that list the keyboard focus; each lambda captures its own list
    // pointer.
    for (CListCtrlEx* list : { m_stepList, m_zeroList })
        connect(list, &CListCtrlEx::ListExActivity, this, [list](int) { list->setFocus(); });
}

// Writes the view into the step list, touching only what changed, and then brings the selection to
// the logic's current step.
void CMuxSetDlg::RefreshStepList()
{
    const MuxPageView& view = m_logic.View();
    // The term choices are shared by every row, so one cached string decides whether TermA and
    // TermB are refilled on all rows; comparing first avoids re-adding the items on each refresh.
    if (view.TermChoices != m_termList) {
        m_termList = view.TermChoices;
        for (int row = 0; row < kMuxChannels; ++row) {
            (void)m_stepList->AddComboItems(row, kScTermA, QString::fromStdString(m_termList)); // every row exists
            (void)m_stepList->AddComboItems(row, kScTermB, QString::fromStdString(m_termList)); // every row exists
        }
    }
    for (int row = 0; row < kMuxChannels; ++row) {
        // view.Steps is indexed by row, so it must hold at least kMuxChannels entries.
        const MuxPageView::StepRow& step = view.Steps[static_cast<size_t>(row)];
        // The Range choices follow the channel's low power, precision and the method.
        if (step.RangeChoices != m_rangeLists[static_cast<size_t>(row)]) {
            m_rangeLists[static_cast<size_t>(row)] = step.RangeChoices;
            // Every row exists.
            (void)m_stepList->AddComboItems(row, kScRange, QString::fromStdString(step.RangeChoices));
        }
        QCheckBox* check = RowCheck(m_stepList, row);
        // Blocks the box's signals while the view's state is written, so the update is not taken
        // as an edit.
        const QSignalBlocker blocker(check);
        check->setChecked(step.Enable != 0);
        // Starts after column 0, which holds the check box, and writes a cell only when its text
        // differs.
        for (int column = kScChannel; column < kStepColumns; ++column) {
            const QString text = QString::fromStdString(step.Cells[static_cast<size_t>(column)]);
            if (m_stepList->CellText(row, column) != text)
                m_stepList->SetCellText(row, column, text);
        }
    }
    const int step = m_logic.CurrentStep();
    // Reselects when the cursor is on another row or the step's row has lost its selection; CurRow
    // is set first so the list's cursor and selection agree on the step.
    if (m_stepList->CurRow() != step || !m_stepList->selectionModel()->isRowSelected(step, {})) {
        m_stepList->Logic().CurRow = step;
        m_stepList->selectRow(step);
    }
}

void CMuxSetDlg::OnRowChanged(int row)
{
    // A refused change falls through to ReportSettingsError; either way the page is refreshed from
    // the logic.
    if (!m_logic.ChangeRow(row)) {
        Refresh(); // the row of the step kept becomes current again
        ReportSettingsError();
        return;
    }
    Refresh();
}

// controlId tells the two lists apart. Step edits also pass the drop-down index, while zero-list
// edits are applied and ended at once.
void CMuxSetDlg::OnCellChanged(int controlId, int row, int column, int index)
{
    if (controlId == kMcStepList) {
        m_logic.EndStepEdit(row, column, m_stepList->CellText(row, column).toStdString(), index);
    } else {
        m_logic.EditZeroCell(row, m_zeroList->CellText(row, column).toStdString());
        m_logic.EndZeroEdit();
    }
    Refresh();
}

void CMuxSetDlg::ReportSettingsError()
{
    // An ErrorStep below kMuxChannels names a step row: that step is selected, the list is
    // refreshed to show it, and its first cell is marked before the message.
    if (m_logic.ErrorStep < kMuxChannels) {
        m_logic.SelectErrorStep();
        Refresh();
        ReportListError(m_stepList, m_logic.CurrentStep(), 0);
    }
    ShowPageError(this, m_prompt, m_logic.ErrorControl, m_logic.ErrorRow, m_logic.ErrorColumn, m_logic.ErrorText);
}
