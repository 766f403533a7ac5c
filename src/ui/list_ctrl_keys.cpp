/*
 * Key presses reach keyPressEvent, which passes each one to HandleKey. HandleKey sends Enter,
 * Up/Down, Left/Right and every other key to helpers that move the current row and column kept in
 * m_logic, or that open, post and close the cell editor. A true return means the key was used up.
 * On false, keyPressEvent emits ListExActivity and then hands the key to QTableWidget, except for
 * Left and Right. The helpers judge the editor's state from m_editorClosed, m_editorKind and
 * m_editor.
 */
#include "ui/list_ctrl_ex.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

// The list's keyboard: moving between rows and cells, and typing into a cell starts its editor.

void CListCtrlEx::MoveToRow(int row)
{
    emit ListExRowChanged(m_logic.ControlId, row);
    m_logic.CurRow = row;
    selectRow(row);
    setFocus();
    // CurCol may be negative when no column is current; std::max makes column 0 the scroll target
    // in that case.
    scrollTo(model()->index(row, std::max(m_logic.CurCol, 0)));
    viewport()->update();
}

bool CListCtrlEx::HandleEnter()
{
    // With no editor open, Enter starts editing the current cell; focus moves only if BeginEdit
    // really left an editor open.
    if (m_editorClosed) {
        scrollTo(model()->index(m_logic.CurRow, std::max(m_logic.CurCol, 0)));
        BeginEdit(m_logic.CurRow, m_logic.CurCol);
        if (m_editor != nullptr && !m_editorClosed)
            m_editor->setFocus();
        return true;
    }
    // A button editor is pressed, not committed, and the row stays where it is.
    if (m_editorKind == kEditButton) {
        PostButton();
        return true;
    }
    // Any other editor is committed first; then the cursor steps down one row, except on the last
    // row, where it stays.
    EndEditAndPost();
    if (m_logic.CurRow < rowCount() - 1)
        MoveToRow(m_logic.CurRow + 1);
    return true;
}

bool CListCtrlEx::HandleVertical(int delta)
{
    if (!m_editorClosed) {
        // While a combo is open, Up and Down change its choice, clamped to the list: at index 0,
        // delta -1 stays at 0.
        if (auto* combo = qobject_cast<QComboBox*>(m_editor.data())) {
            combo->setCurrentIndex(std::clamp(combo->currentIndex() + delta, 0, combo->count() - 1));
            return true;
        }
        if (m_editorKind == kEditButton) {
            PostButton();
            return true;
        }
        EndEditAndPost();
    }
    // A negative result means the row does not change.
    const int row = m_logic.RowAfterVerticalMove(delta, rowCount());
    if (row >= 0)
        MoveToRow(row);
    return true;
}

void CListCtrlEx::HandleHorizontal(int delta)
{
    // An open edit is committed before the column changes.
    EndEditAndPost();
    m_logic.CurCol = m_logic.ColumnAfterHorizontalMove(delta);
    viewport()->update();
}

bool CListCtrlEx::HandleTyping(QKeyEvent* event)
{
    // Typing opens an editor only on a closed, writable edit-box column; every other key passes
    // through.
    if (!m_editorClosed || m_logic.ColumnKind(m_logic.CurCol) != kEditBox || m_logic.ReadOnly != 0)
        return false;
    if (event->key() == Qt::Key_F2) {
        BeginEdit(m_logic.CurRow, m_logic.CurCol);
    } else {
        const QString typed = event->text();
        // Only a single ASCII letter or digit starts an edit; punctuation, accented letters and
        // empty text are left to the table.
        if (typed.size() != 1 || !typed.at(0).isLetterOrNumber() || typed.at(0).unicode() > 0x7F)
            return false;
        BeginEdit(m_logic.CurRow, m_logic.CurCol);
        auto* edit = qobject_cast<QLineEdit*>(m_editor.data());
        // If the editor is not a line edit, the key is still used up but the character is not
        // inserted.
        if (edit == nullptr)
            return true;
        edit->setText(typed); // the typed character replaces the text, caret after it
        edit->setCursorPosition(1);
    }
    if (m_editor != nullptr)
        m_editor->setFocus();
    return true;
}

bool CListCtrlEx::HandleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return HandleEnter();
    case Qt::Key_Up:
        return HandleVertical(-1);
    case Qt::Key_Down:
        return HandleVertical(1);
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!m_editorClosed && m_editorKind == kEditBox)
            return false; // the edit box moves its caret
        HandleHorizontal(event->key() == Qt::Key_Left ? -1 : 1);
        // False lets keyPressEvent emit activity; keyPressEvent then skips the table's own
        // handling.
        return false;
    default:
        return HandleTyping(event);
    }
}

void CListCtrlEx::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event))
        return;
    emit ListExActivity(m_logic.ControlId);
    // Left and Right have done their move; the table's own handling would move the selection again.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
        return;
    QTableWidget::keyPressEvent(event);
}
