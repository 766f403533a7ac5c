#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "acquisition/step_arrays.h"
#include "base/user_prompt.h"
#include "settings/setting_data.h"

// Base of the result recorders: one row per recorded result or scan, a header row in front of the
// first row of every acquisition. The concrete recorders differ only in the steps they override.
class CSaveResult {
public:
    CSaveResult(const CSettingData& config, int steps, IUserPrompt& prompt);
    virtual ~CSaveResult() = default;
    CSaveResult(const CSaveResult&) = delete;
    CSaveResult& operator=(const CSaveResult&) = delete;

    // Prepares the destination: a text file path, or the instrument's serial number for workbooks.
    [[nodiscard]] virtual bool Open(const std::string& target);

    // Records one result: the header first when number is 0, then the row.
    [[nodiscard]] bool Record(int number, const StepTexts& values, const StepTexts& comps, const StepTexts& judges,
        const StepTexts& names, const std::string& totalJudge, const std::string& temperature);

    // The next row recorded carries this stamp (milliseconds since 1970) instead of the clock's:
    // rows written again from where they were kept keep the time they were taken.
    void StampNextRow(int64_t millis) { m_givenStampMs = millis; }

    // Records the row that marks a lost link: the date and time of the loss, "LINK LOST" in the
    // value field, every other field empty. The header comes first when no row came before it.
    [[nodiscard]] bool RecordGap(std::time_t lostAt, const StepTexts& names);

    // Completes the destination (closes the file or finishes the workbook); false when what was
    // recorded could not be made durable. Called by Stop before the recorder is deleted.
    [[nodiscard]] virtual bool Finish() { return true; }

    // Where the recorded rows are after Finish (the file; a workbook's journal when the workbook
    // could not be completed), and what the operator can do to get them back (empty: nothing needed).
    [[nodiscard]] virtual std::string KeptIn() const { return m_target; }
    [[nodiscard]] virtual std::string RecoverHint() const { return {}; }

    int Columns() const { return m_columns; }
    // The moment the last row was stamped with (milliseconds since 1970), whether or not the row
    // shows it: the store keeps each row with the time the file has for it.
    int64_t StampMs() const { return m_lastStampMs; }

protected:
    [[nodiscard]] virtual bool WriteHeader(const StepTexts& names) = 0;
    [[nodiscard]] virtual bool WriteIndex(int number) = 0;
    [[nodiscard]] virtual bool WriteDate() = 0;
    [[nodiscard]] virtual bool WriteTime() = 0;
    [[nodiscard]] virtual bool WriteTotalJudge(const std::string& totalJudge) = 0;
    [[nodiscard]] virtual bool WriteValues(
        const StepTexts& values, const StepTexts& comps, const StepTexts& judges, const std::string& temperature)
        = 0;
    [[nodiscard]] virtual bool EndRecord() = 0;
    [[nodiscard]] virtual bool BeginRecord() = 0;

    // Column counts of the two row shapes.
    int SingleColumns() const;
    int MuxColumns() const;
    // Empties the row being assembled.
    void ClearRow();
    // The time of the stamp, "hh:mm:ss", with "Time (ms)" "hh:mm:ss.mmm"; and the workbook number
    // format that shows it so.
    std::string TimeText() const;
    const char* TimeFormat() const;
    // Stamps the row being written (milliseconds since 1970).
    void SetStamp(int64_t millis);

    std::string m_target;
    std::tm m_stamp {};
    int m_stampMillis = 0; // the milliseconds past the stamp's second
    int64_t m_lastStampMs = 0; // the latest stamp written, in milliseconds since 1970
    const CSettingData& m_config;
    std::string m_line;
    int m_cell = 0;
    int m_steps;
    int m_columns = 0;
    int m_startColumn = 1;
    int m_row = 1;
    IUserPrompt& m_prompt;
    bool m_gapRow = false; // the row being written marks a lost link: its number is left empty
    bool m_headerWritten = false;
    int64_t m_givenStampMs = -1; // see StampNextRow; -1: the clock
};

// Where results go.
enum class SaveTarget : int32_t { File = 0, Excel = 1 };

// The recorder for a destination and MUX state; the workbook path is used by the Excel recorders.
std::unique_ptr<CSaveResult> CreateRecorder(SaveTarget target, bool muxOn, bool muxScan, const CSettingData& config,
    int steps, IUserPrompt& prompt, const std::string& workbookPath);

inline constexpr const char* kLinkLostValue = "LINK LOST";
inline constexpr const char* kFailedToOpenFile = "Failed to open file.";
inline constexpr const char* kFailedToOpenExcel = "Failed to open Excel.";
inline constexpr const char* kTimeFormat = "hh:mm:ss";
inline constexpr const char* kTimeMsFormat = "hh:mm:ss.000";
