/*
 * Reads a result file back and hands its runs and rows to the caller's handlers. Read resets all
 * state and looks at the first four bytes: a zip signature means a workbook, anything else is read
 * as text. TakeHeader learns each run's columns through ResultLayout::FromHeader. TakeRow turns
 * each row into the single reused m_row, with a stamp measured from the run's first row and the
 * decimal mark it saw. A handler that returns false sets m_end to Stopped.
 */
#include "recording/result_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "recording/excel_automation.h"
#include "recording/save_result.h"
#include "recording/workbook_reader.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kExcelEpochDays = 25569.0; // 1970-01-01 as a workbook date serial

// The channel named by a header word such as "CH4_MeasValue"; false when the word has not that suffix.
bool ChannelWord(const std::string& word, std::string_view suffix, std::string& name)
{
    // The word must be longer than the suffix so the name is never empty: "CH4_MeasValue" gives
    // "CH4", while "_MeasValue" alone is refused.
    if (word.size() <= suffix.size() || !std::string_view(word).ends_with(suffix))
        return false;
    name = word.substr(0, word.size() - suffix.size());
    return true;
}

// Reads exactly `length` decimal digits starting at `at`. It returns -1 when the text ends early
// or any character is not a digit, e.g. "2026" at 0 with length 4 gives 2026.
int Digits(std::string_view text, size_t at, size_t length)
{
    int value = 0;
    for (size_t i = at; i < at + length; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "2026-12-13" as seconds since 1970 (its midnight).
bool ParseDate(std::string_view text, double& seconds)
{
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    // Digits guards its own bounds, so the size and separator checks can come after it.
    if (text.size() != 10 || year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || text[4] != '-'
        || text[7] != '-')
        return false;
    using namespace std::chrono;
    // sys_days counts days since 1970-01-01; multiplying by 86400 gives the seconds of that
    // midnight.
    const sys_days date = std::chrono::year { year } / std::chrono::month { static_cast<unsigned>(month) }
        / std::chrono::day { static_cast<unsigned>(day) };
    seconds = static_cast<double>(date.time_since_epoch().count()) * kSecondsPerDay;
    return true;
}

// "hh:mm:ss" or "hh:mm:ss.mmm" (",mmm" under the decimal comma) as seconds since midnight.
bool ParseTime(std::string_view text, double& seconds)
{
    const int hours = Digits(text, 0, 2);
    const int minutes = Digits(text, 3, 2);
    const int secs = Digits(text, 6, 2);
    // "14:55:01.250" gives 50400 + 3300 + 1 = 53701, then 53701.25 once the milliseconds are
    // added.
    if (text.size() < 8 || hours < 0 || minutes < 0 || secs < 0 || text[2] != ':' || text[5] != ':')
        return false;
    seconds = hours * 3600.0 + minutes * 60.0 + secs;
    if (text.size() == 8)
        return true;
    const int millis = Digits(text, 9, 3);
    // Only exactly three fraction digits are taken, so "14:55:01.5" is refused.
    if (text.size() != 12 || (text[8] != '.' && text[8] != ',') || millis < 0)
        return false;
    seconds += millis / 1000.0;
    return true;
}

// A stamp as the run chooser names it: the parts the file records.
std::string StampText(double stamp, bool date, bool time)
{
    const auto whole = static_cast<int64_t>(std::floor(stamp));
    // Floor division keeps `second` within 0..86399 for stamps before 1970: -1 gives days = (-1 -
    // 86399) / 86400 = -1 and second = 86399, i.e. 1969-12-31 23:59:59.
    const int64_t days = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
    const int64_t second = whole - days * 86400;
    std::string text;
    if (date) {
        using namespace std::chrono;
        const year_month_day day { sys_days { std::chrono::days { days } } };
        text = FormatC("%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
            static_cast<unsigned>(day.day()));
    }
    if (time) {
        text += (text.empty() ? "" : " ")
            + FormatC("%02d:%02d:%02d", static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                static_cast<int>(second % 60));
    }
    return text;
}

// A value of a text file with the point as decimal mark; tells whether it had a comma instead.
bool ToDecimalPoint(std::string& value)
{
    // Every comma is replaced, not only the first.
    bool comma = false;
    for (char& c : value) {
        if (c == ',') {
            c = '.';
            comma = true;
        }
    }
    return comma;
}

// A workbook number as the text the recorder had: the shortest text that reads back as the same number.
std::string NumberText(double number)
{
    char buffer[32];
    // to_chars without a precision gives the shortest text that reads back exactly (0.1 gives
    // "0.1"). %.17g is used only if the buffer is too small.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : FormatC("%.17g", number);
}

} // namespace

bool ResultLayout::FromHeader(const std::vector<std::string>& words)
{
    *this = ResultLayout {};
    // The arrays are reset to zeros by the assignment, and 0 is a real column, so -1 marks the
    // unused steps.
    Value.fill(-1);
    Comp.fill(-1);
    Judge.fill(-1);
    Names.fill({});
    // The recorders end a header row with a separator: its last, empty field is no column.
    size_t count = words.size();
    // For example, "Number,Date," gives two columns, not three.
    if (count > 0 && words[count - 1].empty())
        --count;
    int steps = 0;
    std::string name;
    // True only when the channel begun last has this name, so "CH4_CompJudge" is accepted only
    // after "CH4_MeasValue".
    const auto current
        = [&](const std::string& channel) { return steps > 0 && Names[static_cast<size_t>(steps - 1)] == channel; };
    for (size_t i = 0; i < count; ++i) {
        const std::string& word = words[i];
        const int column = static_cast<int>(i);
        int* single = word == "Number" ? &Number
            : word == "Date"           ? &Date
            : word == "Time"           ? &Time
            : word == "TotalJudge"     ? &Total
            : word == "Temperature"    ? &Temperature
                                       : nullptr;
        if (single != nullptr) {
            // A word that appears twice makes the header unknown.
            if (*single >= 0)
                return false;
            *single = column;
        } else if (word == "MeasValue" && steps == 0 && !MuxOn) {
            Value[0] = column;
            steps = 1;
            Names[0].clear();
        } else if (word == "CompJudge" && steps == 1 && !MuxOn) {
            Comp[0] = column;
        } else if (ChannelWord(word, "_MeasValue", name) && steps < static_cast<int>(kMaxSteps)
            && (steps == 0 || MuxOn)) {
            MuxOn = true;
            Names[static_cast<size_t>(steps)] = name;
            Value[static_cast<size_t>(steps++)] = column;
        } else if (ChannelWord(word, "_CompJudge", name) && current(name)) {
            Comp[static_cast<size_t>(steps - 1)] = column;
        } else if (ChannelWord(word, "_MuxJudge", name) && current(name)) {
            Judge[static_cast<size_t>(steps - 1)] = column;
        } else if (ChannelWord(word, "_Temperature", name) && current(name) && Temperature < 0) {
            Temperature = column;
        } else {
            return false;
        }
    }
    // A TotalJudge column marks a scan. For example,
    // "Number,Time,CH1_MeasValue,CH2_MeasValue,TotalJudge" gives 2 steps, a scan, and true; the
    // same header without TotalJudge gives false because it has two steps.
    MuxScan = Total >= 0;
    Steps = std::max(steps, 1);
    Columns = static_cast<int>(count);
    // A scan has its total judgement; a single channel has none, and one channel only.
    return steps > 0 && (MuxScan ? MuxOn : steps == 1);
}

// References to the caller's handlers, valid only while Read runs.
struct CResultReader::Handlers {
    const RunHandler& OnRun;
    const RowHandler& OnRow;
};

CResultReader::~CResultReader() = default;

ResultReadEnd CResultReader::Read(const std::string& path, const RunHandler& onRun, const RowHandler& onRow)
{
    m_runs.clear();
    m_problem.clear();
    m_firstSkipped.clear();
    m_skipped = 0;
    m_decimal = '\0';
    m_end = ResultReadEnd::Whole;
    m_path = path;
    Handlers handlers { onRun, onRow };
    // A workbook still carrying the partial suffix is refused before it is opened.
    if (std::string_view(path).ends_with(kPartialSuffix)) {
        const std::string workbook = path.substr(0, path.size() - std::string_view(kPartialSuffix).size());
        m_problem = FormatC(kWorkbookStillPartial, path.c_str(), workbook.c_str());
        return ResultReadEnd::NotResults;
    }
    const int fd = OpenFd(path, O_RDONLY);
    if (fd < 0) {
        m_problem = path + ": " + FileErrorText(errno);
        return ResultReadEnd::NotResults;
    }
    char magic[4] = {};
    const auto got = ::read(fd, magic, sizeof magic);
    // "PK" followed by bytes 3 and 4 is the zip local-file signature that every .xlsx starts with.
    m_kind = got == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4 ? ResultKind::Workbook
                                                                                              : ResultKind::Text;
    if (m_kind == ResultKind::Workbook) {
        ::close(fd);
        return ReadWorkbook(path, handlers);
    }
    // A text file is read on from its start through the same descriptor.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        m_problem = path + ": " + FileErrorText(errno);
        ::close(fd);
        return ResultReadEnd::NotResults;
    }
    return ReadText(fd, path, handlers);
}

bool CResultReader::TakeHeader(const std::vector<std::string>& words, bool continuation, Handlers& handlers)
{
    ResultLayout layout;
    if (!layout.FromHeader(words))
        return false;
    // The header repeated at the top of a continuation sheet goes on with the run.
    if (continuation && !m_runs.empty() && m_runs.back().Layout == layout)
        return true;
    // A new run clears the step arrays, takes its channel names and drops any midnight offset
    // carried over from the previous run.
    m_runs.emplace_back().Layout = layout;
    m_row.Steps.Reset();
    m_row.Steps.Names = layout.Names;
    m_dayOffset = 0.0;
    // The header still counts as taken; only m_end records that the handler asked to stop.
    if (!handlers.OnRun(m_runs.size() - 1, m_runs.back()))
        m_end = ResultReadEnd::Stopped;
    return true;
}

bool CResultReader::TakeRow(std::vector<std::string>& cells, const std::vector<double>& numbers, Handlers& handlers)
{
    ResultRun& run = m_runs.back();
    const ResultLayout& layout = run.Layout;
    const auto cell = [&](int column) -> std::string& { return cells[static_cast<size_t>(column)]; };
    const auto number = [&](int column) {
        // A column with no number (a text cell in a workbook, or any cell of a text file) gives
        // NaN, which sends the value to the text path.
        return static_cast<size_t>(column) < numbers.size() ? numbers[static_cast<size_t>(column)] : NAN;
    };
    const bool text = m_kind == ResultKind::Text;
    // The stamp: a workbook holds dates and times as numbers of days, a text file as texts.
    double date = NAN;
    double time = NAN;
    if (layout.Date >= 0 && !std::isnan(number(layout.Date)))
        date = (number(layout.Date) - kExcelEpochDays) * kSecondsPerDay;
    else if (layout.Date >= 0 && !ParseDate(cell(layout.Date), date))
        date = NAN;
    if (layout.Time >= 0 && !std::isnan(number(layout.Time)))
        time = std::round(std::fmod(number(layout.Time), 1.0) * kSecondsPerDay * 1000.0) / 1000.0;
    else if (layout.Time >= 0 && !ParseTime(cell(layout.Time), time))
        time = NAN;
    double stamp = NAN;
    if (!std::isnan(time) && std::isnan(date)) {
        // Times without dates: a time earlier than the last by half a day has passed midnight.
        if (run.Rows > 0 && time + m_dayOffset < m_lastStamp - kSecondsPerDay / 2)
            m_dayOffset += kSecondsPerDay;
        stamp = time + m_dayOffset;
    } else if (!std::isnan(date)) {
        stamp = date + (std::isnan(time) ? 0.0 : time);
    }
    ++run.Rows;
    // When the first row has no stamp, StartStamp stays -1 and every row of the run is counted by
    // its place instead.
    if (run.Rows == 1 && !std::isnan(stamp)) {
        run.StartStamp = stamp;
        run.Started = StampText(stamp, !std::isnan(date), !std::isnan(time));
    }
    if (!std::isnan(stamp))
        m_lastStamp = stamp;
    m_row.Place = run.Rows;
    m_row.Seconds
        = !std::isnan(stamp) && run.StartStamp >= 0 ? stamp - run.StartStamp : static_cast<double>(run.Rows - 1);
    // A gap row is recognised only by its first step's value.
    m_row.Gap = cell(layout.Value[0]) == kLinkLostValue;
    m_row.Total = layout.Total >= 0 ? cell(layout.Total) : std::string();
    m_row.Temperature = layout.Temperature >= 0 ? cell(layout.Temperature) : std::string();
    if (text && ToDecimalPoint(m_row.Temperature))
        m_decimal = ',';
    for (int i = 0; i < layout.Steps; ++i) {
        const auto step = static_cast<size_t>(i);
        std::string& value = m_row.Steps.Values[step];
        // Workbook numbers are turned back into text. Text cells are swapped out, which leaves
        // `cells` emptied for those columns.
        if (!std::isnan(number(layout.Value[step]))) {
            value = NumberText(number(layout.Value[step]));
        } else {
            value.swap(cell(layout.Value[step]));
            if (text && ToDecimalPoint(value))
                m_decimal = ',';
            else if (text && m_decimal == '\0' && value.find('.') != std::string::npos)
                m_decimal = '.';
        }
        m_row.Steps.Comps[step] = layout.Comp[step] >= 0 ? cell(layout.Comp[step]) : std::string();
        m_row.Steps.Judges[step] = layout.Judge[step] >= 0 ? cell(layout.Judge[step]) : std::string();
    }
    // m_row is reused for the next row, so the handler must copy anything it keeps.
    if (!handlers.OnRow(m_runs.size() - 1, m_row)) {
        m_end = ResultReadEnd::Stopped;
        return false;
    }
    return true;
}
