// "Capture Settings": the "Alarms" group, whose rules live in uilogic (AlarmFields).
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "base/user_prompt.h"
#include "ui/small_dialogs.h"
#include "ui/ui_common.h"

// Shows the stored alarm settings as editable fields in the "Alarms" group and reads them back
// when OK is pressed. BuildAlarms turns the settings into texts with AlarmFieldsOf and gives each
// text a line edit in its own grid row, between a label for what it counts and a label for its
// unit. Two check boxes go below the field rows. ReadAlarms collects the texts and checks into
// AlarmFields and leaves the checking to ReadAlarmFields. ReadAlarms needs BuildAlarms to have run
// first, because it uses the widgets that BuildAlarms stores.
QWidget* CSetDialog::BuildAlarms()
{
    auto* group = new QGroupBox(UiText("Alarms"), this);
    group->setObjectName(ControlName(kAlarmGroupId));
    auto* grid = new QGridLayout(group);
    const AlarmFields fields = AlarmFieldsOf(m_values.Alarms);
    for (size_t i = 0; i < kAlarmFieldCount; ++i) {
        m_alarmFields[i] = new QLineEdit(QString::fromStdString(fields.Texts[i]), group);
        m_alarmFields[i]->setObjectName(ControlName(kAlarmFieldIds[i]));
        m_alarmFields[i]->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    // Each field between what it counts and its unit, one row each, in the order of AlarmFields.
    const std::array<std::pair<const char*, const char*>, kAlarmFieldCount> rows
        = { { { "Consecutive FAIL", "(0: off)" }, { "Yield of the last", "scans" }, { "below", "% (0: off)" },
            { "Cpk below", "(0: off)" }, { "after", "readings" } } };
    for (size_t i = 0; i < kAlarmFieldCount; ++i) {
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(UiText(rows[i].first), group), row, 0);
        grid->addWidget(m_alarmFields[i], row, 1);
        grid->addWidget(new QLabel(UiText(rows[i].second), group), row, 2);
    }
    m_runRules = AddCheck(kRunRulesId, "Run rules broken (1 to 4)", fields.RunRules ? 1 : 0);
    m_stopOnAlarm = AddCheck(kStopOnAlarmId, "Stop on alarm", fields.StopOnAlarm ? 1 : 0);
    // The check boxes go on rows 5 and 6, below the field rows, and each spans all three columns.
    grid->addWidget(m_runRules, 5, 0, 1, 3);
    grid->addWidget(m_stopOnAlarm, 6, 0, 1, 3);
    return group;
}

bool CSetDialog::ReadAlarms(AlarmSettings& alarms)
{
    AlarmFields fields;
    for (size_t i = 0; i < kAlarmFieldCount; ++i)
        fields.Texts[i] = m_alarmFields[i]->text().toStdString();
    fields.RunRules = m_runRules->isChecked();
    fields.StopOnAlarm = m_stopOnAlarm->isChecked();
    std::string message;
    size_t refused = 0;
    if (ReadAlarmFields(fields, alarms, message, refused))
        return true;
    m_prompt.ShowMessage(message);
    // `refused` is used as the index of the refused field. Selecting that field's text lets the
    // operator retype it at once.
    m_alarmFields[refused]->setFocus();
    m_alarmFields[refused]->selectAll();
    return false;
}
