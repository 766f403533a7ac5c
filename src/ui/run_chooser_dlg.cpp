/*
 * Lists the runs held in a result file, newest first, and reports which one the user picked. Each
 * item keeps its run's index in runs (oldest first) as Qt::UserRole data, so Chosen maps the
 * current item back whatever its place on screen. Activating an item, for example by double-click
 * or Enter, accepts the dialog just like OK.
 */
#include "ui/run_chooser_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "ui/ui_common.h"

CRunChooserDlg::CRunChooserDlg(const QString& file, const std::vector<ResultRun>& runs, size_t shown, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("runChooser"));
    setWindowTitle(UiText("Open Results"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(UiText("%1 holds %2 runs. Show which?").arg(file).arg(runs.size()), this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("runList"));
    // Counts down from size-1 to 0 without the size_t wrapping; with 3 runs the list reads Run 3,
    // Run 2, Run 1, and no runs give an empty list.
    for (size_t i = runs.size(); i-- > 0;) {
        const ResultRun& run = runs[i];
        const QString started
            = run.Started.empty() ? UiText("no date or time recorded") : QString::fromStdString(run.Started);
        auto* item = new QListWidgetItem(
            UiText("Run %1: %2, %3 rows").arg(i + 1).arg(started).arg(static_cast<qlonglong>(run.Rows)), m_list);
        // The stored index is what Chosen returns, independent of the reversed display order.
        item->setData(Qt::UserRole, static_cast<qulonglong>(i));
        // If shown matches no run, no item is current and Chosen falls back to 0.
        if (i == shown)
            m_list->setCurrentItem(item);
    }
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    m_list->setFocus();
}

size_t CRunChooserDlg::Chosen() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // With no current item, run 0 is reported.
    return item != nullptr ? static_cast<size_t>(item->data(Qt::UserRole).toULongLong()) : 0;
}
