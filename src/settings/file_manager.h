#pragma once

#include <set>
#include <string>

#include "base/user_prompt.h"
#include "settings/file_items.h"
#include "settings/meas_set_data.h"

// Writes a set of measurement conditions to a settings file and reads one back: the general keys,
// an empty line, the channel keys of the 4-wire tables, an empty line, those of the 2-wire tables.
class CFileManager {
public:
    explicit CFileManager(IUserPrompt& prompt);
    virtual ~CFileManager() = default;

    // Writes the set (ReplaceTextFile): where it can, beside the target and renamed over it, so a
    // failed save never destroys the operator's previous file. False when it cannot be written; no
    // message.
    [[nodiscard]] bool Save(const std::string& path);
    // Replaces the set with the file's content, reconciles its model with currentModel and
    // validates it. Messages for format errors, failed validation and old files go to the prompt.
    [[nodiscard]] bool Load(const std::string& path, int32_t currentModel);
    // Load without the validation: for a record of what an instrument was set to (a setup
    // snapshot holds its state as it was, sendable or not), never for what is sent.
    [[nodiscard]] bool Read(const std::string& path, int32_t currentModel);
    // Read from a settings file's text (a snapshot kept in the station's store).
    [[nodiscard]] bool ReadText(const std::string& text, int32_t currentModel);
    // The set's text as Save writes it (lines end with "\n" here; the file has CR LF).
    [[nodiscard]] std::string Text();
    // After a Load or Read: whether the file held the whole layout of its model, every line as
    // KEY,values. A file cut short or with a stray line is fine for a record but not for sending:
    // what is missing would go out as defaults. False, with Problem naming the first stray line or
    // the first line of the layout the file lacks.
    [[nodiscard]] bool CheckWhole();

    MeasSetData Data;
    // Why the last Load failed, for the operator ("no such file or folder", "line 12: incorrect
    // format", ...); empty after a successful one.
    std::string Problem;

private:
    [[nodiscard]] bool BuildText(std::string& text);
    [[nodiscard]] bool ReadLines(std::istream& input, int32_t currentModel, bool& stopQuietly);
    void ReconcileModel(int32_t currentModel);

    IUserPrompt& m_prompt;
    // What the last read learnt: its version and adjustment, the layout lines it held, the first
    // line that was not KEY,values (0: none) and the model the file named.
    FileLoadState m_state;
    std::set<std::string> m_addresses;
    int m_strayLine = 0;
    int32_t m_fileModel = 0;
};

inline constexpr const char* kIncorrectFormat = "Incorrect format found in Line %d.";
inline constexpr const char* kErrorsInSettings = "Errors found in the save settings.";
inline constexpr const char* kTerminalsAdjusted
    = "The terminal settings of MUX is adjusted.\nBecause it included out of range.";
