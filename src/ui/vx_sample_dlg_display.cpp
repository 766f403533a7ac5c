// What the acquisition shows in the main window, and the enable rules applied to its controls.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "acquisition/reply_processing.h"
#include "settings/model_info.h"
#include "ui/alarm_banner.h"
#include "ui/list_ctrl_ex.h"
#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "ui/statistics_table.h"
#include "ui/vx_sample_dlg.h"
#include "uilogic/live_view_logic.h"
#include "uilogic/value_units.h"

namespace {

constexpr int kStepRowPixels = 19;
constexpr int kMinimumStepRows = 6;
constexpr uint8_t kWhiteCell = 5;
constexpr std::array<const char*, 5> kStepHeadings = { "CH", "CH Name", "Meas. Value", "Comp", "Judge" };
constexpr std::array<int, 5> kStepWidths = { 40, 75, 90, 45, 50 };

void SetBoxColour(QWidget* box, uint32_t rgb)
{
    box->setStyleSheet(QStringLiteral("background-color: #%1;").arg(rgb, 6, 16, QLatin1Char('0')));
}

void SetText(QWidget* label, const std::string& text)
{
    static_cast<QLabel*>(label)->setText(QString::fromStdString(text));
}

} // namespace

void CVxSampleDlg::ShowValueTitle(const std::string& title)
{
    SetText(Control(1046), title);
}
void CVxSampleDlg::ShowValue(const std::string& value)
{
    m_valueText = value;
    // A step's channel comes with its row; a single reading is the front's or the chosen channel's.
    m_valueChannel = m_data.MuxOn != 0 ? m_session->Controller().ChannelAtPosition(0) : 0;
    ShowValueInUnit();
}

void CVxSampleDlg::ShowValueInUnit()
{
    const int32_t model = m_data.ModelCode != 0 ? m_data.ModelCode : m_config.ModelCode;
    SetText(Control(1022), ValueWithUnit(m_valueText, ConditionOfChannel(m_data, m_valueChannel), model));
}

void CVxSampleDlg::ShowComp(const std::string& judge, CompColour colour)
{
    SetText(Control(1026), judge);
    SetBoxColour(Control(1026), CompColourRgb(colour));
}

void CVxSampleDlg::ShowTotal(const std::string& judge, TotalColour colour)
{
    SetText(Control(1024), judge);
    SetBoxColour(Control(1024), TotalColourRgb(colour));
}

void CVxSampleDlg::ShowCurrentChannel(const std::string& name)
{
    SetText(Control(1028), name);
}
void CVxSampleDlg::ShowSerial(const std::string& serial)
{
    static_cast<QLabel*>(Control(1036))->setText(UiText("Serial No.:") + QString::fromStdString(serial));
    m_serialShown = serial;
    ShowConnection();
}
void CVxSampleDlg::ShowReconnecting(const std::string& text)
{
    m_runStatus.SetReconnecting(text);
    ShowRunStatus();
}

void CVxSampleDlg::ShowWaiting(const std::string& text)
{
    m_runStatus.SetWaiting(text);
    ShowRunStatus();
}

void CVxSampleDlg::ShowModel(int32_t code)
{
    static_cast<QLabel*>(Control(1169))->setText(UiText("Model:") + QString::fromStdString(ModelNameOfCode(code)));
    m_serialShown.clear(); // another model: the serial number of the last instrument no longer holds
    ShowConnection();
}

void CVxSampleDlg::ShowConnection()
{
    if (m_liveView != nullptr)
        m_liveView->SetInstrument(ModelNameOfCode(m_config.ModelCode), m_serialShown);
    m_statusBar->SetConnection(QString::fromStdString(ConnectionText(m_link.Interface, m_link.ComPort, m_link.IpAddress,
        m_link.TcpPort, ModelNameOfCode(m_config.ModelCode), m_serialShown)));
}

void CVxSampleDlg::ShowRunStatus()
{
    const int64_t now = m_statusClock.elapsed();
    // Before a model is chosen nothing but Model Set. can be used: the state says where to begin.
    const bool noModel = m_state == MainWindowState::NoModel && m_runStatus.Phase() == CRunStatus::EPhase::Idle;
    m_statusBar->SetFigures(UiText(noModel ? std::string(kChooseModelHint) : m_runStatus.StateText()),
        UiText(m_runStatus.RowsText()), QString::fromStdString(m_runStatus.ElapsedText(now)),
        UiText(m_runStatus.RateText(now)));
}

void CVxSampleDlg::GapRecorded(double seconds)
{
    m_liveView->AddGap(seconds);
}

void CVxSampleDlg::AlarmRaised(const std::string& text, bool stops)
{
    // Seen on the band, kept in the status bar after the band is closed, heard when looking away.
    m_alarmBanner->Raise(UiText(text), stops);
    m_statusBar->SetAlarm(UiText("Alarm: ") + UiText(text));
    QApplication::beep();
}

void CVxSampleDlg::BuildStepList(bool muxOn, const StepTexts& names)
{
    FillStepList(muxOn, names);
    m_liveView->SetChannels(muxOn, names);
}

void CVxSampleDlg::FillStepList(bool muxOn, const StepTexts& names)
{
    CListCtrlEx& list = *m_stepList;
    list.setRowCount(0);
    list.ClearColumns();
    for (size_t i = 0; i < kStepHeadings.size(); ++i)
        list.InsertColumn(
            static_cast<int>(i), UiText(kStepHeadings[i]), CListCtrlEx::kFormatLeft, kStepWidths[i], -1, kEditNone);
    list.setShowGrid(true);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setEnabled(muxOn);
    if (muxOn) {
        list.SetRowCount(static_cast<int>(kMaxSteps));
        list.ResetColours();
        for (int row = 0; row < static_cast<int>(kMaxSteps); ++row) {
            (void)list.SetCellText(row, 0, QString::number(row + 1)); // rows 0 to kMaxSteps-1 exist
            (void)list.SetCellText(row, 1, QString::fromStdString(names[static_cast<size_t>(row)])); // the row exists
            (void)list.SetCellText(row, 2, QStringLiteral("--------")); // the row exists
            (void)list.SetCellText(row, 3, QStringLiteral("---")); // the row exists
            (void)list.SetCellText(row, 4, QStringLiteral("----")); // the row exists
            for (int column = 0; column < static_cast<int>(kStepHeadings.size()); ++column)
                (void)list.SetBackColour(row, column, kWhiteCell); // the cell exists
        }
    }
    // A whole number of 19-pixel rows in view, plus the frame.
    list.verticalHeader()->setDefaultSectionSize(kStepRowPixels);
    // The list scrolls: a few rows at least, the rest as the window's height allows.
    list.setMinimumHeight(list.horizontalHeader()->sizeHint().height() + kMinimumStepRows * kStepRowPixels + 2);
    list.viewport()->update();
}

void CVxSampleDlg::SetStepRow(
    int row, const std::string& value, const std::string& comp, const std::string& judge, StepCellColour judgeColour)
{
    if (row < 0 || row >= m_stepList->rowCount())
        return;
    if (value == m_valueText && m_valueChannel != row + 1) {
        m_valueChannel = row + 1;
        ShowValueInUnit();
    }
    (void)m_stepList->SetCellText(row, 2, QString::fromStdString(value)); // row checked above
    (void)m_stepList->SetCellText(row, 3, QString::fromStdString(comp)); // row checked above
    (void)m_stepList->SetCellText(row, 4, QString::fromStdString(judge)); // row checked above
    (void)m_stepList->SetBackColour(row, 4, static_cast<uint8_t>(judgeColour)); // row checked above
    m_stepList->viewport()->update();
}

void CVxSampleDlg::ScrollToStepRow(int row)
{
    if (row >= 0 && row < m_stepList->rowCount())
        m_stepList->scrollToItem(m_stepList->item(row, 0));
}

void CVxSampleDlg::SetIdle(bool idle, bool lock)
{
    if (idle)
        m_state = m_config.ModelCode == 0 ? MainWindowState::NoModel : MainWindowState::Idle;
    else
        m_state = lock ? MainWindowState::SelfCheck : MainWindowState::Measuring;
    if (idle && !m_session->Running()) {
        m_runStatus.Stopped(m_statusClock.elapsed());
        m_statusTick->stop();
    }
    ShowRunStatus();
    ApplyEnables();
}

void CVxSampleDlg::SetModelState(int32_t code)
{
    m_state = StateForModel(code);
    ShowRunStatus();
    ApplyEnables();
}

void CVxSampleDlg::EnableCapture(bool enabled)
{
    Control(1009)->setEnabled(enabled);
    if (enabled)
        (SerialFieldInUse() ? static_cast<QWidget*>(m_serial) : Control(1009))->setFocus();
}

void CVxSampleDlg::RowRecorded(int, const StepArrays& steps, int stepCount, const std::string&, const std::string&)
{
    ++m_rowsRecorded;
    const bool muxOn = m_data.MuxOn != 0;
    const bool scan = muxOn && m_data.MuxScan != 0;
    m_liveView->AddRow(steps, stepCount, muxOn, scan,
        [this](int position) { return m_session->Controller().ChannelAtPosition(position); });
    // A scan is drawn at once, in the event that filled the channel list, so the map, the trend
    // and the list always show the same scan; single readings keep the coalesced redraw.
    if (scan)
        m_liveView->Refresh();
    m_statistics->Show(m_liveView->Model().Statistics(), m_liveView->Unit());
    m_runStatus.Row(m_statusClock.elapsed(), scan ? std::max(stepCount, 1) : 1);
    ShowRunStatus();
}

void CVxSampleDlg::ApplyEnables()
{
    MainWindowFacts facts;
    facts.Method = m_request.Method;
    facts.WorkerExists = m_session->Running();
    facts.MuxOn = m_data.MuxOn != 0;
    facts.MuxScan = m_data.MuxScan != 0;
    const MainWindowEnables enables = EnablesFor(m_state, facts);
    for (const int id : { 1011, 1005, 1013, 1012, 1014, 1015, 1016, 1018, 1019 })
        Control(id)->setEnabled(enables.Options);
    Control(1006)->setEnabled(enables.Start);
    Control(1009)->setEnabled(enables.Capture);
    Control(1007)->setEnabled(enables.Stop);
    Control(1020)->setEnabled(enables.ManualChannel);
    for (QLineEdit* trace : { m_operator, m_lot, m_partNo })
        trace->setEnabled(enables.Options); // they describe the run: fixed while it runs
    ShowSerialField();
    if (enables.FocusCapture)
        (SerialFieldInUse() ? static_cast<QWidget*>(m_serial) : Control(1009))->setFocus();
    for (size_t i = 0; i < m_menu.size(); ++i) {
        // "Measurement Set." stays unusable until its dialog is plugged in.
        const bool wired = i != kMenuMeasurementSet || m_measSetOpener;
        m_menu[i]->setEnabled(enables.Menu[i] && wired);
    }
}
