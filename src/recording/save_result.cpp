/*
 * Holds the steps shared by the text and workbook recorders and picks which recorder to build.
 * Record and RecordGap each clear the row and set its stamp. They then call the row hooks in one
 * fixed order (begin, index, date, time, total judge, values, end), which the subclasses fill; the
 * first hook that fails stops the row. m_headerWritten keeps the header to once per recorder,
 * before its first row.
 */
#include "recording/save_result.h"

#include <algorithm>
#include <chrono>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "recording/save_excel.h"
#include "recording/save_file.h"

CSaveResult::CSaveResult(const CSettingData& config, int steps, IUserPrompt& prompt)
    : m_config(config)
    , m_steps(steps)
    , m_prompt(prompt)
{
}

bool CSaveResult::Open(const std::string& target)
{
    m_target = target;
    return true;
}

int CSaveResult::SingleColumns() const
{
    // One value column plus one per option turned on: with all five on, 6.
    return 1 + m_config.SaveDataIndex + m_config.SaveDate + m_config.SaveTime + m_config.SaveJudge + m_config.SaveTemp;
}

int CSaveResult::MuxColumns() const
{
    // With 4 steps, index and judge on and the rest off: 1 + 1 + 4 × 2 = 10, the count of a scan
    // header of Number, TotalJudge and four value/judge pairs.
    return 1 + m_config.SaveDataIndex + m_config.SaveDate + m_config.SaveTime + m_config.SaveTemp
        + m_steps * (1 + m_config.SaveJudge + m_config.SaveMuxJudge);
}

void CSaveResult::ClearRow()
{
    // Every row starts here, because the field counter decides where the next cell goes and
    // whether a separator precedes it.
    m_line.clear();
    m_cell = 0;
}

std::string CSaveResult::TimeText() const
{
    if (m_config.SaveTimeMs)
        return FormatC("%02d:%02d:%02d.%03d", m_stamp.tm_hour, m_stamp.tm_min, m_stamp.tm_sec, m_stampMillis);
    return FormatC("%02d:%02d:%02d", m_stamp.tm_hour, m_stamp.tm_min, m_stamp.tm_sec);
}

const char* CSaveResult::TimeFormat() const
{
    return m_config.SaveTimeMs ? kTimeMsFormat : kTimeFormat;
}

void CSaveResult::SetStamp(int64_t millis)
{
    // Whole seconds become local calendar time and the rest becomes milliseconds: 5123 gives
    // second 5 and 123 ms.
    m_stamp = LocalTimeOf(static_cast<std::time_t>(millis / 1000));
    m_stampMillis = static_cast<int>(millis % 1000);
    m_lastStampMs = millis;
}

bool CSaveResult::Record(int number, const StepTexts& values, const StepTexts& comps, const StepTexts& judges,
    const StepTexts& names, const std::string& totalJudge, const std::string& temperature)
{
    // Only a call numbered 0 writes the header. The flag is set after it regardless, so a first
    // call with another number writes none.
    if (number == 0 && !m_headerWritten) {
        ClearRow();
        if (!WriteHeader(names))
            return false;
    }
    m_headerWritten = true;
    ClearRow();
    // A stamp given in advance serves this one row and is then dropped.
    if (m_givenStampMs >= 0) {
        SetStamp(m_givenStampMs);
        m_givenStampMs = -1;
    } else {
        // Seconds and milliseconds from one reading of the clock, so that a stamp never goes back.
        const auto millis
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
        SetStamp(static_cast<int64_t>(millis));
    }
    return BeginRecord() && WriteIndex(number) && WriteDate() && WriteTime() && WriteTotalJudge(totalJudge)
        && WriteValues(values, comps, judges, temperature) && EndRecord();
}

bool CSaveResult::RecordGap(std::time_t lostAt, const StepTexts& names)
{
    if (!m_headerWritten) {
        ClearRow();
        if (!WriteHeader(names))
            return false;
        m_headerWritten = true;
    }
    ClearRow();
    // The loss is known to the second; the row never goes back before a row already written.
    SetStamp(std::max(static_cast<int64_t>(lostAt) * 1000, m_lastStampMs));
    StepTexts values {};
    values[0] = kLinkLostValue;
    const StepTexts blank {};
    // This is set only while this row is written, so WriteIndex leaves the number empty; it is
    // cleared whether or not the row was written.
    m_gapRow = true;
    const bool written = BeginRecord() && WriteIndex(0) && WriteDate() && WriteTime() && WriteTotalJudge({})
        && WriteValues(values, blank, blank, {}) && EndRecord();
    m_gapRow = false;
    return written;
}

std::unique_ptr<CSaveResult> CreateRecorder(SaveTarget target, bool muxOn, bool muxScan, const CSettingData& config,
    int steps, IUserPrompt& prompt, const std::string& workbookPath)
{
    // A workbook target picks a workbook recorder, and any other target a text-file recorder.
    // Without the multiplexer the single-value kind is built; with it, the scan or the manual
    // kind.
    if (target == SaveTarget::Excel) {
        if (!muxOn)
            return std::make_unique<CSaveExcelNorm>(config, prompt, workbookPath);
        if (muxScan)
            return std::make_unique<CSaveExcelMuxScan>(config, steps, prompt, workbookPath);
        return std::make_unique<CSaveExcelMuxManual>(config, steps, prompt, workbookPath);
    }
    if (!muxOn)
        return std::make_unique<CSaveFileNorm>(config, steps, prompt);
    if (muxScan)
        return std::make_unique<CSaveFileMuxScan>(config, steps, prompt);
    return std::make_unique<CSaveFileMuxManual>(config, steps, prompt);
}
