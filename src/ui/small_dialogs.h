#pragma once

#include <QDialog>
#include <array>

#include "host/startup_settings.h"
#include "settings/setting_data.h"
#include "uilogic/small_dialog_logic.h"

class CInstrumentLink;

// The id (object name) of the Stop button of a progress window that can be stopped.
inline constexpr int kProgressStopControl = 1157;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class IUserPrompt;

// A text to read (and select and copy) in a window of its own, closed by its button: the list of
// what differs between the measurement settings and the instrument.
class CTextDlg final : public QDialog {
    Q_OBJECT

public:
    CTextDlg(const QString& title, const QString& text, QWidget* parent = nullptr);
};

// "VX6207App message": a modeless text window, with a Stop button when the caller asks for one.
// It serves as the progress window of long transfers.
class CMessDlg final : public QDialog, public IProgressWindow {
    Q_OBJECT

public:
    explicit CMessDlg(QWidget* parent = nullptr, bool showStop = false);
    void SetText(const QString& text);
    void ShowProgress(const std::string& text) override;
    void CloseProgress() override { hide(); }

protected:
    // While shown, the window stays in front of its owner: activating the owner (a click on it,
    // disabled as it is) brings this window back to the front, so its Stop stays reachable.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The Stop button. The window stays open; its owner decides.
    void StopRequested();

private:
    QLabel* m_text;
    QPushButton* m_stop;
};

// "Version Information".
class CAboutDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

inline constexpr const char* kVersionString = "1.0.0.6";
// The program links QCustomPlot (GPL 3 or later) and is passed on under the same terms.
inline constexpr const char* kLicenceLine = "Licensed under the GNU General Public License, version 3 or later";

// "Model Setting": the model the application works with.
class CModelSetDlg final : public QDialog {
    Q_OBJECT

public:
    CModelSetDlg(int32_t modelCode, QWidget* parent = nullptr);
    // The model after OK (the one opened with when the operator chose nothing).
    int32_t ModelCode() const { return m_logic.Accept(); }

private:
    CModelSetLogic m_logic;
    QComboBox* m_list;
};

// The ids of the "Capture Settings" fields "Operator", "Lot" and "Part No." (beyond the dialog's own).
inline constexpr std::array<int, 3> kSetTraceIds = { 1054, 1055, 1056 };

// "Capture Settings": what a record holds, the text-file format and the external-trigger filter.
// OK checks the filter time first and changes nothing (not even the link's port) when it is refused.
class CSetDialog final : public QDialog {
    Q_OBJECT

public:
    CSetDialog(const CSettingData& values, CInstrumentLink& link, IUserPrompt& prompt, QWidget* parent = nullptr);
    // The values after OK.
    const CSettingData& Values() const { return m_values; }

    void accept() override;

private:
    QWidget* BuildDetails();
    QWidget* BuildFormat();
    QWidget* BuildFilter();
    QWidget* BuildReconnect();
    QWidget* BuildTrace();
    QWidget* BuildAlarms();
    // The alarm fields read into `alarms`; false (told, the field focused) when one is refused.
    [[nodiscard]] bool ReadAlarms(AlarmSettings& alarms);
    void BuildHiddenPortLists();
    void FillPortLists();
    QCheckBox* AddCheck(int id, const char* caption, int32_t value);

    CSettingData m_values;
    CInstrumentLink& m_link;
    IUserPrompt& m_prompt;
    QComboBox* m_ports = nullptr;
    QComboBox* m_bauds = nullptr;
    QComboBox* m_decimal = nullptr;
    QComboBox* m_separator = nullptr;
    QLineEdit* m_filterTime = nullptr;
    QLineEdit* m_reconnect = nullptr;
    std::array<QLineEdit*, kSetTraceIds.size()> m_trace {};
    std::array<QLineEdit*, kAlarmFieldCount> m_alarmFields {};
    QCheckBox* m_runRules = nullptr;
    QCheckBox* m_stopOnAlarm = nullptr;
};

// The ids of the "Alarms" group of "Capture Settings": the group, its fields in the order of
// AlarmFields, "Run rules broken" and "Stop on alarm".
inline constexpr int kAlarmGroupId = 1060;
inline constexpr std::array<int, kAlarmFieldCount> kAlarmFieldIds = { 1061, 1062, 1063, 1064, 1065 };
inline constexpr int kRunRulesId = 1066;
inline constexpr int kStopOnAlarmId = 1067;
