/*
 * Shows a table of past runs, or of every measurement of one serial, and lets the operator pick a
 * run to open. CHistoryDlg reads its filter fields, asks the current IHistorySource to list runs
 * or find a serial, and hands the resulting vector to CHistoryModel, which switches rows, columns
 * and captions between the run and the measurement layout on each reset. The source starts as the
 * station's store; ShowLine swaps it for the line server, which is connected only while none has
 * been reached yet and then kept. Open, or activating a row, stores that row's run id; the owner
 * then reads ChosenRun and ChosenSource.
 */
#include "ui/history_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/user_prompt.h"
#include "ui/ui_common.h"
#include "uilogic/serial_entry.h"

namespace {

// The size the dialog asks for when it opens, before PlaceInsideScreen positions it.
constexpr int kOpeningWidth = 1000;
constexpr int kOpeningHeight = 600;
// Placeholder text only; the date fields are sized separately, to a ten-character sample.
constexpr const char* kDayFormat = "YYYY-MM-DD";

} // namespace

CHistoryModel::CHistoryModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void CHistoryModel::ShowRuns(std::vector<HistoryRun> runs)
{
    // A full model reset, so attached views drop their selection and ask again for row and column
    // counts.
    beginResetModel();
    m_showsParts = false;
    m_runs = std::move(runs);
    // Only one list is held at a time: showing runs empties the measurements, and ShowParts does
    // the reverse.
    m_parts.clear();
    endResetModel();
}

void CHistoryModel::ShowParts(std::vector<HistoryMeasurement> found)
{
    beginResetModel();
    // The flag is set before endResetModel, so the view's fresh columnCount and headerData already
    // see the measurement layout.
    m_showsParts = true;
    m_parts = std::move(found);
    m_runs.clear();
    endResetModel();
}

int64_t CHistoryModel::RunIdAt(int row) const
{
    // Checked against the list now shown, so a stale row from either layout gives 0 instead of
    // reading out of range.
    if (row < 0 || row >= rowCount())
        return 0;
    const auto at = static_cast<size_t>(row);
    // In the measurement layout the id is the RunId the measurement belongs to, so Open on a found
    // serial opens the run it was measured in.
    return m_showsParts ? m_parts[at].RunId : m_runs[at].Id;
}

int CHistoryModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_showsParts ? m_parts.size() : m_runs.size());
}

int CHistoryModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The column count follows the layout, taken from the length of its caption array.
    return static_cast<int>(m_showsParts ? kHistoryPartColumns.size() : kHistoryRunColumns.size());
}

QVariant CHistoryModel::data(const QModelIndex& index, int role) const
{
    // A row beyond the current list, such as one a view still holds across a reset, gives an empty
    // value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<size_t>(index.row());
    const auto column = static_cast<size_t>(index.column());
    if (role == Qt::DisplayRole)
        return QString::fromStdString(
            m_showsParts ? HistoryPartCell(m_parts[row], column) : HistoryRunCell(m_runs[row], column));
    if (role == Qt::TextAlignmentRole) {
        // The counts: a run's rows, failed and yield, a measurement's retest.
        const bool number = m_showsParts ? column == 4 : column >= 7 && column <= 9;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    // A failed part stands out in either list.
    const bool failed = m_showsParts ? m_parts[row].Failed : m_runs[row].Failed > 0;
    if (role == Qt::ForegroundRole && failed)
        return QColor(Qt::red);
    return {};
}

QVariant CHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display captions are given; anything else returns an empty QVariant, so the
    // view falls back to its default.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const auto at = static_cast<size_t>(section);
    return UiText(m_showsParts ? kHistoryPartColumns[at] : kHistoryRunColumns[at]);
}

// The object name built from the control number lets ListRuns and FindSerial find the field again
// with findChild, without keeping a pointer to it.
QLineEdit* CHistoryDlg::AddEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ControlName(id));
    return edit;
}

// m_source points into m_sources, which is declared before it and so built first; the dialog
// starts on the station's store.
CHistoryDlg::CHistoryDlg(HistorySources sources, IUserPrompt& prompt, QWidget* parent)
    : QDialog(parent)
    , m_sources(std::move(sources))
    , m_source(&m_sources.Station)
    , m_prompt(prompt)
    , m_model(new CHistoryModel(this))
{
    setObjectName(QStringLiteral("history"));
    setWindowTitle(UiText(kHistoryTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildFilters());
    m_table = new QTableView(this);
    m_table->setObjectName(ControlName(kHistoryTable));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    // Rows of one height: the view lays out only the rows in sight, however many there are.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    auto* buttons = new QDialogButtonBox(this);
    // Open has AcceptRole, so it goes through the overridden accept(), which will not close the
    // dialog until a row is chosen.
    QPushButton* open = buttons->addButton(UiText("Open"), QDialogButtonBox::AcceptRole);
    open->setObjectName(ControlName(1));
    buttons->addButton(UiText("Close"), QDialogButtonBox::RejectRole)->setObjectName(ControlName(2));
    // Both on the GUI thread: accept() and reject() are the dialog's own.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept, Qt::DirectConnection);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject, Qt::DirectConnection);
    // Double-click or Enter on a row takes the same path as Open.
    connect(m_table, &QTableView::activated, this, &QDialog::accept, Qt::DirectConnection);
    layout->addWidget(buttons);
    resize(kOpeningWidth, kOpeningHeight);
    PlaceInsideScreen(*this);
    (void)ListRuns(); // a store that cannot be read has said so
}

QWidget* CHistoryDlg::BuildFilters()
{
    auto* filters = new QWidget(this);
    auto* grid = new QGridLayout(filters);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto label = [&](const char* caption, int row, int column) {
        grid->addWidget(new QLabel(UiText(caption), filters), row, column);
    };
    label("From", 0, 0);
    QLineEdit* since = AddEdit(kHistorySince, filters);
    label("To", 0, 2);
    QLineEdit* until = AddEdit(kHistoryUntil, filters);
    for (QLineEdit* day : { since, until }) {
        day->setPlaceholderText(QString::fromLatin1(kDayFormat));
        FitEditTo(*day, "0000-00-00");
    }
    grid->addWidget(since, 0, 1);
    grid->addWidget(until, 0, 3);
    label("Result", 0, 4);
    m_result = new QComboBox(filters);
    m_result->setObjectName(ControlName(kHistoryResult));
    for (const char* item : kHistoryResultItems)
        m_result->addItem(UiText(item));
    grid->addWidget(m_result, 0, 5);
    m_sourceChoice = new QComboBox(filters);
    m_sourceChoice->setObjectName(ControlName(kHistorySource));
    for (const char* item : kHistorySourceItems)
        m_sourceChoice->addItem(UiText(item));
    // Hidden when no line server is configured; in that case ShowLine(true) falls back to the
    // station's store.
    m_sourceChoice->setVisible(static_cast<bool>(m_sources.Line));
    grid->addWidget(m_sourceChoice, 0, 6);
    label("Lot", 1, 0);
    grid->addWidget(AddEdit(kHistoryLot, filters), 1, 1);
    label("Operator", 1, 2);
    grid->addWidget(AddEdit(kHistoryOperator, filters), 1, 3);
    label("Part No.", 1, 4);
    grid->addWidget(AddEdit(kHistoryPartNo, filters), 1, 5);
    auto* list = new QPushButton(UiText("List"), filters);
    list->setObjectName(ControlName(kHistoryList));
    grid->addWidget(list, 1, 6);
    label(kSerialFieldCaption, 2, 0);
    QLineEdit* serial = AddEdit(kHistorySerial, filters);
    // The serial field spans columns 1 to 5, and column 5 takes all spare width, so the Find
    // button stays at the right edge.
    grid->addWidget(serial, 2, 1, 1, 5);
    auto* find = new QPushButton(UiText("Find"), filters);
    find->setObjectName(ControlName(kHistoryFind));
    grid->addWidget(find, 2, 6);
    label("Station", 3, 0);
    grid->addWidget(AddEdit(kHistoryStation, filters), 3, 1);
    grid->setColumnStretch(5, 1);
    for (QPushButton* button : { list, find })
        button->setAutoDefault(false); // Enter in a field runs its own search, not Open
    // Every control lives on the GUI thread; Enter in a filter lists, in the serial field finds.
    connect(
        list, &QPushButton::clicked, this, [this] { (void)ListRuns(); }, Qt::DirectConnection);
    connect(
        find, &QPushButton::clicked, this, [this] { (void)FindSerial(); }, Qt::DirectConnection);
    // The choice is made here, on the GUI thread; a line that cannot be reached puts it back.
    connect(
        m_sourceChoice, &QComboBox::activated, this, [this](int index) { (void)ShowLine(index == 1); },
        Qt::DirectConnection);
    // The six text filters, without the serial field: Enter in any of them lists runs.
    for (const int id :
        { kHistorySince, kHistoryUntil, kHistoryLot, kHistoryOperator, kHistoryPartNo, kHistoryStation })
        connect(
            findChild<QLineEdit*>(ControlName(id)), &QLineEdit::returnPressed, this, [this] { (void)ListRuns(); },
            Qt::DirectConnection);
    connect(
        serial, &QLineEdit::returnPressed, this, [this] { (void)FindSerial(); }, Qt::DirectConnection);
    return filters;
}

bool CHistoryDlg::ListRuns()
{
    // Each field is trimmed, so a field holding only spaces sends an empty string, the same as a
    // blank one.
    const auto text = [this](int id) { return findChild<QLineEdit*>(ControlName(id))->text().trimmed().toStdString(); };
    HistoryFilter filter;
    filter.Since = text(kHistorySince);
    filter.Until = text(kHistoryUntil);
    filter.Lot = text(kHistoryLot);
    filter.Operator = text(kHistoryOperator);
    filter.PartNo = text(kHistoryPartNo);
    // currentIndex is -1 when the combo has no items; clamping it to 0 sends the first
    // HistoryResult value instead of a negative one.
    filter.Result = static_cast<HistoryResult>(std::max(m_result->currentIndex(), 0));
    filter.Station = text(kHistoryStation);
    std::vector<HistoryRun> runs;
    // The wait cursor is restored before the result is checked, so it comes back on success and on
    // failure alike.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool listed = m_source->ListRuns(filter, runs);
    QApplication::restoreOverrideCursor();
    // On failure the table keeps what it showed before, and the source's own Problem text is
    // shown.
    if (!listed) {
        m_prompt.ShowMessage(m_source->Problem());
        return false;
    }
    m_model->ShowRuns(std::move(runs));
    m_table->resizeColumnsToContents();
    // Making the first row current means Open works at once, without a click.
    if (m_model->rowCount() > 0)
        m_table->selectRow(0);
    return true;
}

bool CHistoryDlg::ShowLine(bool line)
{
    IHistorySource* wanted = &m_sources.Station;
    if (line && m_sources.Line) {
        std::string problem;
        // The server is reached only while m_line is null: after a failure it stays null, so the
        // next request tries again.
        if (m_line == nullptr) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_line = m_sources.Line(problem);
            QApplication::restoreOverrideCursor();
        }
        if (m_line == nullptr) {
            // The combo was already moved by the operator's click, so it is put back to the source
            // that is still listed.
            m_sourceChoice->setCurrentIndex(m_source == &m_sources.Station ? 0 : 1);
            m_prompt.ShowMessage(problem);
            return false;
        }
        wanted = m_line;
    }
    m_source = wanted;
    // Setting the index here also covers calls made from code, where no click moved the combo.
    m_sourceChoice->setCurrentIndex(m_source == &m_sources.Station ? 0 : 1);
    return ListRuns();
}

bool CHistoryDlg::FindSerial()
{
    // Unlike the filter fields, the serial is not trimmed; CheckTraceText can refuse it with a
    // message before any source is asked.
    const std::string serial = findChild<QLineEdit*>(ControlName(kHistorySerial))->text().toStdString();
    std::string message;
    if (!CheckTraceText(serial, message)) {
        m_prompt.ShowMessage(message);
        return false;
    }
    std::vector<HistoryMeasurement> found;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool listed = m_source->FindSerial(serial, found);
    QApplication::restoreOverrideCursor();
    if (!listed) {
        m_prompt.ShowMessage(m_source->Problem());
        return false;
    }
    m_model->ShowParts(std::move(found));
    m_table->resizeColumnsToContents();
    if (m_model->rowCount() > 0)
        m_table->selectRow(0);
    return true;
}

void CHistoryDlg::accept()
{
    const QModelIndex current = m_table->currentIndex();
    // A run id of 0 also stands for "no row", so an invalid current index and a row whose id is 0
    // are both refused, and the dialog stays open after the message.
    m_chosen = current.isValid() ? m_model->RunIdAt(current.row()) : 0;
    if (m_chosen == 0) {
        m_prompt.ShowMessage(kChooseARun);
        return;
    }
    QDialog::accept();
}
