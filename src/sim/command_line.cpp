/*
 * Turns raw instrument command text into parsed commands. SplitChain cuts a line at each ';'
 * outside quotes, and ParseCommandLine turns each part into a SimCommand holding the trimmed line,
 * header, query flag, parameter text and comma-separated arguments. HeaderPath gives the path that
 * the next chained part continues from. ArgumentCountError, SingleReal and SingleInteger check
 * that a command has exactly one argument and parse it, returning the error code a handler
 * reports.
 */
#include "sim/command_line.h"

#include "base/numeric_locale.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text cut at every separator outside double quotes, blanks around each piece removed.
std::vector<std::string> SplitOutsideQuotes(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::string current;
    bool quoted = false;
    for (const char c : text) {
        // A quote only toggles the state and is kept in the piece, so Unquote can strip it later;
        // an unbalanced quote makes the rest of the text one piece.
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            pieces.push_back(TrimBlanks(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece is always pushed, so "A,,B" gives three pieces with an empty middle one, and
    // a trailing separator gives an empty last piece.
    pieces.push_back(TrimBlanks(current));
    return pieces;
}

std::vector<std::string> SplitArguments(std::string_view text)
{
    // Empty parameters give no arguments rather than one empty argument.
    return text.empty() ? std::vector<std::string> {} : SplitOutsideQuotes(text, ',');
}

} // namespace

std::string TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string Unquote(std::string_view text)
{
    // Only a pair of quotes at both ends is removed; a lone '"' has size 1 and is returned
    // unchanged.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

bool ParseCommandLine(std::string_view line, SimCommand& command)
{
    // Cleared first, so a false return leaves an empty command.
    command = SimCommand {};
    command.Line = TrimBlanks(line);
    if (command.Line.empty())
        return false;
    const std::string_view whole = command.Line;
    size_t end = 0;
    while (end < whole.size() && !IsBlank(whole[end]))
        ++end;
    std::string_view header = whole.substr(0, end);
    // For "*ESE? 1" the header word is "*ESE?", giving Query true, Header "*ESE" and Arguments
    // {"1"}.
    if (!header.empty() && header.back() == '?') {
        command.Query = true;
        header.remove_suffix(1);
    }
    command.Header = std::string(header);
    command.Parameters = TrimBlanks(whole.substr(end));
    command.Arguments = SplitArguments(command.Parameters);
    return true;
}

std::vector<std::string> SplitChain(std::string_view line)
{
    return SplitOutsideQuotes(line, ';');
}

std::string HeaderPath(const std::string& header, const std::string& previousPath)
{
    // A common command leaves the path as the part before it set it.
    if (!header.empty() && header.front() == '*')
        return previousPath;
    const size_t lastColon = header.rfind(':');
    // ":SENS:RES:RANG" gives ":SENS:RES:" and "RES:RANG" gives ":RES:"; "RANG" (no colon) and
    // ":ABOR" (colon only at the front) give an empty path.
    if (lastColon == std::string::npos || lastColon == 0)
        return {};
    return (header.front() == ':' ? "" : ":") + header.substr(0, lastColon + 1);
}

ESimError ArgumentCountError(const SimCommand& command, size_t wanted)
{
    if (command.Arguments.size() < wanted)
        return ESimError::MissingParameter;
    // With one wanted, no arguments is MissingParameter, and "1,2" is ParameterNotAllowed.
    return command.Arguments.size() > wanted ? ESimError::ParameterNotAllowed : ESimError::None;
}

ESimError SingleReal(const SimCommand& command, double& value)
{
    if (const ESimError error = ArgumentCountError(command, 1); error != ESimError::None)
        return error;
    return ParseDoubleC(command.Arguments[0], value) ? ESimError::None : ESimError::IllegalParameterValue;
}

ESimError SingleInteger(const SimCommand& command, int64_t& value)
{
    if (const ESimError error = ArgumentCountError(command, 1); error != ESimError::None)
        return error;
    return ParseInt64C(command.Arguments[0], value) ? ESimError::None : ESimError::IllegalParameterValue;
}
