/*
 * Stores a session as a text file with one entry per line: a kind character, the milliseconds
 * since the recording was opened, and the bytes escaped so every line is printable ASCII.
 * EscapeRecorded and UnescapeRecorded are inverse for any byte string, and FormatRecordEntry and
 * ParseRecordEntry build and read one line on top of them. CRecordingWriter appends entries under
 * a mutex and flushes each; after its first failed write it drops all later entries and reports
 * once through the callback given to Open. ReadRecording loads a whole file or nothing.
 */
#include "sim/recording.h"

#include <fstream>

#include "base/numeric_locale.h"

namespace {

constexpr const char* kFileHeading = "# vx6207-sim recording: KIND MS TEXT (+ connect, > request, < reply, . bytes)";

// Accepts both letter cases, while EscapeRecorded writes upper case.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Kind enumerators are compared as characters, so a line's first character names its kind
// directly.
bool KnownKind(char c)
{
    for (const ERecordKind kind :
        { ERecordKind::Connect, ERecordKind::Request, ERecordKind::Reply, ERecordKind::Fragment }) {
        if (c == static_cast<char>(kind))
            return true;
    }
    return false;
}

} // namespace

// Backslash is doubled and bytes outside 0x20 to 0x7E become \xHH, so "OK\r\n" becomes
// "OK\x0D\x0A".
std::string EscapeRecorded(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            text += "\\\\";
        else if (byte >= 0x20 && byte < 0x7F)
            text += c;
        else
            text += FormatC("\\x%02X", byte);
    }
    return text;
}

bool UnescapeRecorded(std::string_view text, std::string& bytes)
{
    bytes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0
            && HexDigit(text[i + 3]) >= 0) {
            bytes += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

std::string FormatRecordEntry(const SimRecordEntry& entry)
{
    // The line is the kind character, a space and the milliseconds, then for every kind but
    // Connect a space and the escaped bytes, which may be empty.
    std::string line = FormatC("%c %lld", static_cast<char>(entry.Kind), static_cast<long long>(entry.Ms));
    if (entry.Kind != ERecordKind::Connect)
        line += " " + EscapeRecorded(entry.Bytes);
    return line;
}

bool ParseRecordEntry(std::string_view line, SimRecordEntry& entry)
{
    // The shortest entry is a kind, a space and one digit.
    if (line.size() < 3 || !KnownKind(line[0]) || line[1] != ' ')
        return false;
    entry.Kind = static_cast<ERecordKind>(line[0]);
    const std::string_view rest = line.substr(2);
    const size_t space = rest.find(' ');
    int64_t ms = 0;
    // The milliseconds run to the next space or the line's end and must be a non-negative integer.
    if (!ParseInt64C(rest.substr(0, space), ms) || ms < 0)
        return false;
    entry.Ms = ms;
    const std::string_view text = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (entry.Kind == ERecordKind::Connect) {
        entry.Bytes.clear();
        // A Connect entry must carry no text after its milliseconds.
        return text.empty();
    }
    return UnescapeRecorded(text, entry.Bytes);
}

bool ReadRecording(const std::string& path, std::vector<SimRecordEntry>& entries, std::string& error)
{
    entries.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    int number = 0;
    // number counts every physical line, comments and blanks included, so errors point at the
    // file's own line numbers.
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // the file may have been through an editor that ends lines with CR LF
        if (line.empty() || line.front() == '#')
            continue;
        SimRecordEntry entry;
        if (!ParseRecordEntry(line, entry)) {
            error = FormatC("%s line %d: not a recording entry (KIND MS TEXT)", path.c_str(), number);
            // Any bad line empties the result, so callers see a whole recording or none.
            entries.clear();
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

CRecordingWriter::~CRecordingWriter()
{
    if (m_file != nullptr)
        (void)std::fclose(m_file); // every entry was flushed when written
}

bool CRecordingWriter::Open(const std::string& path, std::function<void(const std::string&)> onFailure)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
    m_onFailure = std::move(onFailure);
    // The file is truncated; m_start is the zero point for every entry's milliseconds.
    m_file = std::fopen(path.c_str(), "wb");
    m_start = std::chrono::steady_clock::now();
    // The heading is part of opening: a file that opens but cannot take the heading counts as
    // failed.
    m_failed = m_file == nullptr || std::fprintf(m_file, "%s\n", kFileHeading) < 0 || std::fflush(m_file) != 0;
    return !m_failed;
}

void CRecordingWriter::Write(ERecordKind kind, std::string_view bytes)
{
    std::lock_guard lock(m_mutex);
    if (m_file == nullptr || m_failed)
        return;
    SimRecordEntry entry;
    entry.Kind = kind;
    // steady_clock keeps the times rising even if the wall clock is changed.
    entry.Ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    entry.Bytes = std::string(bytes);
    const std::string line = FormatRecordEntry(entry) + "\n";
    // Success needs the whole line written and a successful flush; a short write counts as
    // failure.
    if (std::fwrite(line.data(), 1, line.size(), m_file) == line.size() && std::fflush(m_file) == 0)
        return;
    m_failed = true; // the entries before this one are all in the file; the client is still served
    // m_failed is set first, so the callback runs once and later calls return at the check above;
    // it runs while m_mutex is held.
    if (m_onFailure)
        m_onFailure(m_path + ": the recording cannot be written any further; it ends before this point");
}
