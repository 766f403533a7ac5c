/*
 * Holds the current value of every table setting as answer text, per table entry and per key; a
 * key never written falls back to the entry's defaults. Find maps a header to a table index for
 * the model. Set and Query take that index with the parsed command and check the argument count
 * and the key: Set stores the normalised fields, and Query builds the comma-separated answer. The
 * pattern-named accessors look entries up by exact pattern text and serve the simulated
 * instrument's own reads and writes. Reset drops every stored value, so the defaults show again.
 */
#include "sim/setting_table.h"

#include <string_view>

#include "base/numeric_locale.h"

// m_patterns, m_defaults and m_values are all indexed by table position, so they are built in
// table order and m_values is sized to match.
CSettingStore::CSettingStore()
{
    for (const SimSettingDef& def : SettingTable()) {
        m_patterns.emplace_back(def.Pattern);
        Values defaults;
        for (const SimFieldDef& field : def.Fields)
            defaults.emplace_back(field.Default);
        m_defaults.push_back(std::move(defaults));
    }
    m_values.resize(SettingTable().size());
}

void CSettingStore::Reset()
{
    // Empties each per-key map but keeps one map per entry, so indices stay valid.
    for (auto& values : m_values)
        values.clear();
}

int CSettingStore::Find(const std::string& header, const SimModel& model) const
{
    const auto& table = SettingTable();
    for (size_t i = 0; i < table.size(); ++i) {
        // The first matching entry wins, and entries unavailable on the model are skipped, so a
        // model that lacks a setting treats its header as unknown.
        if (m_patterns[i].Matches(header) && IsAvailable(table[i].Availability, model))
            return static_cast<int>(i);
    }
    return -1;
}

ESimError CSettingStore::ParseKey(const SimSettingDef& def, const std::string& text, int& key) const
{
    // A named key is the position of the matching name; for the beeper, "PASS" gives key 3.
    if (!def.KeyNames.empty()) {
        for (size_t i = 0; i < def.KeyNames.size(); ++i) {
            if (MatchesWord(def.KeyNames[i], text)) {
                key = static_cast<int>(i);
                return ESimError::None;
            }
        }
        return ESimError::IllegalParameterValue;
    }
    int32_t number = 0;
    if (!ParseInt32C(text, number))
        return ESimError::IllegalParameterValue;
    // A bin key of 10 against KeyMax 9 gives DataOutOfRange, while a non-number gives
    // IllegalParameterValue.
    if (number < def.KeyMin || number > def.KeyMax)
        return ESimError::DataOutOfRange;
    key = number;
    return ESimError::None;
}

const CSettingStore::Values& CSettingStore::ValuesOf(int index, int key) const
{
    const auto& perKey = m_values[static_cast<size_t>(index)];
    const auto found = perKey.find(key);
    // Returns a reference into the store itself, either stored values or the entry's defaults, so
    // it stays valid until the key is next written.
    return found != perKey.end() ? found->second : m_defaults[static_cast<size_t>(index)];
}

ESimError CSettingStore::Set(int index, const SimCommand& command)
{
    const SimSettingDef& def = SettingTable()[static_cast<size_t>(index)];
    // When the setting has a key, it is the first argument and the fields follow it.
    const size_t keyCount = def.HasKey() ? 1 : 0;
    if (const ESimError error = ArgumentCountError(command, keyCount + def.Fields.size()); error != ESimError::None)
        return error;
    int key = 0;
    if (keyCount == 1) {
        if (const ESimError error = ParseKey(def, command.Arguments[0], key); error != ESimError::None)
            return error;
    }
    // Fields are normalised into a local vector and stored only after all of them pass, so a bad
    // later argument leaves the stored values as they were.
    Values values;
    for (size_t i = 0; i < def.Fields.size(); ++i) {
        std::string text;
        if (const ESimError error = NormaliseField(def.Fields[i], command.Arguments[keyCount + i], text);
            error != ESimError::None)
            return error;
        values.push_back(std::move(text));
    }
    m_values[static_cast<size_t>(index)][key] = std::move(values);
    return ESimError::None;
}

ESimError CSettingStore::Query(int index, const SimCommand& command, std::string& answer) const
{
    const SimSettingDef& def = SettingTable()[static_cast<size_t>(index)];
    int key = 0;
    // A query takes only the key argument, if the setting has one.
    if (const ESimError error = ArgumentCountError(command, def.HasKey() ? 1 : 0); error != ESimError::None)
        return error;
    if (def.HasKey()) {
        if (const ESimError error = ParseKey(def, command.Arguments[0], key); error != ESimError::None)
            return error;
    }
    answer.clear();
    if (def.EchoKey)
        answer = def.KeyNames.empty() ? FormatC("%d", key) : std::string(def.KeyNames[static_cast<size_t>(key)]);
    for (const std::string& value : ValuesOf(index, key))
        answer += (answer.empty() && !def.EchoKey ? "" : ",") + value;
    return ESimError::None;
}

int CSettingStore::IndexOf(const char* pattern) const
{
    const auto& table = SettingTable();
    for (size_t i = 0; i < table.size(); ++i) {
        // Plain text equality, not header matching, so callers must pass the pattern exactly as
        // written in the table.
        if (std::string_view(table[i].Pattern) == pattern)
            return static_cast<int>(i);
    }
    return -1;
}

std::string CSettingStore::Field(const char* pattern, int key, size_t field) const
{
    const int index = IndexOf(pattern);
    if (index < 0)
        return {};
    const Values& values = ValuesOf(index, key);
    // An unknown pattern, or a field past the entry's count, yields an empty string.
    return field < values.size() ? values[field] : std::string();
}

bool CSettingStore::Flag(const char* pattern, int key) const
{
    // Compares with the canonical "ON" that normalising stores.
    return Field(pattern, key) == "ON";
}

double CSettingStore::Real(const char* pattern, int key, size_t field) const
{
    return StrToDoubleC(Field(pattern, key, field));
}

int64_t CSettingStore::Integer(const char* pattern, int key, size_t field) const
{
    return StrToLongLongC(Field(pattern, key, field));
}

int CSettingStore::ChoiceIndex(const char* pattern, int key) const
{
    const int index = IndexOf(pattern);
    if (index < 0)
        return -1;
    const std::string value = Field(pattern, key);
    const auto& choices = SettingTable()[static_cast<size_t>(index)].Fields[0].Choices;
    for (size_t i = 0; i < choices.size(); ++i) {
        // Stored choices are upper case, so each vocabulary word is upper-cased before comparing;
        // quoted text in a ChoiceOrText field matches no word and gives -1.
        if (UpperCase(choices[i]) == value)
            return static_cast<int>(i);
    }
    return -1;
}

void CSettingStore::SetField(const char* pattern, const std::string& answerText, int key, size_t field)
{
    const int index = IndexOf(pattern);
    if (index < 0)
        return;
    // Starts from the current values (the defaults when unset) so the other fields survive;
    // answerText is stored without normalising, and an out-of-range field still stores the
    // unchanged copy under the key.
    Values values = ValuesOf(index, key);
    if (field < values.size())
        values[field] = answerText;
    m_values[static_cast<size_t>(index)][key] = std::move(values);
}
