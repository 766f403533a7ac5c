#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/step_arrays.h"

// Reads back the result files the recorders write, without knowing the configuration they were
// written with: a text file in any of the four separators and either decimal mark, or a workbook
// with its continuation sheets. The layout of the rows is learnt from each header row (a header
// row starts every run), the decimal mark from the rows. Rows are handed on one at a time, so a
// file of any length is read in constant memory; the file is only ever opened for reading.

// The columns a header row names (0-based; -1: not recorded).
struct ResultLayout {
    bool MuxOn = false;
    bool MuxScan = false;
    int Steps = 1;
    int Columns = 0;
    int Number = -1;
    int Date = -1;
    int Time = -1;
    int Total = -1;
    int Temperature = -1;
    std::array<int, kMaxSteps> Value {};
    std::array<int, kMaxSteps> Comp {};
    std::array<int, kMaxSteps> Judge {};
    StepTexts Names {};

    // From the words of a header row; false when they are not the header of a recorder.
    [[nodiscard]] bool FromHeader(const std::vector<std::string>& words);
    [[nodiscard]] bool operator==(const ResultLayout& other) const = default;
};

// One run: the rows after one header row.
struct ResultRun {
    ResultLayout Layout;
    std::string Started; // "2026-12-13 14:55:01" of the first row; empty without date or time
    double StartStamp = -1.0; // seconds since 1970 on the local clock of the first row; -1: none
    int64_t Rows = 0; // rows read so far, gap rows included
};

// One recorded row read back.
struct ResultRow {
    int64_t Place = 0; // 1-based within its run
    bool Gap = false; // the row that marks a lost link
    double Seconds = 0.0; // since the run's first row; its place - 1 when the file has no times
    StepArrays Steps;
    std::string Total;
    std::string Temperature;
};

enum class ResultKind { Text, Workbook };

// How a run's reading ended.
enum class ResultReadEnd {
    Whole, // every row was read
    Stopped, // a handler asked to stop
    Cut, // a row could not be read (a row cut short, a broken sheet): the rows before it stand
    // Lines that were no rows of their run (a line with too few or too many fields, as a crash half
    // way through a row leaves) were passed over; every other row and run was read. Problem()
    // names the first line passed over.
    Skipped,
    NotResults, // the file is no result file of this system; nothing was handed on
};

class CResultReader {
public:
    CResultReader() = default;
    ~CResultReader();
    CResultReader(const CResultReader&) = delete;
    CResultReader& operator=(const CResultReader&) = delete;

    // Called when a run begins (its index among the file's runs) and for each of its rows; either
    // returns false to stop reading.
    using RunHandler = std::function<bool(size_t run, const ResultRun&)>;
    using RowHandler = std::function<bool(size_t run, const ResultRow&)>;

    // Reads the file from its start. Problem() then says, in the operator's words, what was wrong.
    ResultReadEnd Read(const std::string& path, const RunHandler& onRun, const RowHandler& onRow);

    // Every run met so far, oldest first, with its rows counted.
    [[nodiscard]] const std::vector<ResultRun>& Runs() const { return m_runs; }
    [[nodiscard]] const std::string& Problem() const { return m_problem; }

private:
    struct Handlers;
    ResultReadEnd ReadText(int fd, const std::string& path, Handlers& handlers);
    [[nodiscard]] bool TakeTextLine(
        std::string_view line, int64_t lineNumber, std::vector<std::string>& fields, Handlers& handlers);
    ResultReadEnd ReadWorkbook(const std::string& path, Handlers& handlers);
    // A row of cells; returns false to stop (m_end says why).
    bool TakeHeader(const std::vector<std::string>& words, bool continuation, Handlers& handlers);
    bool TakeRow(std::vector<std::string>& cells, const std::vector<double>& numbers, Handlers& handlers);

    ResultKind m_kind = ResultKind::Text;
    char m_separator = ',';
    char m_decimal = '\0';
    std::vector<ResultRun> m_runs;
    ResultRow m_row;
    double m_lastStamp = 0.0;
    double m_dayOffset = 0.0;
    ResultReadEnd m_end = ResultReadEnd::Whole;
    std::string m_problem;
    std::string m_firstSkipped; // the first line passed over, as the operator is told of it
    int64_t m_skipped = 0;
    std::string m_path;
};

// The texts of the reading's end, for the operator.
inline constexpr const char* kNotAResultFile = "%s is not a result file of this program: %s.";
inline constexpr const char* kLinesSkipped = "%s; the line was passed over and the rows after it were read.";
inline constexpr const char* kMoreLinesSkipped
    = "%s; it and %lld more line(s) were passed over, and the rows after them were read.";
inline constexpr const char* kRowsShownRestUnread = "Rows 1 to %lld shown; the rest could not be read (%s).";
inline constexpr const char* kWorkbookStillPartial
    = "%s is a workbook still being written. Open %s once its capture has ended; the rows of an interrupted "
      "capture are restored by \"vx6207-cli recover\".";
