#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/setting_data.h"

// "Model Setting": the list index shown for a model, and the model the dialog returns.
class CModelSetLogic {
public:
    explicit CModelSetLogic(int32_t openedWith);
    // The entry shown selected: the model's own, else "Unset".
    int SelectedIndex() const { return m_index; }
    void Select(int index);
    // The model returned by OK: the chosen entry's, or the model the dialog was opened with when
    // the operator chose nothing (a model that is not in the list is kept, not turned into Unset).
    int32_t Accept() const;

    // The codes of the list, in its order (the model table's choice).
    const std::vector<int32_t>& Choices() const { return m_choices; }

private:
    std::vector<int32_t> m_choices;
    int32_t m_openedWith;
    int m_index = 0;
    bool m_chosen = false;
};

inline constexpr std::array<uint32_t, 4> kBaudRates = { 9600, 19200, 38400, 115200 };
inline constexpr std::array<const char*, 2> kDecimalItems = { "Period ( . )", "Comma ( , )" };
inline constexpr std::array<const char*, 4> kSeparatorItems = { "Comma ( , )", "Semicolon ( ; )", "Tab", "Space" };

// Index of a baud rate in kBaudRates, the first one when it is not there.
[[nodiscard]] int BaudIndexOf(uint32_t baud);
// Index of a port name in a list of names, the first one (0) when it is not there, -1 when empty.
[[nodiscard]] int PortIndexOf(const std::vector<std::string>& names, const std::string& name);

// The external-trigger filter time, an integer from 0 to 1000; on failure the message to show.
[[nodiscard]] bool CheckFilterTime(const std::string& text, int32_t& value, std::string& message);
// The time a lost link is tried again, 0 (off) to 86400 s.
[[nodiscard]] bool CheckReconnectSeconds(const std::string& text, int32_t& value, std::string& message);

// The "Alarms" group of "Capture Settings": the fields as typed (consecutive fails, yield scans,
// yield %, Cpk below, Cpk after readings) and its two boxes (run rules, stop on alarm).
inline constexpr size_t kAlarmFieldCount = 5;
struct AlarmFields {
    std::array<std::string, kAlarmFieldCount> Texts;
    bool RunRules = false;
    bool StopOnAlarm = false;
};
[[nodiscard]] AlarmFields AlarmFieldsOf(const AlarmSettings& alarms);
// The settings the fields give; false with the message and the index of the field refused, and
// `alarms` left as it was.
[[nodiscard]] bool ReadAlarmFields(
    const AlarmFields& fields, AlarmSettings& alarms, std::string& message, size_t& refused);
inline constexpr const char* kEnterNumberBetween = "Enter a number between %1 and %2.";

// How a message box presents a text: an error (the critical icon), a refusal (the warning icon)
// or a notice (the information icon).
enum class MessageKind { Notice, Refusal, Error };
[[nodiscard]] MessageKind KindOfMessage(const std::string& text);
