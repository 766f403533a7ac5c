/*
 * Keeps the editable list's state apart from the widget: an edit kind per column, a drop-down
 * choice list per cell, a background and a text colour code per cell in two flat row-major
 * vectors, and the current cell. The widget appends column kinds and sets RowCount and
 * ColumnCount, then calls ResetColours before setting any colour code, because CellIndex accepts
 * only indexes inside the colour vectors. Painting resolves a cell's codes through ColourOf and
 * otherwise falls back to the current-row and current-cell highlights. The move helpers keep
 * navigation inside the grid.
 */
#include "uilogic/list_ctrl_logic.h"

#include <algorithm>

// Resets only the counts and the current cell; ColumnKinds, ComboData and the colour vectors keep
// their contents.
void CListCtrlLogic::Init(int controlId)
{
    ControlId = controlId;
    ColumnCount = 0;
    RowCount = 0;
    CurRow = 0;
    CurCol = 0;
}

void CListCtrlLogic::AppendColumnKind(uint8_t kind)
{
    ColumnKinds.push_back(kind);
    ++ColumnCount;
}

uint8_t CListCtrlLogic::ColumnKind(int column) const
{
    // A column outside the appended kinds reads as kEditNone.
    if (column < 0 || static_cast<size_t>(column) >= ColumnKinds.size())
        return kEditNone;
    return ColumnKinds[static_cast<size_t>(column)];
}

// Every item must end with ";": "1;10;100;" gives three items and "" gives an empty list. "a;b"
// fails because "b" has no ";", and ";;" keeps an empty item. A failure leaves the cell's earlier
// list as it was, since the new list is only stored after the whole text has been parsed.
bool CListCtrlLogic::AddComboItems(int row, int column, const std::string& listText)
{
    stComboBoxData data;
    data.Row = row;
    data.Column = column;
    size_t start = 0;
    while (start < listText.size()) {
        const size_t end = listText.find(';', start);
        if (end == std::string::npos)
            return false; // a part after the last ";"
        const std::string item = listText.substr(start, end - start);
        // At most 25 items of at most 14 characters; the 26th item or a longer one rejects the
        // whole text.
        if (item.size() > stComboBoxData::kMaxItemLength || data.Items.size() == stComboBoxData::kMaxItems)
            return false;
        data.Items.push_back(item);
        start = end + 1;
    }
    // A cell's choices follow the owner's state (a range list after low power is switched on):
    // a new list replaces the cell's old one, so the editor never offers a stale list.
    for (stComboBoxData& existing : ComboData) {
        if (existing.Row == row && existing.Column == column) {
            existing = std::move(data);
            return true;
        }
    }
    ComboData.push_back(std::move(data));
    return true;
}

bool CListCtrlLogic::RemoveComboItems(int row, int column)
{
    const auto found = std::find_if(ComboData.begin(), ComboData.end(),
        [&](const stComboBoxData& data) { return data.Row == row && data.Column == column; });
    // False when the cell has no list, so removing a list twice reports it the second time.
    if (found == ComboData.end())
        return false;
    ComboData.erase(found);
    return true;
}

const stComboBoxData* CListCtrlLogic::ComboFor(int row, int column) const
{
    for (const stComboBoxData& data : ComboData) {
        if (data.Row == row && data.Column == column)
            return &data;
    }
    return nullptr;
}

void CListCtrlLogic::ResetColours()
{
    // Negative counts count as 0. Every code becomes 0, and ColourOf resolves 0 to no colour, so
    // painting falls back to the highlights.
    const size_t cells = static_cast<size_t>(std::max(ColumnCount, 0)) * static_cast<size_t>(std::max(RowCount, 0));
    BackColours.assign(cells, 0);
    TextColours.assign(cells, 0);
}

int CListCtrlLogic::CellIndex(int row, int column) const
{
    // The index is row times ColumnCount plus column: with 3 columns, row 2 column 1 gives 7. It
    // is valid only below the colour vectors' size, so rows added after ResetColours give -1 until
    // it is called again.
    if (row < 0 || column < 0 || column >= ColumnCount)
        return -1;
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(ColumnCount) + static_cast<size_t>(column);
    return index < BackColours.size() ? static_cast<int>(index) : -1;
}

bool CListCtrlLogic::SetBackColour(int row, int column, uint8_t code)
{
    const int index = CellIndex(row, column);
    if (index < 0)
        return false;
    BackColours[static_cast<size_t>(index)] = code;
    return true;
}

bool CListCtrlLogic::SetTextColour(int row, int column, uint8_t code)
{
    const int index = CellIndex(row, column);
    if (index < 0)
        return false;
    TextColours[static_cast<size_t>(index)] = code;
    return true;
}

uint8_t CListCtrlLogic::BackColour(int row, int column) const
{
    const int index = CellIndex(row, column);
    return index < 0 ? 0 : BackColours[static_cast<size_t>(index)];
}

uint8_t CListCtrlLogic::TextColour(int row, int column) const
{
    const int index = CellIndex(row, column);
    return index < 0 ? 0 : TextColours[static_cast<size_t>(index)];
}

// Codes 2 to 9 give fixed colours. Codes 0, 1 and any other code return false and leave `colour`
// untouched, so the caller keeps its default.
bool CListCtrlLogic::ColourOf(uint8_t code, bool background, Rgb& colour)
{
    switch (code) {
    case 2:
        colour = { 255, 0, 0 };
        return true;
    case 3:
        colour = { 0, 255, 0 };
        return true;
    case 4:
        colour = { 0, 0, 255 };
        return true;
    case 5:
        colour = { 255, 255, 255 };
        return true;
    case 6:
        colour = { 0, 0, 0 };
        return background; // as a text code it is the default black
    case 7:
        colour = { 255, 255, 0 };
        return true;
    case 8:
        colour = { 192, 192, 192 };
        return true;
    case 9:
        colour = { 210, 210, 210 };
        return true;
    default:
        return false;
    }
}

CellPaint CListCtrlLogic::PaintCell(int row, int column, const CellPaintState& state) const
{
    CellPaint paint;
    paint.Text = kBlack;
    Rgb text;
    // A text code that does not resolve leaves the text black.
    if (ColourOf(TextColour(row, column), false, text))
        paint.Text = text;
    const uint8_t back = BackColour(row, column);
    // A resolved background code wins over every highlight.
    if (ColourOf(back, true, paint.Background))
        return paint;
    const Rgb rowColour = state.Focused ? kRowFocused : kRowUnfocused;
    const Rgb cellColour = state.Focused ? kCellFocused : kCellUnfocused;
    // Column 0 shows only the row highlight. On the current row, the current column gets the cell
    // highlight unless its code is 1. For example, with CurRow 2, CurCol 3 and focus, (2,3) gets
    // kCellFocused, (2,1) gets kRowFocused and (1,3) gets the window colour.
    if (column == 0) {
        if (row == CurRow)
            paint.Background = rowColour;
        else
            paint.UseWindowColour = true;
    } else if (row != CurRow) {
        paint.UseWindowColour = true;
    } else if (column == CurCol && back != 1) {
        paint.Background = cellColour;
    } else {
        paint.Background = rowColour;
    }
    return paint;
}

CellPaint CListCtrlLogic::PaintWholeRow(int row) const
{
    CellPaint paint;
    paint.Text = kBlack;
    Rgb text;
    if (ColourOf(TextColour(row, 0), false, text))
        paint.Text = text;
    if (!ColourOf(BackColour(row, 0), true, paint.Background))
        paint.UseWindowColour = true;
    return paint;
}

int CListCtrlLogic::ColumnAfterHorizontalMove(int delta) const
{
    // Clamps to 1 through ColumnCount-1, so column 0 is never reached. With CurCol 4, delta 3 and
    // 6 columns the result is 5; with 0 or 1 columns it is 1.
    return std::clamp(CurCol + delta, 1, std::max(ColumnCount - 1, 1));
}

int CListCtrlLogic::RowAfterVerticalMove(int delta, int rowCount) const
{
    // Checks against the caller's rowCount, not RowCount.
    const int row = CurRow + delta;
    if (row < 0 || row >= rowCount)
        return -1;
    return row;
}
