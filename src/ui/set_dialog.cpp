// "Capture Settings".
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/user_prompt.h"
#include "host/comm_settings.h"
#include "link/identification.h"
#include "link/instrument_link.h"
#include "link/port_source.h"
#include "ui/small_dialogs.h"
#include "ui/ui_common.h"
#include "uilogic/comm_test_logic.h"
#include "uilogic/serial_entry.h"

namespace {

// The ids of these added controls must stay unique among the dialog's children, because accept
// finds its check boxes by ControlName(id).
constexpr int kNewFilePerRunId = 1050; // beyond the ids of the capture settings' own controls
constexpr int kReconnectId = 1051;
constexpr int kTimeMsId = 1052;
constexpr int kSaveSetupId = 1053;

// A group box named by id, so it can be found like any other control.
QGroupBox* Group(QWidget* parent, int id, const char* caption)
{
    auto* group = new QGroupBox(UiText(caption), parent);
    group->setObjectName(ControlName(id));
    return group;
}

} // namespace

// Any non-zero value starts the box ticked; the object name lets accept read it back by id.
QCheckBox* CSetDialog::AddCheck(int id, const char* caption, int32_t value)
{
    auto* box = new QCheckBox(UiText(caption), this);
    box->setObjectName(ControlName(id));
    box->setChecked(value != 0);
    return box;
}

// Builds every control from values; only accept writes the results back into m_values.
CSetDialog::CSetDialog(const CSettingData& values, CInstrumentLink& link, IUserPrompt& prompt, QWidget* parent)
    : QDialog(parent)
    , m_values(values)
    , m_link(link)
    , m_prompt(prompt)
{
    setWindowTitle(UiText("Capture Settings"));
    // The alarms stand beside the rest, so that the dialog fits a small screen's height.
    auto* layout = new QVBoxLayout(this);
    // Two columns: the settings on the left, the alarms on the right, with a stretch holding the
    // alarms at the top.
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(BuildDetails());
    left->addWidget(BuildFormat());
    left->addWidget(BuildFilter());
    left->addWidget(AddCheck(kNewFilePerRunId, "New file at each Start", values.NewFilePerRun));
    left->addWidget(AddCheck(kSaveSetupId, "Save the measurement conditions with the results", values.SaveSetup));
    left->addWidget(BuildReconnect());
    left->addWidget(BuildTrace());
    columns->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(BuildAlarms());
    right->addStretch(1);
    columns->addLayout(right);
    layout->addLayout(columns);
    // The hidden lists still hold the port and baud rate, which accept reads.
    BuildHiddenPortLists();
    layout->addWidget(AddOkCancel(this, true));
    SetChildFonts(this, UiFont(8.0));
}

QWidget* CSetDialog::BuildDetails()
{
    QGroupBox* details = Group(this, 1028, "Save Details");
    auto* detailsLayout = new QVBoxLayout(details);
    const CSettingData& v = m_values;
    // Time and Time (ms) are kept in variables so that the second can follow the first.
    QCheckBox* time = AddCheck(1003, "Time", v.SaveTime);
    QCheckBox* timeMs = AddCheck(kTimeMsId, "Time (ms)", v.SaveTimeMs);
    for (QCheckBox* box : { AddCheck(1001, "Data Number", v.SaveDataIndex), AddCheck(1002, "Date", v.SaveDate), time,
             timeMs, AddCheck(1008, "Comp Judgment", v.SaveJudge),
             AddCheck(1009, "MUX Judgment(at MUX-ON)", v.SaveMuxJudge), AddCheck(1010, "Temperature", v.SaveTemp) })
        detailsLayout->addWidget(box);
    // Milliseconds refine the time field; without a time field there is nothing to refine.
    timeMs->setEnabled(time->isChecked());
    // Unticking Time disables Time (ms) but keeps its tick, and accept reads isChecked regardless,
    // so SaveTimeMs can remain 1 while SaveTime is 0.
    connect(time, &QCheckBox::toggled, timeMs, &QWidget::setEnabled, Qt::DirectConnection);
    return details;
}

QWidget* CSetDialog::BuildFormat()
{
    QGroupBox* format = Group(this, 1034, "Save Format (Text)");
    auto* formatLayout = new QGridLayout(format);
    m_decimal = new QComboBox(format);
    m_decimal->setObjectName(ControlName(1006));
    for (const char* item : kDecimalItems)
        m_decimal->addItem(QString::fromUtf8(item));
    // Out-of-range stored values are clamped to indices 0..1 here and 0..3 for the separator, so a
    // saved 5 shows the last separator item.
    m_decimal->setCurrentIndex(std::clamp(m_values.Decimal, 0, 1));
    m_separator = new QComboBox(format);
    m_separator->setObjectName(ControlName(1007));
    for (const char* item : kSeparatorItems)
        m_separator->addItem(QString::fromUtf8(item));
    m_separator->setCurrentIndex(std::clamp(m_values.Separator, 0, 3));
    auto* decimalLabel = new QLabel(UiText("Decimal Point:"), format);
    decimalLabel->setObjectName(ControlName(1032));
    auto* separatorLabel = new QLabel(UiText("Separator:"), format);
    separatorLabel->setObjectName(ControlName(1033));
    formatLayout->addWidget(decimalLabel, 0, 0);
    formatLayout->addWidget(m_decimal, 0, 1);
    formatLayout->addWidget(separatorLabel, 1, 0);
    formatLayout->addWidget(m_separator, 1, 1);
    return format;
}

QWidget* CSetDialog::BuildFilter()
{
    QGroupBox* filter = Group(this, 1029, "EXT Trigger Filter");
    auto* filterLayout = new QHBoxLayout(filter);
    filterLayout->addWidget(AddCheck(1004, "Enable", m_values.FilterEnable));
    // The text is free until OK, where CheckFilterTime checks it.
    m_filterTime = new QLineEdit(QString::number(m_values.FilterTime), filter);
    m_filterTime->setObjectName(ControlName(1014));
    m_filterTime->setAttribute(Qt::WA_InputMethodEnabled, false);
    filterLayout->addWidget(m_filterTime);
    filterLayout->addWidget(new QLabel(UiText("ms (0-1000)"), filter));
    return filter;
}

QWidget* CSetDialog::BuildReconnect()
{
    // A lost link pauses the run and is tried again for this long; 0 ends the run as before.
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    // Zero margins, so the row adds no inset of its own inside the column.
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new QLabel(UiText("Reconnect for"), row));
    m_reconnect = new QLineEdit(QString::number(m_values.ReconnectSeconds), row);
    m_reconnect->setObjectName(ControlName(kReconnectId));
    m_reconnect->setAttribute(Qt::WA_InputMethodEnabled, false);
    rowLayout->addWidget(m_reconnect);
    rowLayout->addWidget(new QLabel(UiText("s (0-86400, 0: off)"), row));
    return row;
}

QWidget* CSetDialog::BuildTrace()
{
    // Who measures what, as the main window shows it: written into each run of the store.
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    // The order here fixes m_trace: accept reads index 0 as Operator, 1 as Lot and 2 as PartNo.
    const std::array<std::pair<const char*, const std::string*>, kSetTraceIds.size()> rows
        = { { { "Operator", &m_values.Operator }, { "Lot", &m_values.Lot }, { "Part No.", &m_values.PartNo } } };
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(UiText(rows[i].first), fields), row, 0);
        m_trace[i] = new QLineEdit(QString::fromStdString(*rows[i].second), fields);
        m_trace[i]->setObjectName(ControlName(kSetTraceIds[i]));
        grid->addWidget(m_trace[i], row, 1);
    }
    return fields;
}

void CSetDialog::BuildHiddenPortLists()
{
    // The port and baud-rate lists and their "Update" button exist but are not shown.
    m_ports = new QComboBox(this);
    m_ports->setObjectName(ControlName(1000));
    m_ports->hide();
    m_bauds = new QComboBox(this);
    m_bauds->setObjectName(ControlName(1005));
    m_bauds->hide();
    auto* update = new QPushButton(UiText("Update"), this);
    update->setObjectName(ControlName(3));
    update->hide();
    connect(
        update, &QPushButton::clicked, this,
        [this] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Update relists the ports from the system into m_link.PortTable, then refills both
            // lists from it.
            auto source = MakeSystemPortSource();
            RelistPorts(m_link, *source);
            FillPortLists();
            QApplication::restoreOverrideCursor();
        },
        Qt::DirectConnection);
    FillPortLists();
}

void CSetDialog::FillPortLists()
{
    // Both lists are cleared and refilled; when ComNo is not in PortNames, the port list stays on
    // its first entry, which a combo takes on when its first item is added.
    m_ports->clear();
    for (const std::string& name : m_link.PortTable.FriendlyNames)
        m_ports->addItem(QString::fromStdString(name));
    const int port = PortIndexOf(m_link.PortTable.PortNames, m_values.ComNo);
    if (port >= 0)
        m_ports->setCurrentIndex(port);
    m_bauds->clear();
    for (const uint32_t baud : kBaudRates)
        m_bauds->addItem(QString::number(baud));
    // The baud index comes from the stored rate through BaudIndexOf.
    m_bauds->setCurrentIndex(BaudIndexOf(static_cast<uint32_t>(m_values.BaudRate)));
}

// The checks run in order: filter time, reconnect time, trace texts, then alarms. The first
// refusal returns with the dialog open and m_values untouched, and the first three show their
// message and focus the offending box.
void CSetDialog::accept()
{
    // The filter time is checked before anything changes: a refused OK leaves the link alone.
    int32_t filterTime = 0;
    std::string message;
    if (!CheckFilterTime(m_filterTime->text().toStdString(), filterTime, message)) {
        m_prompt.ShowMessage(message);
        m_filterTime->setFocus();
        return;
    }
    int32_t reconnect = 0;
    if (!CheckReconnectSeconds(m_reconnect->text().toStdString(), reconnect, message)) {
        m_prompt.ShowMessage(message);
        m_reconnect->setFocus();
        return;
    }
    for (QLineEdit* edit : m_trace) {
        if (CheckTraceText(edit->text().toStdString(), message))
            continue;
        m_prompt.ShowMessage(message);
        edit->setFocus();
        return;
    }
    AlarmSettings alarms = m_values.Alarms;
    // ReadAlarms fills a local copy, so a refusal leaves m_values.Alarms unchanged.
    if (!ReadAlarms(alarms))
        return;
    const int port = m_ports->currentIndex();
    std::string chosenPort;
    // A port is taken only when its index lies within PortNames; otherwise ComNo keeps its value
    // and an empty port name is passed to SetSerialSettings.
    if (m_ports->count() > 0 && port >= 0 && static_cast<size_t>(port) < m_link.PortTable.PortNames.size()) {
        chosenPort = m_link.PortTable.PortNames[static_cast<size_t>(port)];
        m_values.ComNo = chosenPort;
    }
    // An empty baud list reports -1, which is read as the first rate.
    m_values.BaudRate = static_cast<int32_t>(kBaudRates[static_cast<size_t>(std::max(m_bauds->currentIndex(), 0))]);
    SetSerialSettings(m_link, chosenPort, static_cast<uint32_t>(m_values.BaudRate));
    // Each box is found by object name, so these ids must match those given to AddCheck.
    const auto checked = [this](int id) { return findChild<QCheckBox*>(ControlName(id))->isChecked() ? 1 : 0; };
    m_values.SaveDataIndex = checked(1001);
    m_values.SaveDate = checked(1002);
    m_values.SaveTime = checked(1003);
    m_values.SaveTimeMs = checked(kTimeMsId);
    m_values.FilterEnable = checked(1004);
    m_values.SaveJudge = checked(1008);
    m_values.SaveMuxJudge = checked(1009);
    m_values.SaveTemp = checked(1010);
    m_values.NewFilePerRun = checked(kNewFilePerRunId);
    m_values.SaveSetup = checked(kSaveSetupId);
    m_values.ReconnectSeconds = reconnect;
    m_values.FilterTime = filterTime;
    m_values.Decimal = m_decimal->currentIndex();
    m_values.Separator = m_separator->currentIndex();
    // These indices follow the order of the rows built in BuildTrace.
    m_values.Operator = m_trace[0]->text().toStdString();
    m_values.Lot = m_trace[1]->text().toStdString();
    m_values.PartNo = m_trace[2]->text().toStdString();
    m_values.Alarms = alarms;
    QDialog::accept();
}
