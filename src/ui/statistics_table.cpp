#include "ui/statistics_table.h"

#include <QHeaderView>
#include <QMenu>
#include <array>
#include <fstream>

#include "base/user_prompt.h"
#include "host/run_statistics.h"
#include "ui/ui_common.h"

namespace {

// The summary's CSV columns: Channel, Readings, Passed, Failed, Other, OverRange, NotMeasured,
// Yield%, Min, Max, Mean, StdDev, LowerLimit, UpperLimit, StdDevWithin, Cp, Cpk, Pp, Ppk, Marginal.
// The table shows these of them, in this order.
constexpr int kCsvColumns = 20;
constexpr std::array<int, 14> kShownColumns = { 0, 1, 2, 3, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19 };
constexpr std::array<const char*, 14> kHeadings = { "CH Name", "Readings", "Passed", "Failed", "Yield %", "Min", "Max",
    "Mean", "Sigma", "Cp", "Cpk", "Pp", "Ppk", "Marginal" };
constexpr size_t kFirstValueColumn = 5; // Min, Max, Mean and Sigma are values in the unit
constexpr size_t kLastValueColumn = 8;
constexpr size_t kFirstIndexColumn = 9; // Cp to Ppk: two decimals, as the terminal's table
constexpr size_t kMarginalColumn = 13;

// A cell as the table shows it: the capability's figures rounded as the command line's table
// rounds them, and "-" where the CSV leaves a figure out.
QString ShownCell(size_t column, const QString& text)
{
    if (column < kFirstIndexColumn)
        return text;
    if (text.isEmpty())
        return QStringLiteral("-");
    return column == kMarginalColumn ? text : QString::number(text.toDouble(), 'f', 2);
}

// One CSV line's cells; the channel name may hold commas, the figures never do.
QStringList CellsOf(const QString& line)
{
    QStringList cells = line.split(QLatin1Char(','));
    while (cells.size() > kCsvColumns) {
        cells[0] += QLatin1Char(',') + cells[1];
        cells.removeAt(1);
    }
    return cells;
}

} // namespace

CStatisticsTable::CStatisticsTable(IDialogRunner& dialogs, IUserPrompt& prompt, QWidget* parent)
    : QTableWidget(0, static_cast<int>(kHeadings.size()), parent)
    , m_dialogs(dialogs)
    , m_prompt(prompt)
{
    setObjectName(QStringLiteral("statisticsTable"));
    QStringList headings;
    for (const char* heading : kHeadings)
        headings << UiText(heading);
    setHorizontalHeaderLabels(headings);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control; the arrows move within the table.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMinimumHeight(4 * verticalHeader()->defaultSectionSize());
    connect(this, &QWidget::customContextMenuRequested, this, &CStatisticsTable::ShowMenu, Qt::DirectConnection);
}

void CStatisticsTable::Show(const CRunStatistics& statistics, const std::string& unit)
{
    if (unit != m_unit) {
        m_unit = unit;
        QStringList headings;
        for (size_t column = 0; column < kHeadings.size(); ++column) {
            headings << UiText(kHeadings[column]);
            if (column >= kFirstValueColumn && column <= kLastValueColumn && !unit.empty())
                headings.back() += QStringLiteral(" [%1]").arg(QString::fromStdString(unit));
        }
        setHorizontalHeaderLabels(headings);
    }
    m_csv = statistics.FormatCsv();
    const QStringList lines = QString::fromStdString(m_csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const auto rows = static_cast<int>(std::max<qsizetype>(lines.size() - 1, 0)); // the header row goes
    setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const QStringList cells = CellsOf(lines[row + 1]);
        for (size_t column = 0; column < kShownColumns.size(); ++column) {
            const int source = kShownColumns[column];
            const QString text = ShownCell(column, source < cells.size() ? cells[source] : QString());
            QTableWidgetItem* cell = item(row, static_cast<int>(column));
            if (cell == nullptr) {
                cell = new QTableWidgetItem;
                cell->setTextAlignment(
                    column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
                setItem(row, static_cast<int>(column), cell);
            }
            if (cell->text() != text)
                cell->setText(text);
        }
    }
}

bool CStatisticsTable::ExportCsv(const QString& path) const
{
    std::ofstream file(path.toStdString(), std::ios::binary | std::ios::trunc);
    file << m_csv;
    file.close();
    return !file.fail();
}

void CStatisticsTable::ShowMenu(const QPoint& position)
{
    QMenu menu(this);
    QAction* exportAction = menu.addAction(UiText(kExportStatisticsCaption));
    exportAction->setEnabled(!m_csv.empty());
    if (menu.exec(viewport()->mapToGlobal(position)) != exportAction)
        return;
    QString chosen;
    if (!m_dialogs.ChooseFile(this, true, QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"), QString(), chosen))
        return;
    if (!ExportCsv(chosen))
        m_prompt.ShowMessage(kFailedToExportStatistics);
}
