/*
 * Implements the shared helpers of the command base: sending a line, sending a query and waiting
 * for its reply, splitting a reply into m_tokens, and the send and read halves of the switch,
 * vocabulary-word and number patterns. Every query goes through SendAndReceive, which waits only
 * after its line went out. Every send goes through SendLine, which the stop flag can block. The
 * token helpers read what the latest SplitReply left in m_tokens, so a split must come before
 * them.
 */
#include "commands/communicate_vx.h"

#include <algorithm>
#include <cmath>

#include "base/numeric_locale.h"
#include "commands/vocabulary.h"

namespace {

constexpr int kQueryTimeoutMs = 1000;
constexpr const char* kMuxAdjustGet = ":MUX:ADJust:VAR:GET";
constexpr const char* kOn = "ON";

} // namespace

CCommunicateVx::CCommunicateVx(CInstrumentLink& link, IUserPrompt& prompt, MeasSetData* settings)
    : m_link(link)
    , m_prompt(prompt)
    , m_settings(settings)
{
}

bool CCommunicateVx::SendAndReceive(const std::string& line, std::string& reply)
{
    // The reply is cleared first, so a failed send leaves it empty.
    reply.clear();
    if (!SendLine(line))
        return false; // nothing was asked, so nothing is awaited
    // timedOut starts true, so the call counts as answered only when ReceiveReply reports an
    // arrival; an answer that arrived empty still returns true.
    bool timedOut = true;
    reply = m_link.ReceiveReply(timedOut, kQueryTimeoutMs);
    return !timedOut;
}

bool CCommunicateVx::Query(const std::string& header, std::string& reply)
{
    return SendAndReceive(header + "?", reply);
}

bool CCommunicateVx::QueryIndexed(const std::string& header, int n, std::string& reply)
{
    // E.g. header ':ADJust:GET' with n 2 sends ':ADJust:GET? 2'.
    return SendAndReceive(FormatC("%s? %d", header.c_str(), n), reply);
}

bool CCommunicateVx::QueryWithText(const std::string& header, const std::string& text, std::string& reply)
{
    return SendAndReceive(FormatC("%s? %s", header.c_str(), text.c_str()), reply);
}

bool CCommunicateVx::QueryMuxAdjust(int channel, std::string& reply)
{
    // E.g. channel 5 sends ':MUX:ADJust:VAR:GET? 0,5'.
    return SendAndReceive(FormatC("%s? %d,%d", kMuxAdjustGet, 0, channel), reply);
}

bool CCommunicateVx::SplitReply(const std::string& text, size_t expected)
{
    m_tokens.clear();
    std::string token;
    bool quoted = false; // a comma inside a quoted text (the user unit) does not end a field
    for (const char c : text) {
        // Quote characters stay in the token; they only toggle whether a comma splits.
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            m_tokens.push_back(std::move(token));
            token.clear();
        } else {
            token += c;
        }
    }
    // The last field is always pushed, so an empty text gives one empty token and 'a,b,' gives
    // three. E.g. '1,"x,y",2' gives 1, "x,y" and 2.
    m_tokens.push_back(std::move(token));
    return m_tokens.size() == expected;
}

bool CCommunicateVx::SendSwitch(const std::string& header, int32_t value)
{
    return SendLine(FormatC("%s %d", header.c_str(), value != 0 ? 1 : 0));
}

bool CCommunicateVx::ReadSwitch(const std::string& header, int32_t& value)
{
    bool found = false;
    // The value is changed only when the query itself succeeded.
    if (!m_link.QueryContains(header, found, kOn, true))
        return false;
    value = found ? 1 : 0;
    return true;
}

bool CCommunicateVx::SendChoice(const std::string& header, int position)
{
    const char* text = VocabularyText(position);
    if (text == nullptr)
        return false; // a value outside its vocabulary has no text to send
    return SendLine(FormatC("%s %s", header.c_str(), text));
}

bool CCommunicateVx::ReadChoice(const std::string& header, int first, int count, int& offset)
{
    std::string reply;
    if (!Query(header, reply))
        return false;
    // offset is relative to first and stays unchanged when no text matches; entries with no text
    // are skipped.
    for (int i = 0; i < count; ++i) {
        const char* text = VocabularyText(first + i);
        if (text != nullptr && reply == text) {
            offset = i;
            return true;
        }
    }
    return false;
}

bool CCommunicateVx::QueryDouble(const std::string& header, double& value)
{
    std::string reply;
    return Query(header, reply) && ParseDoubleC(reply, value);
}

bool ScaledStep(double value, double scale, int64_t low, int64_t high, int64_t& step)
{
    // Rounds to the nearest step: e.g. 1.001 with scale 1000 gives about 1000.9999, which rounds
    // to 1001, while truncation would give 1000.
    const double scaled = std::round(value * scale);
    // Compared as doubles first: a converted value beyond the 64-bit range is undefined.
    if (!std::isfinite(scaled) || scaled < static_cast<double>(low) || scaled > static_cast<double>(high))
        return false;
    step = static_cast<int64_t>(scaled);
    // The integer comparison repeats the test exactly, because a bound beyond 2^53 can round when
    // turned into a double.
    return step >= low && step <= high;
}

bool CCommunicateVx::QueryScaled(const std::string& header, double scale, int64_t low, int64_t high, int64_t& step)
{
    std::string reply;
    double value = 0.0;
    // The query, the parse and the scaling run in this order and stop at the first failure.
    return Query(header, reply) && ParseDoubleC(reply, value) && ScaledStep(value, scale, low, high, step);
}

bool CCommunicateVx::QueryBounded(const std::string& header, int64_t low, int64_t high, int64_t& value)
{
    std::string reply;
    int64_t parsed = 0;
    // value is written only after both the parse and the range check pass.
    if (!Query(header, reply) || !ParseInt64C(reply, parsed) || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool CCommunicateVx::TokenBounded(size_t index, int64_t low, int64_t high, int64_t& value) const
{
    int64_t parsed = 0;
    // An index past the last token fails just like a bad number, so callers need no size check of
    // their own.
    if (index >= m_tokens.size() || !ParseInt64C(m_tokens[index], parsed) || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

double CCommunicateVx::TokenDouble(size_t index) const
{
    return index < m_tokens.size() ? StrToDoubleC(m_tokens[index]) : 0.0;
}

int64_t CCommunicateVx::TokenInteger(size_t index) const
{
    return index < m_tokens.size() ? StrToLongLongC(m_tokens[index]) : 0;
}
