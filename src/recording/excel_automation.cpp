/*
 * Buffers one row at a time and writes it into an .xlsx worksheet through libxlsxwriter. BeginRow
 * checks the row against the sheet limits and clears the buffer. PutCell and SetCellFormat then
 * fill texts and formats by position, and FlushRow moves them into a JournalRow. StoreRow appends
 * that row to the journal before it writes any cell, and WriteCell decides per cell whether it
 * becomes a date-time, a number or text. Once Errors is nonzero, BeginRow, PutCell, SetCellFormat
 * and FlushRow all refuse to go on.
 */
#include "recording/excel_automation.h"

#include <cmath>
#include <cstdio>

#include <xlsxwriter.h>

#include "base/numeric_locale.h"

namespace {

// A Version at or above this gets the xlsx limits; below it the limits are 65536 rows by 256
// columns.
constexpr int kExcel2007Version = 12;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// "yyyy-mm-dd", "hh:mm:ss" or "hh:mm:ss.000" texts as a date-time value; false when the text is not
// of that form.
bool ParseDateTime(const std::string& text, const std::string& format, lxw_datetime& value)
{
    value = {};
    int a = 0;
    int b = 0;
    int c = 0;
    char tail = 0;
    // The trailing %c makes sscanf return 4 when anything follows the date, so "2024-05-06x" is
    // rejected while "2024-05-06" gives year 2024, month 5, day 6.
    if (format == "yyyy-mm-dd" && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &a, &b, &c, &tail) == 3) {
        value.year = a;
        value.month = b;
        value.day = c;
        return a >= 1900 && b >= 1 && b <= 12 && c >= 1 && c <= 31;
    }
    if (format == "hh:mm:ss" && std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &a, &b, &c, &tail) == 3) {
        value.hour = a;
        value.min = b;
        value.sec = c;
        return a < 24 && b < 60 && c < 60;
    }
    int millis = 0;
    // The milliseconds become a fraction of the seconds field: "12:30:05.250" gives sec 5.25.
    if (format == "hh:mm:ss.000" && std::sscanf(text.c_str(), "%2d:%2d:%2d.%3d%c", &a, &b, &c, &millis, &tail) == 4) {
        value.hour = a;
        value.min = b;
        value.sec = c + millis / 1000.0;
        return a >= 0 && a < 24 && b >= 0 && b < 60 && c >= 0 && c < 60 && millis >= 0;
    }
    return false;
}

} // namespace

ExcelAutomation::ExcelAutomation(IUserPrompt& prompt)
    : m_prompt(prompt)
{
    // Probe runs here so that MaxRows and MaxColumns are set before any row is begun.
    Probe();
}

ExcelAutomation::~ExcelAutomation()
{
    (void)Close(); // a destructor has no one to tell
}

void ExcelAutomation::Probe()
{
    Version = 16.0;
    MaxRows = Version >= kExcel2007Version ? kMaxRows : 65536;
    MaxColumns = Version >= kExcel2007Version ? kMaxColumns : 256;
}

// Bijective base 26, built from the last letter forward: 28 gives (27 % 26) = 1 'B', then 27 / 26
// = 1 gives 'A', so "AB". A column of 0 or less gives an empty string.
std::string ExcelAutomation::ColumnLetters(int column)
{
    std::string letters;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

void ExcelAutomation::ReportError(int error)
{
    // Errors is counted before the operator is told, so every later row is refused.
    ++Errors;
    const char* description = lxw_strerror(static_cast<lxw_error>(error));
    m_prompt.ShowMessage(
        std::string("Workbook - ") + (description != nullptr && *description != '\0' ? description : "Excel error"));
}

bool ExcelAutomation::BeginRow(int startColumn, int row, int columns)
{
    // Rows and columns are 1-based here. A row past MaxRows is refused, which leaves continuing on
    // a new sheet to the caller.
    if (Errors != 0 || m_sheet == nullptr || row > MaxRows || columns < 1 || startColumn + columns - 1 > MaxColumns)
        return false;
    m_rowCells.assign(static_cast<size_t>(columns), std::string());
    m_rowFormats.clear();
    m_rowStartColumn = startColumn;
    m_rowIndex = row;
    m_rowColumns = columns;
    m_rowPending = true;
    m_rowIsHeader = false;
    return true;
}

bool ExcelAutomation::PutCell(int position, const std::string& text)
{
    if (!m_rowPending || Errors != 0 || position < 0 || position >= m_rowColumns)
        return false;
    m_rowCells[static_cast<size_t>(position)] = text;
    return true;
}

bool ExcelAutomation::SetCellFormat(int column, int row, const std::string& format)
{
    if (Errors != 0 || !m_rowPending || row != m_rowIndex || column < m_rowStartColumn
        || column >= m_rowStartColumn + m_rowColumns)
        return false;
    // Keyed by position within the row, the same key FlushRow looks up.
    m_rowFormats[column - m_rowStartColumn] = format;
    return true;
}

lxw_format* ExcelAutomation::FormatFor(const std::string& format, int index)
{
    // With neither a format text nor a built-in index, the cell gets the default format (null).
    if (format.empty() && index <= 0)
        return nullptr;
    // A built-in index is keyed as "#" plus its number, e.g. "#14" for index 14.
    const std::string key = format.empty() ? "#" + std::to_string(index) : format;
    auto found = m_formats.find(key);
    if (found != m_formats.end())
        return found->second;
    // Each key's format object is created once and reused for every later cell with that key.
    lxw_format* created = workbook_add_format(m_workbook);
    if (format.empty())
        format_set_num_format_index(created, static_cast<uint8_t>(index));
    else
        format_set_num_format(created, format.c_str());
    m_formats.emplace(key, created);
    return created;
}

bool ExcelAutomation::WriteCell(int row, int column, const std::string& text, const std::string& format)
{
    // The library counts rows and columns from 0; this class counts them from 1.
    const auto sheetRow = static_cast<lxw_row_t>(row - 1);
    const auto sheetColumn = static_cast<lxw_col_t>(column - 1);
    lxw_error error = LXW_NO_ERROR;
    lxw_datetime when {};
    double number = 0;
    // A text is tried as a date-time under its format first, then as a finite number, and
    // otherwise written as a string.
    if (!format.empty() && ParseDateTime(text, format, when))
        error = worksheet_write_datetime(m_sheet, sheetRow, sheetColumn, &when, FormatFor(format));
    else if (ParseDoubleC(text, number) && std::isfinite(number))
        error = worksheet_write_number(m_sheet, sheetRow, sheetColumn, number, nullptr);
    else
        error = worksheet_write_string(m_sheet, sheetRow, sheetColumn, text.c_str(), nullptr);
    if (error != LXW_NO_ERROR) {
        ReportError(error);
        return false;
    }
    return true;
}

bool ExcelAutomation::FlushRow()
{
    if (m_sheet == nullptr || !m_rowPending || Errors != 0)
        return false;
    // Cleared before anything is written, so a row that fails is not flushed a second time.
    m_rowPending = false;
    JournalRow row;
    row.Header = m_rowIsHeader;
    row.Cells.reserve(static_cast<size_t>(m_rowColumns));
    for (int i = 0; i < m_rowColumns; ++i) {
        const auto format = m_rowFormats.find(i);
        // The texts are moved out of the buffer; BeginRow refills it for the next row.
        row.Cells.emplace_back(
            std::move(m_rowCells[static_cast<size_t>(i)]), format == m_rowFormats.end() ? "" : format->second);
    }
    return StoreRow(row, m_rowIndex, m_rowStartColumn, true);
}

bool ExcelAutomation::StoreRow(const JournalRow& row, int sheetRow, int startColumn, bool journal)
{
    // The journal first: a row the journal could not take is reported as not saved.
    if (journal && !m_journal.Append(row))
        return false;
    for (size_t i = 0; i < row.Cells.size(); ++i) {
        const auto& [text, format] = row.Cells[i];
        // Empty texts are skipped, so those cells stay empty in the sheet.
        if (!text.empty() && !WriteCell(sheetRow, startColumn + static_cast<int>(i), text, format))
            return false; // a cell never filled stays empty
    }
    // The last header row is kept so it can be repeated at the top of a continuation sheet.
    if (row.Header)
        m_header = row;
    m_nextRow = sheetRow + 1;
    return true;
}
