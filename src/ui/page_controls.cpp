/*
 * Creates a page's check boxes, combos, line edits and labels, names each by ControlName(id),
 * keeps them in id-keyed maps, and forwards user actions to the Handlers given at construction.
 * Push writes values back to those controls with their signals blocked, so updating the page does
 * not come back as edits. The free functions build and fill CListCtrlEx lists, mark a list cell,
 * and show an error against the control with a given id. Enabling and error display find controls
 * by object name, so any control that must be reached needs its ControlName(id).
 */
#include "ui/page_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

#include "base/user_prompt.h"
#include "ui/list_ctrl_ex.h"
#include "ui/ui_common.h"
#include "uilogic/edit_widths.h"

namespace {

// Row height in pixels, used both as each row's section size and to compute a list's fixed height.
constexpr int kListRowHeight = 19;
// Point size of the font for page controls and list headings.
constexpr double kControlPoints = 8.0;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CPageControls::CPageControls(QWidget* page, Handlers handlers)
    : m_page(page)
    , m_handlers(std::move(handlers))
{
}

QCheckBox* CPageControls::AddCheck(int id, const QString& caption)
{
    auto* check = new QCheckBox(caption, m_page);
    check->setObjectName(ControlName(id));
    // clicked is emitted only by the user, not by the setChecked calls in Push.
    QObject::connect(check, &QCheckBox::clicked, m_page, [this, id](bool on) { m_handlers.Check(id, on); });
    Checks[id] = check;
    return check;
}

QComboBox* CPageControls::AddCombo(int id, const QStringList& items)
{
    auto* combo = new QComboBox(m_page);
    combo->setObjectName(ControlName(id));
    combo->addItems(items);
    // activated is emitted only by a user choice, not by setCurrentIndex in Push or SetItems.
    QObject::connect(combo, &QComboBox::activated, m_page, [this, id](int index) { m_handlers.Choose(id, index); });
    Combos[id] = combo;
    return combo;
}

QLineEdit* CPageControls::AddEdit(int id, bool leaveNormalises)
{
    auto* edit = new QLineEdit(m_page);
    edit->setObjectName(ControlName(id));
    edit->setAttribute(Qt::WA_InputMethodEnabled, false); // direct character input only
    edit->setFont(UiFont(kControlPoints)); // the pages' font, so the width below is the one shown
    FitEditTo(*edit, WidestEditText(id));
    // textEdited fires on each user change but not on setText, so Push's writes never reach Edit.
    QObject::connect(edit, &QLineEdit::textEdited, m_page,
        [this, id](const QString& text) { m_handlers.Edit(id, text.toStdString()); });
    // When asked, Leave also runs on editingFinished, which fires on Return or when focus leaves
    // the box.
    if (leaveNormalises)
        QObject::connect(edit, &QLineEdit::editingFinished, m_page, [this, id] { m_handlers.Leave(id); });
    Edits[id] = edit;
    return edit;
}

QLabel* CPageControls::AddLabel(int id, const QString& caption)
{
    auto* label = new QLabel(caption, m_page);
    // Labels with id 0 are plain captions: they are neither named nor stored, so Push cannot reach
    // them.
    if (id != 0) {
        label->setObjectName(ControlName(id));
        Labels[id] = label;
    }
    return label;
}

// For checks, an id that is a check box sets its tick (non-zero means on), otherwise a combo's
// index; for texts, an edit or else a label. Ids in neither map are skipped, while enabled reaches
// any named child, lists included.
void CPageControls::Push(
    const std::map<int, int>& checks, const std::map<int, std::string>& texts, const std::map<int, bool>& enabled) const
{
    for (const auto& [id, value] : checks) {
        if (auto check = Checks.find(id); check != Checks.end()) {
            const QSignalBlocker blocker(check->second);
            check->second->setChecked(value != 0);
        } else if (auto combo = Combos.find(id); combo != Combos.end()) {
            const QSignalBlocker blocker(combo->second);
            combo->second->setCurrentIndex(value);
        }
    }
    for (const auto& [id, text] : texts) {
        if (auto edit = Edits.find(id); edit != Edits.end()) {
            const QSignalBlocker blocker(edit->second);
            // Comparing first leaves an unchanged edit alone, since setText would move its caret.
            if (edit->second->text() != Q(text))
                edit->second->setText(Q(text));
        } else if (auto label = Labels.find(id); label != Labels.end()) {
            label->second->setText(Q(text));
        }
    }
    for (const auto& [id, on] : enabled) {
        if (QWidget* widget = m_page->findChild<QWidget*>(ControlName(id)))
            widget->setEnabled(on);
    }
}

// Combos.at throws for an id that is not a combo. The items are rebuilt only when the shown list
// differs, for example shown {A, B} against wanted {A, B, C}, and the current index is set in
// every case.
void CPageControls::SetItems(int id, const std::vector<std::string>& items, int current) const
{
    QComboBox* combo = Combos.at(id);
    const QSignalBlocker blocker(combo);
    QStringList wanted;
    for (const std::string& item : items)
        wanted << Q(item);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    if (shown != wanted) {
        combo->clear();
        combo->addItems(wanted);
    }
    combo->setCurrentIndex(current);
}

// Builds a list with one column per entry and a fixed size. The width is 2 plus every column plus
// 2; the height is the header plus rows times 19 plus 2. For example, four columns of 50, 50, 65
// and 44 that fit their headings give a width of 213.
CListCtrlEx* MakePageList(QWidget* page, int id, std::initializer_list<PageListColumn> columns, int rows)
{
    auto* list = new CListCtrlEx(page);
    list->setObjectName(ControlName(id));
    list->Init(id);
    int index = 0;
    int width = 2;
    // A column is at least as wide as its heading, in the pages' font, so no heading is cut.
    // Measured bold, as some styles draw headings, so the widest look still fits.
    const QFontMetrics heading(UiFont(kControlPoints, true));
    constexpr int kHeadingPadding = 14;
    for (const PageListColumn& column : columns) {
        const QString caption = UiText(column.Heading);
        // A column whose bold heading measures 40 px gets max(30, 40 + 14) = 54, even though 30
        // was asked.
        const int columnWidth = std::max(column.Width, heading.horizontalAdvance(caption) + kHeadingPadding);
        list->InsertColumn(index++, caption, CListCtrlEx::kFormatLeft, columnWidth, -1, column.Kind);
        width += columnWidth;
    }
    list->setShowGrid(true);
    list->verticalHeader()->setDefaultSectionSize(kListRowHeight);
    list->setFixedWidth(width + 2);
    list->setFixedHeight(list->horizontalHeader()->sizeHint().height() + rows * kListRowHeight + 2);
    return list;
}

// Returns the check box already in column 0 of the row, or creates one named "<list>_row<n>", so
// repeated calls give the same widget.
QCheckBox* RowCheck(CListCtrlEx* list, int row)
{
    if (auto* check = qobject_cast<QCheckBox*>(list->cellWidget(row, 0)))
        return check;
    auto* check = new QCheckBox(list);
    check->setObjectName(QStringLiteral("%1_row%2").arg(list->objectName()).arg(row));
    list->setCellWidget(row, 0, check);
    return check;
}

void FillZeroAdjList(QWidget* page, CListCtrlEx* list, const std::vector<ZeroAdjRow>& rows,
    const std::function<void(int row, bool on)>& onCheck)
{
    const int count = static_cast<int>(rows.size());
    // The rows are rebuilt only when the count changes; any open cell edit is ended first.
    if (list->rowCount() != count) {
        list->EndEdit();
        list->SetRowCount(count);
        list->ResetColours();
        for (int row = 0; row < count; ++row)
            QObject::connect(
                RowCheck(list, row), &QCheckBox::clicked, page, [onCheck, row](bool on) { onCheck(row, on); });
    }
    for (int row = 0; row < count; ++row) {
        const ZeroAdjRow& zero = rows[static_cast<size_t>(row)];
        QCheckBox* check = RowCheck(list, row);
        const QSignalBlocker blocker(check);
        check->setChecked(zero.On != 0);
        // Columns 1 to 3 hold Range, Value and Unit; column 0 holds the check box.
        list->SetCellText(row, 1, Q(zero.Range));
        list->SetCellText(row, 2, Q(zero.Value));
        list->SetCellText(row, 3, Q(zero.Unit));
    }
}

// Moves the list's cursor to the cell, selects its row and scrolls the cell into view.
void ReportListError(CListCtrlEx* list, int row, int column)
{
    list->Logic().CurRow = row;
    list->Logic().CurCol = column;
    list->selectRow(row);
    list->scrollTo(list->model()->index(row, column));
}

void DisconnectChildren(QObject* owner)
{
    // findChildren searches all descendants, so every connection from any of them to owner is cut.
    for (QObject* child : owner->findChildren<QObject*>())
        child->disconnect(owner);
}

// A control of 0, or an unknown name, shows only the message. Focus goes to the control only when
// it is enabled, a list gets its cell marked even when disabled, and an enabled edit has its text
// selected after the message.
void ShowPageError(QWidget* page, IUserPrompt& prompt, int control, int row, int column, const std::string& text)
{
    QWidget* widget = control != 0 ? page->findChild<QWidget*>(ControlName(control)) : nullptr;
    const bool enabled = widget != nullptr && widget->isEnabled();
    if (enabled)
        widget->setFocus();
    if (auto* list = qobject_cast<CListCtrlEx*>(widget))
        ReportListError(list, row, column);
    prompt.ShowMessage(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && enabled)
        edit->selectAll(); // leaves the caret at the end, in view
}
