// The two kinds of result file read row by row: text files in any separator, and workbooks with
// their continuation sheets. What a row means is the reader's (result_reader.cpp).
#include "recording/result_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "recording/save_result.h"
#include "recording/workbook_reader.h"

namespace {

constexpr size_t kBufferBytes = 1 << 20; // also the longest line taken: 42 channels need a few kilobytes
// The separators the recorders write, in the order they are tried on a header row: a tab or a
// semicolon is never part of a header word, a blank may be (a channel named "CH 1").
constexpr std::array<char, 4> kSeparators = { '\t', ';', ',', ' ' };

// Splits a text row at the separator into fields[0..count); a field in double quotes may hold the
// separator, its inner quotes doubled. The strings are reused from row to row.
size_t SplitFields(std::string_view line, char separator, std::vector<std::string>& fields)
{
    size_t count = 0;
    size_t i = 0;
    for (;;) {
        if (count == fields.size())
            fields.emplace_back();
        std::string& field = fields[count++];
        field.clear();
        if (i < line.size() && line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        const size_t end = std::min(line.find(separator, i), line.size());
        field.append(line.substr(i, end - i));
        if (end >= line.size())
            return count;
        i = end + 1;
    }
}

// The fields of a blank-separated gap row with its "LINK LOST" rejoined; the new count.
size_t JoinLinkLost(std::vector<std::string>& fields, size_t count)
{
    for (size_t i = 0; i + 1 < count; ++i) {
        if (fields[i] == "LINK" && fields[i + 1] == "LOST") {
            fields[i] = kLinkLostValue;
            std::rotate(fields.begin() + static_cast<long>(i) + 1, fields.begin() + static_cast<long>(i) + 2,
                fields.begin() + static_cast<long>(count));
            return count - 1;
        }
    }
    return count;
}

} // namespace

// One line of a text file (neither empty nor cut short): the header row that names the separator,
// a header row of a new run, or a row. False to stop: m_end says why.
bool CResultReader::TakeTextLine(
    std::string_view line, int64_t lineNumber, std::vector<std::string>& fields, Handlers& handlers)
{
    if (m_runs.empty()) {
        // The first line names the separator: the one that makes it a header row.
        for (const char separator : kSeparators) {
            const size_t count = SplitFields(line, separator, fields);
            fields.resize(count);
            m_separator = separator;
            if (TakeHeader(fields, false, handlers))
                break;
        }
        if (m_runs.empty()) {
            m_problem = FormatC(kNotAResultFile, m_path.c_str(), "its first line is no header row of a recorder");
            m_end = ResultReadEnd::NotResults;
            return false;
        }
    } else {
        size_t count = SplitFields(line, m_separator, fields);
        const bool letter = (line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z');
        if (letter && line != kLinkLostValue) {
            std::vector<std::string> words(fields.begin(), fields.begin() + static_cast<long>(count));
            if (TakeHeader(words, false, handlers))
                return m_end == ResultReadEnd::Whole;
        }
        // Blank-separated, the lost link's "LINK LOST" is two fields.
        if (m_separator == ' ' && count == static_cast<size_t>(m_runs.back().Layout.Columns) + 1)
            count = JoinLinkLost(fields, count);
        if (count != static_cast<size_t>(m_runs.back().Layout.Columns)) {
            // One damaged line (a row a crash cut short, with the next run's header run into it)
            // must not hide the runs after it: it is named and passed over.
            if (m_skipped++ == 0)
                m_firstSkipped
                    = FormatC("line %lld has %llu fields where its header has %d", static_cast<long long>(lineNumber),
                        static_cast<unsigned long long>(count), m_runs.back().Layout.Columns);
            return true;
        }
        static const std::vector<double> noNumbers;
        if (!TakeRow(fields, noNumbers, handlers))
            return false;
    }
    return m_end == ResultReadEnd::Whole;
}

// Reads the text file open at `fd` and closes it.
ResultReadEnd CResultReader::ReadText(int fd, const std::string& path, Handlers& handlers)
{
    std::vector<char> buffer(kBufferBytes);
    std::vector<std::string> fields;
    size_t held = 0;
    int64_t lineNumber = 0;
    bool atEnd = false;
    std::string cut; // why the rest of the file could not be read
    bool going = true;
    while (going) {
        if (!atEnd) {
            const auto n = ::read(fd, buffer.data() + held, static_cast<unsigned>(buffer.size() - held));
            if (n < 0) {
                cut = FileErrorText(errno);
                break;
            }
            atEnd = n == 0;
            held += static_cast<size_t>(n);
        }
        size_t start = 0;
        for (;;) {
            const auto* begin = buffer.data() + start;
            const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', held - start));
            if (newline == nullptr) {
                if (atEnd && held > start)
                    cut = FormatC("line %lld is cut short", static_cast<long long>(lineNumber + 1));
                break;
            }
            ++lineNumber;
            std::string_view line(begin, static_cast<size_t>(newline - begin));
            start = static_cast<size_t>(newline - buffer.data()) + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty())
                continue;
            going = TakeTextLine(line, lineNumber, fields, handlers);
            if (!going)
                break;
        }
        if (atEnd)
            break;
        if (start == 0 && held == buffer.size()) {
            cut = FormatC("line %lld is longer than any row of a recorder", static_cast<long long>(lineNumber + 1));
            break;
        }
        std::memmove(buffer.data(), buffer.data() + start, held - start);
        held -= start;
    }
    ::close(fd);
    if (m_end != ResultReadEnd::Whole)
        return m_end;
    if (m_runs.empty() && cut.empty()) {
        m_problem = FormatC(kNotAResultFile, path.c_str(), "it holds no header row");
        return ResultReadEnd::NotResults;
    }
    if (!cut.empty()) {
        if (m_runs.empty()) {
            m_problem = FormatC(kNotAResultFile, path.c_str(), cut.c_str());
            return ResultReadEnd::NotResults;
        }
        m_problem = cut;
        return ResultReadEnd::Cut;
    }
    if (m_skipped > 0) {
        m_problem = m_skipped == 1
            ? FormatC(kLinesSkipped, m_firstSkipped.c_str())
            : FormatC(kMoreLinesSkipped, m_firstSkipped.c_str(), static_cast<long long>(m_skipped - 1));
        return ResultReadEnd::Skipped;
    }
    return ResultReadEnd::Whole;
}

ResultReadEnd CResultReader::ReadWorkbook(const std::string& path, Handlers& handlers)
{
    CWorkbookReader reader;
    if (!reader.Open(path)) {
        m_problem = FormatC(kNotAResultFile, path.c_str(), "it is no workbook, or one cut short");
        return ResultReadEnd::NotResults;
    }
    std::vector<std::string> cells;
    std::vector<double> numbers;
    bool foreign = false;
    for (size_t sheet = 0; sheet < reader.Sheets().size() && m_end == ResultReadEnd::Whole && !foreign; ++sheet) {
        const bool read = reader.ReadRows(sheet, [&](int row, std::span<const WorkbookCell> given) {
            int columns = 0;
            bool allText = true;
            for (const WorkbookCell& cell : given) {
                columns = std::max(columns, cell.Column);
                allText = allText && cell.Type == WorkbookCell::Kind::Text;
            }
            if (!m_runs.empty())
                columns = std::max(columns, m_runs.back().Layout.Columns);
            columns = std::min(columns, static_cast<int>(given.size()) + 3 * static_cast<int>(kMaxSteps) + 8);
            cells.resize(static_cast<size_t>(columns));
            for (std::string& cell : cells)
                cell.clear();
            numbers.assign(static_cast<size_t>(columns), NAN);
            for (const WorkbookCell& cell : given) {
                if (cell.Column > columns)
                    continue;
                const auto at = static_cast<size_t>(cell.Column - 1);
                if (cell.Type == WorkbookCell::Kind::Number)
                    numbers[at] = cell.Number;
                else
                    cells[at] = cell.Text;
            }
            if (allText && TakeHeader(cells, sheet > 0 && row == 1, handlers))
                return m_end == ResultReadEnd::Whole;
            if (m_runs.empty()) {
                foreign = true;
                return false;
            }
            return TakeRow(cells, numbers, handlers);
        });
        if (!read && m_end == ResultReadEnd::Whole && !foreign) {
            m_problem = FormatC("the worksheet %s could not be read%s", reader.Sheets()[sheet].Name.c_str(),
                reader.Problem().empty() ? "" : (": it holds " + reader.Problem()).c_str());
            if (m_runs.empty())
                break;
            return ResultReadEnd::Cut;
        }
    }
    if (m_end != ResultReadEnd::Whole)
        return m_end;
    if (m_runs.empty()) {
        m_problem = FormatC(kNotAResultFile, path.c_str(),
            m_problem.empty() ? "its first row is no header row of a recorder" : m_problem.c_str());
        return ResultReadEnd::NotResults;
    }
    return ResultReadEnd::Whole;
}
