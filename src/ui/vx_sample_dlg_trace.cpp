// The main window's operator, lot and part number (also set in "Capture Set."), and the part's
// serial in key mode.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "store/result_store.h"
#include "ui/small_dialogs.h"
#include "ui/vx_sample_dlg.h"

bool CVxSampleDlg::SerialFieldInUse() const
{
    return m_request.Method == CaptureMethod::Key;
}

void CVxSampleDlg::ShowSerialField()
{
    const bool key = SerialFieldInUse();
    m_serialRow->setVisible(key);
    // Usable for a whole key-mode run, also while a capture holds the button: a scanner that
    // types the next serial then loses no character of it.
    m_serial->setEnabled(key && m_state != MainWindowState::NoModel);
}

void CVxSampleDlg::OnCaptureSet()
{
    // The dialog opens with the window's operator, lot and part number as they stand; it checks them.
    m_config.Operator = m_operator->text().toStdString();
    m_config.Lot = m_lot->text().toStdString();
    m_config.PartNo = m_partNo->text().toStdString();
    CSetDialog dialog(m_config, m_link, m_prompt, this);
    if (m_dialogs.Run(dialog) != QDialog::Accepted)
        return;
    m_config = dialog.Values();
    ShowTraceFields();
    TakeLinkPort();
    KeepSettings(false);
    (void)m_config.SaveWindowKeys(m_prompt); // [TRACE] is kept with the window's keys; a failure tells itself
}

bool CVxSampleDlg::ReadTraceFields()
{
    std::string message;
    for (QLineEdit* edit : { m_operator, m_lot, m_partNo }) {
        if (CheckTraceText(edit->text().toStdString(), message))
            continue;
        m_prompt.ShowMessage(message);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    m_config.Operator = m_operator->text().toStdString();
    m_config.Lot = m_lot->text().toStdString();
    m_config.PartNo = m_partNo->text().toStdString();
    return true;
}

void CVxSampleDlg::ShowTraceFields()
{
    m_operator->setText(QString::fromStdString(m_config.Operator));
    m_lot->setText(QString::fromStdString(m_config.Lot));
    m_partNo->setText(QString::fromStdString(m_config.PartNo));
}

void CVxSampleDlg::CaptureWithSerial()
{
    if (!SerialFieldInUse()) {
        m_session->Capture();
        return;
    }
    // The lot of the run: its field is fixed while the run goes on.
    const std::string lot = m_config.Lot;
    SerialStep step = m_serialLogic.Enter(m_serial->text().toStdString(), lot);
    if (step.What == SerialStep::Kind::Ask)
        step = CSerialEntryLogic::Answer(step, m_prompt.AskYesNo(step.Question));
    if (step.What == SerialStep::Kind::Refuse) {
        // The serial stays in the field to be corrected or scanned again; nothing is captured.
        if (!step.Message.empty())
            m_prompt.ShowMessage(step.Message);
        m_serial->setFocus();
        m_serial->selectAll();
        return;
    }
    m_session->Capture(step.Serial); // the store counts the retest itself, as for the command line
    m_serialLogic.Captured(step, lot);
    m_serial->clear();
    m_serial->setFocus();
}

std::string CVxSampleDlg::StorePath() const
{
    // Looking back reads the store also while captures no longer feed it.
    return m_config.StorePath.empty() ? DefaultStorePath(m_config.DataFolder) : m_config.StorePath;
}

int CVxSampleDlg::TimesMeasured(const std::string& /*lot*/, const std::string& serial)
{
    // The run's own store, in the run's lot (the field is fixed while it runs); none: 0.
    return m_session->Running() ? std::max(m_session->TimesMeasured(serial), 0) : 0;
}
