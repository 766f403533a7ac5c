/*
 * Holds the rules of several small dialogs without a window: the model chooser, the list positions
 * of baud rates and ports, range checks for two integer fields, and the conversion of the alarm
 * group between settings and field texts. CModelSetLogic remembers whether the operator picked an
 * entry, so that OK can return the opened model unchanged. KindOfMessage sorts a message into
 * error, refusal or notice by the words in its first line.
 */
#include "uilogic/small_dialog_logic.h"

#include <algorithm>

#include "base/numeric_locale.h"
#include "settings/model_info.h"
#include "settings/setting_data.h"
#include "uilogic/field_exchange.h"

CModelSetLogic::CModelSetLogic(int32_t openedWith)
    : m_choices(ModelChoiceCodes())
    , m_openedWith(openedWith)
{
    const auto found = std::find(m_choices.begin(), m_choices.end(), openedWith);
    // A model that is not in the list shows the first entry, while m_openedWith keeps the model
    // itself.
    m_index = found == m_choices.end() ? 0 : static_cast<int>(found - m_choices.begin());
}

void CModelSetLogic::Select(int index)
{
    // An out-of-range index is ignored and leaves the earlier choice, or no choice, in place.
    if (index < 0 || index >= static_cast<int>(m_choices.size()))
        return;
    m_index = index;
    m_chosen = true;
}

int32_t CModelSetLogic::Accept() const
{
    return m_chosen ? m_choices[static_cast<size_t>(m_index)] : m_openedWith;
}

int BaudIndexOf(uint32_t baud)
{
    const auto* found = std::find(kBaudRates.begin(), kBaudRates.end(), baud);
    return found == kBaudRates.end() ? 0 : static_cast<int>(found - kBaudRates.begin());
}

int PortIndexOf(const std::vector<std::string>& names, const std::string& name)
{
    if (names.empty())
        return -1;
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? 0 : static_cast<int>(found - names.begin());
}

bool CheckFilterTime(const std::string& text, int32_t& value, std::string& message)
{
    return ExchangeIntRange(text, 0, 1000, value, message);
}

bool CheckReconnectSeconds(const std::string& text, int32_t& value, std::string& message)
{
    return ExchangeIntRange(text, 0, kMaxReconnectSeconds, value, message);
}

AlarmFields AlarmFieldsOf(const AlarmSettings& alarms)
{
    AlarmFields fields;
    fields.Texts = { FormatC("%d", static_cast<int>(alarms.ConsecutiveFail)),
        FormatC("%d", static_cast<int>(alarms.YieldScans)), FormatC("%g", alarms.YieldPercent),
        FormatC("%g", alarms.CpkBelow), FormatC("%d", static_cast<int>(alarms.CpkAfter)) };
    fields.RunRules = alarms.RunRules != 0;
    fields.StopOnAlarm = alarms.StopOnAlarm != 0;
    return fields;
}

bool ReadAlarmFields(const AlarmFields& fields, AlarmSettings& alarms, std::string& message, size_t& refused)
{
    // The fields are read into a copy, so a refused field leaves `alarms` untouched.
    AlarmSettings read = alarms;
    const auto real = [&](size_t index, double high, double& value) {
        // `refused` is set before each check, so on failure it names the failing field; after
        // success it holds 4.
        refused = index;
        if (ExchangeDecimal(fields.Texts[index], value, message) && value >= 0.0 && value <= high)
            return true;
        // Any failure, whether the text does not parse or is out of range, replaces the message
        // with the range, such as "Enter a number between 0 and 100." for the yield percent.
        message = FillPlaceholders(kEnterNumberBetween, 0, static_cast<long long>(high));
        return false;
    };
    const auto whole = [&](size_t index, int32_t low, int32_t& value) {
        refused = index;
        return ExchangeIntRange(fields.Texts[index], low, kMaxAlarmCount, value, message);
    };
    // The chain stops at the first refused field and checks them in field order, 0 to 4; the
    // Cpk-after count must be at least 2.
    if (!whole(0, 0, read.ConsecutiveFail) || !whole(1, 0, read.YieldScans) || !real(2, 100.0, read.YieldPercent)
        || !real(3, kMaxCpkBelow, read.CpkBelow) || !whole(4, 2, read.CpkAfter))
        return false;
    read.RunRules = fields.RunRules ? 1 : 0;
    read.StopOnAlarm = fields.StopOnAlarm ? 1 : 0;
    alarms = read;
    return true;
}

MessageKind KindOfMessage(const std::string& text)
{
    // Only the first line is tested, so a detail line that mentions "error" does not turn a notice
    // into an error.
    const std::string head = text.substr(0, text.find('\n'));
    const auto has = [&head](const char* part) { return head.find(part) != std::string::npos; };
    // Error words are tested before refusal words because "not connected" also contains "not ",
    // which would otherwise make it a refusal.
    if (head.rfind("Failed", 0) == 0 || has("error") || has("Error") || has("No response") || has("not connected"))
        return MessageKind::Error;
    if (has("not ") || has("different") || has("out of range") || has("Please") || has("Set the")
        || has("Not available") || has("must") || has("cannot"))
        return MessageKind::Refusal;
    return MessageKind::Notice;
}
