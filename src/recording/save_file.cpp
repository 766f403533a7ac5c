#include "recording/save_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "recording/excel_automation.h" // kPartialSuffix

namespace {

constexpr char kPlaceholder = '\t';

char SeparatorOf(int32_t separator)
{
    switch (separator) {
    case 1:
        return ';';
    case 2:
        return '\t';
    case 3:
        return ' ';
    default:
        return ',';
    }
}

// Whether a field is already one quoted field ("2026-12-13", "12:00:05,800").
bool IsQuoted(const std::string& field)
{
    return field.size() >= 2 && field.front() == '"' && field.back() == '"' && field.find('"', 1) == field.size() - 1;
}

// Joins the placeholder-separated fields with the chosen separator. A field that holds a comma or
// semicolon separator itself (a value with a decimal comma between commas) is quoted as CSV
// readers expect, inner quotes doubled, and so is the gap row's "LINK LOST" between blanks; other
// blanks and TABs are never quoted, and a field already quoted stays as it is.
std::string JoinFields(const std::string& line, char separator)
{
    std::string joined;
    joined.reserve(line.size() + 8);
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(kPlaceholder, start);
        const std::string field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const bool quotable = separator == ',' || separator == ';' || field == kLinkLostValue;
        const bool quote = quotable && field.find(separator) != std::string::npos && !IsQuoted(field);
        if (quote) {
            joined += '"';
            for (const char c : field)
                joined += c == '"' ? std::string("\"\"") : std::string(1, c);
            joined += '"';
        } else {
            joined += field;
        }
        if (end == std::string::npos)
            return joined;
        joined += separator;
        start = end + 1;
    }
}

// Whether a workbook capture holds the partial file of `target` (looked up through links).
bool WorkbookBeingWritten(const std::string& target)
{
    std::error_code error;
    std::string path = target;
    if (std::filesystem::is_symlink(target, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
        path = error ? target : resolved.string();
    }
    CFileLock probe;
    return probe.Acquire(path + kPartialSuffix, false) == LockOutcome::Busy;
}

} // namespace

CSaveFileBase::CSaveFileBase(const CSettingData& config, int steps, IUserPrompt& prompt)
    : CSaveResult(config, steps, prompt)
{
}

CSaveFileBase::~CSaveFileBase()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CSaveFileBase::Open(const std::string& target)
{
    (void)CSaveResult::Open(target); // only stores the target
    m_columns = CountColumns();
    m_stream = target == kStandardOutputTarget;
    if (m_stream) {
        // A descriptor of its own: closing it at the end leaves standard output to the program.
        m_fd = ::dup(STDOUT_FILENO);
        if (m_fd < 0)
            m_prompt.ShowMessage(std::string(kFailedToOpenFile) + "\n" + target + ": " + FileErrorText(errno));
        return m_fd >= 0;
    }
    m_fd = OpenFd(target, O_WRONLY | O_APPEND | O_CREAT);
    if (m_fd < 0) {
        // Windows refuses to open a folder as "permission denied"; the operator is told what it is.
        int error = errno;
        struct stat info { };
        if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            error = EISDIR;
        m_prompt.ShowMessage(std::string(kFailedToOpenFile) + "\n" + target + ": " + FileErrorText(error));
        return false;
    }
    // A pipe or a terminal named as a file (/dev/stdout) is written as the stream it is.
    struct stat opened { };
    m_stream = ::fstat(m_fd, &opened) == 0 && !S_ISREG(opened.st_mode);
    // One capture per file for the whole run: two would interleave their rows under two headers,
    // and a workbook capture writing this file (its partial file locked) would replace them.
    if (LockFd(m_fd) == LockOutcome::Busy || WorkbookBeingWritten(target)) {
        ::close(m_fd);
        m_fd = -1;
        m_prompt.ShowMessage(std::string(kFailedToOpenFile) + "\n" + InUseText(target));
        return false;
    }
    return true;
}

bool CSaveFileBase::Finish()
{
    if (m_fd < 0)
        return true;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed;
}

void CSaveFileBase::AppendField(const std::string& text)
{
    // Counted, not judged by the line's length: an empty first field must still be followed by
    // a separator, or every later column would shift.
    if (m_cell > 0)
        m_line.push_back(kPlaceholder);
    m_line += text;
    ++m_cell;
}

void CSaveFileBase::AppendLeadingHeaderWords()
{
    if (m_config.SaveDataIndex)
        AppendHeaderWord("Number");
    if (m_config.SaveDate)
        AppendHeaderWord("Date");
    if (m_config.SaveTime)
        AppendHeaderWord("Time");
}

void CSaveFileBase::AppendHeaderWord(const std::string& word)
{
    m_line += word;
    m_line.push_back(kPlaceholder);
}

std::string CSaveFileBase::Decimal(const std::string& value) const
{
    std::string converted = value;
    if (m_config.Decimal == 1)
        std::replace(converted.begin(), converted.end(), '.', ',');
    return converted;
}

bool CSaveFileBase::WriteIndex(int number)
{
    if (m_config.SaveDataIndex)
        AppendField(m_gapRow ? std::string() : FormatC("%d", number + 1));
    return true;
}

bool CSaveFileBase::WriteDate()
{
    if (m_config.SaveDate)
        AppendField(FormatC("\"%04d-%02d-%02d\"", m_stamp.tm_year + 1900, m_stamp.tm_mon + 1, m_stamp.tm_mday));
    return true;
}

bool CSaveFileBase::WriteTime()
{
    if (m_config.SaveTime)
        AppendField("\"" + Decimal(TimeText()) + "\""); // the milliseconds follow the decimal mark
    return true;
}

bool CSaveFileBase::WriteValues(
    const StepTexts& values, const StepTexts& comps, const StepTexts&, const std::string& temperature)
{
    AppendField(Decimal(values[0]));
    if (m_config.SaveJudge)
        AppendField(comps[0]);
    if (m_config.SaveTemp)
        AppendField(Decimal(temperature));
    return true;
}

bool CSaveFileBase::EndRecord()
{
    if (m_fd < 0)
        return false;
    m_line = JoinFields(m_line, SeparatorOf(m_config.Separator));
    m_line += "\r\n";
    // Each line goes to the system at once, whole or not at all: a full disk never leaves half a row.
    return m_stream ? WriteAllFd(m_fd, m_line) : AppendWhole(m_fd, m_line);
}

bool CSaveFileNorm::WriteHeader(const StepTexts&)
{
    AppendLeadingHeaderWords();
    AppendHeaderWord("MeasValue");
    if (m_config.SaveJudge)
        AppendHeaderWord("CompJudge");
    if (m_config.SaveTemp)
        AppendHeaderWord("Temperature");
    return EndRecord();
}

bool CSaveFileMuxScan::WriteHeader(const StepTexts& names)
{
    AppendLeadingHeaderWords();
    AppendHeaderWord("TotalJudge");
    for (int i = 0; i < std::min<int>(m_steps, kMaxSteps); ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        AppendHeaderWord(name + "_MeasValue");
        if (m_config.SaveJudge)
            AppendHeaderWord(name + "_CompJudge");
        if (m_config.SaveMuxJudge)
            AppendHeaderWord(name + "_MuxJudge");
    }
    if (m_config.SaveTemp)
        AppendHeaderWord("Temperature");
    return EndRecord();
}

bool CSaveFileMuxScan::WriteTotalJudge(const std::string& totalJudge)
{
    AppendField(totalJudge);
    return true;
}

bool CSaveFileMuxScan::WriteValues(
    const StepTexts& values, const StepTexts& comps, const StepTexts& judges, const std::string& temperature)
{
    for (int i = 0; i < std::min<int>(m_steps, kMaxSteps); ++i) {
        const auto position = static_cast<size_t>(i);
        AppendField(Decimal(values[position]));
        if (m_config.SaveJudge)
            AppendField(comps[position]);
        if (m_config.SaveMuxJudge)
            AppendField(judges[position]);
    }
    if (m_config.SaveTemp)
        AppendField(Decimal(temperature));
    return true;
}

bool CSaveFileMuxManual::WriteHeader(const StepTexts& names)
{
    AppendLeadingHeaderWords();
    AppendHeaderWord(names[0] + "_MeasValue");
    if (m_config.SaveJudge)
        AppendHeaderWord(names[0] + "_CompJudge");
    if (m_config.SaveTemp)
        AppendHeaderWord(names[0] + "_Temperature");
    return EndRecord();
}
