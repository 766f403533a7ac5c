/*
 * A Qt table that behaves as a report list with in-place editors: at most one editor widget at a
 * time lies over the current cell, its kind taken from the column's edit kind in CListCtrlLogic.
 * Mouse clicks, the wheel, scroll-bar actions, header resizing and focus leaving all end the open
 * edit through EndEdit, which writes the value into the cell and emits ListExCellChanged;
 * ListExEditEnd is then posted through the event loop. The logic object holds the current cell,
 * the read-only flag, the per-cell drop-down choices and the colour codes, and CColourDelegate
 * paints every cell from them. When an edit ends its editor is only hidden; BeginEdit deletes it
 * when it opens the next one.
 */
#include "ui/list_ctrl_ex.h"
#include "ui/ui_common.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Row height in pixels, also the unit for how many drop-down entries are shown.
constexpr int kRowHeight = 18;
// Pixels added to the cell height when sizing a drop-down list: an 18-pixel cell gives (18 + 200)
// / 18 = 12 visible entries.
constexpr int kDropDownExtraHeight = 200;

QColor ColourOf(const Rgb& rgb)
{
    return QColor(rgb.R, rgb.G, rgb.B);
}

// Paints every cell from the list's colour codes; the system selection highlight never shows.
class CColourDelegate final : public QStyledItemDelegate {
public:
    explicit CColourDelegate(CListCtrlEx* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CListCtrlLogic& logic = m_list->Logic();
        CellPaintState state;
        state.ReadOnly = logic.ReadOnly != 0;
        // The selection is read from the list's own model rather than from option.state, which is
        // why the system highlight never shows.
        state.RowSelected = m_list->selectionModel() != nullptr
            && m_list->selectionModel()->isRowSelected(index.row(), index.parent());
        // Focus in the open editor still counts as focus, so the row keeps its focused look while
        // a cell is being edited.
        state.Focused = m_list->hasFocus() || (m_list->Editor() != nullptr && m_list->Editor()->hasFocus());
        // PaintsCellByCell decides from the state whether colours come from the single cell or
        // from the whole row's entry.
        const CellPaint paint = CListCtrlLogic::PaintsCellByCell(state)
            ? logic.PaintCell(index.row(), index.column(), state)
            : logic.PaintWholeRow(index.row());
        QColor background = paint.UseWindowColour ? option.palette.color(QPalette::Base) : ColourOf(paint.Background);
        // A selected row is tinted only where no own colour is set; an explicit background code
        // wins over the selection.
        if (state.RowSelected && paint.UseWindowColour)
            background = ColourOf(CListCtrlLogic::kSelectedRow);
        painter->fillRect(option.rect, background);
        painter->setPen(ColourOf(paint.Text));
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const int flags = (alignment.isValid() ? alignment.toInt() : int(Qt::AlignLeft)) | int(Qt::AlignVCenter);
        // Text is inset 3 pixels on each side and is always vertically centred, whatever alignment
        // the item holds.
        painter->drawText(option.rect.adjusted(3, 0, -3, 0), flags, index.data(Qt::DisplayRole).toString());
    }

private:
    CListCtrlEx* m_list;
};

} // namespace

CListCtrlEx::CListCtrlEx(QWidget* parent)
    : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers); // editors are the list's own
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new CColourDelegate(this));
    verticalHeader()->hide();
    // Default and minimum are both set, so every row stays exactly 18 pixels high.
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The header viewport is filtered so that eventFilter can swallow double-clicks on it.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_editorClosed)
            EndEditAndPost();
    });
    // actionTriggered fires only for the user's scroll-bar actions, not for value changes made by
    // code.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { OnUserScroll(); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this] { OnUserScroll(); });
}

CListCtrlEx::~CListCtrlEx() = default;

void CListCtrlEx::Init(int controlId)
{
    m_logic.Init(controlId);
}

int CListCtrlEx::InsertColumn(int index, const QString& heading, int format, int width, int subItem, uint8_t editKind)
{
    (void)subItem; // columns and sub-items are one and the same in this list
    // An out-of-range index is clamped: with 3 columns, index 10 becomes 3, which appends the
    // column.
    index = std::clamp(index, 0, columnCount());
    insertColumn(index);
    auto* header = new QTableWidgetItem(heading);
    const Qt::Alignment alignment = format == kFormatRight ? Qt::AlignRight
        : format == kFormatCenter                          ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    header->setTextAlignment(alignment | Qt::AlignVCenter);
    setHorizontalHeaderItem(index, header);
    setColumnWidth(index, width);
    // The edit kind is appended to the logic's kind list, whatever index the column went to.
    m_logic.AppendColumnKind(editKind);
    return index;
}

void CListCtrlEx::ClearColumns()
{
    m_logic.ClearCombos();
    // Columns and their drop-down choices are cleared; the row count stays.
    setColumnCount(0);
}

bool CListCtrlEx::AddComboItems(int row, int column, const QString& listText)
{
    return m_logic.AddComboItems(row, column, listText.toStdString());
}

bool CListCtrlEx::RemoveComboItems(int row, int column)
{
    return m_logic.RemoveComboItems(row, column);
}

void CListCtrlEx::SetRowCount(int rows)
{
    setRowCount(rows);
    // The widget and the logic hold the same row count, so the colour arrays cover every row.
    m_logic.RowCount = rows;
}

bool CListCtrlEx::SetCellText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    QTableWidgetItem* cell = item(row, column);
    // Cells are created lazily and take their column header's alignment, which CColourDelegate
    // reads back as TextAlignmentRole.
    if (cell == nullptr) {
        cell = new QTableWidgetItem(text);
        const QTableWidgetItem* header = horizontalHeaderItem(column);
        if (header != nullptr)
            cell->setTextAlignment(Qt::Alignment(header->textAlignment()));
        setItem(row, column, cell);
    } else if (cell->text() != text) {
        cell->setText(text);
    }
    return true;
}

QString CListCtrlEx::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

void CListCtrlEx::ResetColours()
{
    m_logic.ResetColours();
    // The delegate reads the colour codes at paint time, so a repaint is enough to show them.
    viewport()->update();
}

bool CListCtrlEx::SetBackColour(int row, int column, uint8_t code)
{
    const bool done = m_logic.SetBackColour(row, column, code);
    viewport()->update();
    return done;
}

bool CListCtrlEx::SetTextColour(int row, int column, uint8_t code)
{
    const bool done = m_logic.SetTextColour(row, column, code);
    viewport()->update();
    return done;
}

void CListCtrlEx::DestroyEditor()
{
    if (m_editor != nullptr) {
        // The filter is removed first, so no event from the dying widget reaches eventFilter;
        // deletion itself waits for the event loop.
        m_editor->removeEventFilter(this);
        m_editor->hide();
        m_editor->deleteLater();
    }
    m_editor = nullptr;
    m_editorKind = 0;
}

void CListCtrlEx::BeginEdit(int row, int column)
{
    // A negative row or a read-only list opens nothing, and any editor already open stays as it
    // is.
    if (row < 0 || m_logic.ReadOnly != 0)
        return;
    const QString text = CellText(row, column);
    // Any other editor has its value written first; a replaced drop-down is only destroyed, its
    // value having gone in only through activated.
    if (m_editorKind != kEditDropDown)
        EndEdit();
    DestroyEditor();
    m_editorKind = m_logic.ColumnKind(column);
    // visualRect is in viewport coordinates, which is where every editor is parented.
    const QRect rect = visualRect(model()->index(row, column));
    QWidget* editor = nullptr;
    switch (m_editorKind) {
    case kEditBox: {
        auto* edit = new QLineEdit(viewport());
        edit->setObjectName("listExEdit");
        edit->setGeometry(rect);
        edit->setText(text);
        edit->selectAll();
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        editor = edit;
        break;
    }
    case kEditDropDown: {
        const stComboBoxData* choices = m_logic.ComboFor(row, column);
        // A cell without drop-down choices gets no editor; the check below then clears the edit
        // kind.
        if (choices == nullptr)
            break;
        auto* combo = new QComboBox(viewport());
        combo->setObjectName("listExCombo");
        combo->setFont(font());
        for (const std::string& choice : choices->Items)
            combo->addItem(QString::fromStdString(choice));
        // As wide as its longest entry, however narrow the column: a clipped "SLOW2" reads "SLOW".
        combo->setGeometry(rect.adjusted(0, 0, std::max(0, combo->sizeHint().width() - rect.width()), 0));
        // MatchFixedString compares without case; when the text is not found, -1 is clamped to the
        // first choice.
        combo->setCurrentIndex(std::max(combo->findText(text, Qt::MatchFixedString), 0));
        combo->setMaxVisibleItems(std::max(1, (rect.height() + kDropDownExtraHeight) / kRowHeight));
        connect(combo, &QComboBox::activated, this, [this] { EndEdit(); });
        editor = combo;
        break;
    }
    case kEditButton: {
        auto* button = new QPushButton(UiText("Edit"), viewport());
        button->setObjectName("listExButton");
        // The button covers only the right half of the cell, so the cell text stays visible beside
        // it.
        button->setGeometry(rect.adjusted(rect.width() / 2, 0, 0, 0));
        connect(button, &QPushButton::clicked, this, [this] { PostButton(); });
        editor = button;
        break;
    }
    case kEditCheck: {
        auto* check = new QCheckBox(UiText("ON"), viewport());
        check->setObjectName("listExCheck");
        check->setGeometry(rect);
        // The box always opens unchecked, whatever the cell shows.
        check->setChecked(false);
        check->setAutoFillBackground(true);
        editor = check;
        break;
    }
    default:
        break;
    }
    if (editor == nullptr) {
        m_editorKind = 0;
        return;
    }
    editor->setFont(font());
    editor->installEventFilter(this);
    editor->show();
    m_editor = editor;
    // The open flag is cleared only after an editor really exists.
    m_editorClosed = false;
}

void CListCtrlEx::EndEdit()
{
    // The flag makes repeated calls harmless: focus, scroll and click paths may all end the same
    // edit.
    if (m_editorClosed)
        return;
    QString value;
    int index = 0;
    bool hasValue = true;
    if (auto* edit = qobject_cast<QLineEdit*>(m_editor.data())) {
        value = edit->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(m_editor.data())) {
        value = combo->currentText();
        // Only a drop-down reports an index; other editors send 0.
        index = combo->currentIndex();
    } else if (auto* check = qobject_cast<QCheckBox*>(m_editor.data())) {
        value = check->isChecked() ? "ON" : "OFF";
    } else {
        hasValue = false; // the button editor only closes
    }
    m_editorClosed = true;
    if (m_editor != nullptr)
        m_editor->hide();
    if (!hasValue)
        return;
    // The value goes to the logic's current cell, so callers end the edit before moving CurRow and
    // CurCol, as mousePressEvent does.
    SetCellText(m_logic.CurRow, m_logic.CurCol, value);
    emit ListExCellChanged(m_logic.ControlId, m_logic.CurRow, m_logic.CurCol, index);
}

void CListCtrlEx::PostEditEnd()
{
    // Queued, so ListExEditEnd arrives after the current event has finished.
    QMetaObject::invokeMethod(
        this, [this] { emit ListExEditEnd(); }, Qt::QueuedConnection);
}

void CListCtrlEx::PostButton()
{
    // Row and column are taken now, because the current cell may change before the queued call
    // runs.
    const int row = m_logic.CurRow;
    const int column = m_logic.CurCol;
    QMetaObject::invokeMethod(
        this, [this, row, column] { emit ListExButton(row, column); }, Qt::QueuedConnection);
}

void CListCtrlEx::EndEditAndPost()
{
    EndEdit();
    PostEditEnd();
}

void CListCtrlEx::OnUserScroll()
{
    EndEditAndPost();
    emit ListExActivity(m_logic.ControlId);
    viewport()->update();
}

bool CListCtrlEx::IsEditorOrList(const QWidget* widget) const
{
    if (widget == nullptr)
        return false;
    if (widget == this || widget == viewport() || widget == m_editor.data())
        return true;
    // A drop-down's list is a window of its own: the focus going there is still the edit.
    const auto* combo = qobject_cast<const QComboBox*>(m_editor.data());
    // While the drop-down's popup is open, or focus is inside its window, the edit is still going
    // on.
    return combo != nullptr && (combo->view()->isVisible() || widget->window() == combo->view()->window());
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler is not called either, so the selection does not move.
    if (!index.isValid())
        return; // outside any cell nothing happens
    const int row = index.row();
    const int column = index.column();
    // A second click on the current cell opens its editor; a click on another cell ends the edit
    // and reports a new row before the current cell moves.
    if (row == m_logic.CurRow && column == m_logic.CurCol) {
        BeginEdit(row, column);
        if (m_editor != nullptr && !m_editorClosed)
            m_editor->setFocus();
    } else {
        EndEditAndPost();
        if (row != m_logic.CurRow)
            emit ListExRowChanged(m_logic.ControlId, row);
    }
    m_logic.CurRow = row;
    m_logic.CurCol = column;
    viewport()->update();
    // The base handler runs after the current cell is updated, so the selection follows the click.
    QTableWidget::mousePressEvent(event);
    if (m_editor != nullptr && !m_editorClosed)
        m_editor->setFocus(); // the default handling focuses the list; the open editor keeps the keys
}

void CListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const int row = index.row();
    const int column = index.column();
    // The base handler is never called here, so the current cell changes only through the code
    // below.
    if (row != m_logic.CurRow || column != m_logic.CurCol) {
        EndEditAndPost();
        if (row != m_logic.CurRow)
            emit ListExRowChanged(m_logic.ControlId, row);
    }
    scrollTo(index);
    // Column 0 is never edited by a double-click.
    if (column != 0) {
        m_logic.CurRow = row;
        m_logic.CurCol = column;
        BeginEdit(row, column);
        if (m_editor != nullptr && !m_editorClosed)
            m_editor->setFocus();
        viewport()->update();
    }
}

void CListCtrlEx::wheelEvent(QWheelEvent* event)
{
    // The edit is ended before the view scrolls, so the editor never stays over a cell that has
    // moved away.
    EndEditAndPost();
    QTableWidget::wheelEvent(event);
    emit ListExActivity(m_logic.ControlId);
    viewport()->update();
}

void CListCtrlEx::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    // Focus arriving at the list is passed on to the open editor.
    if (!m_editorClosed && m_editor != nullptr)
        m_editor->setFocus();
}

void CListCtrlEx::focusOutEvent(QFocusEvent* event)
{
    QTableWidget::focusOutEvent(event);
    // The edit ends only when focus has left the list, its viewport, the editor and any drop-down
    // popup.
    if (!m_editorClosed && !IsEditorOrList(QApplication::focusWidget()))
        EndEditAndPost();
}

bool CListCtrlEx::eventFilter(QObject* watched, QEvent* event)
{
    // Swallowing the double-click stops the header from fitting a column's width to its contents.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonDblClick)
        return true; // no automatic column width
    if (m_editor == nullptr || watched != m_editor.data())
        return QTableWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key HandleKey does not consume is reported as activity and then still reaches the
        // editor.
        if (HandleKey(key))
            return true;
        emit ListExActivity(m_logic.ControlId);
        return false;
    }
    if (event->type() == QEvent::FocusOut && !m_editorClosed) {
        QWidget* next = QApplication::focusWidget();
        // Focus moving to a child of the editor, such as a widget inside it, does not end the
        // edit.
        if (!IsEditorOrList(next) && !(next != nullptr && m_editor->isAncestorOf(next)))
            EndEditAndPost();
    }
    return QTableWidget::eventFilter(watched, event);
}
