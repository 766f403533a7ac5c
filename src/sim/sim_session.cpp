/*
 * Turns a client's bytes into lines, runs each line through the instrument and queues its reply
 * with a due time, which TakeDue releases and WaitHintMs reports to the serving loop. Feed hands
 * every cut line to HandleLine, which records and counts it, then applies the close, drop, delay
 * and double faults before Enqueue picks the due time. A reply is placed in order after earlier
 * replies, timed on its own when it is a background reply, or held until a trigger. The pending
 * list and m_sequenceEnd are the state these methods share; TakeDue also reads the instrument's
 * abort and trigger counts to drop or arm entries.
 */
#include "sim/sim_session.h"

#include <algorithm>

#include "sim/header_pattern.h"

namespace {

std::string NormaliseForFault(std::string_view text)
{
    std::string trimmed = TrimBlanks(text);
    if (!trimmed.empty() && trimmed.front() == ':')
        trimmed.erase(0, 1);
    return UpperCase(trimmed);
}

// Adds 1 ms because duration_cast truncates: with 2.4 ms left it returns 3, so a caller waiting
// this long never wakes just before the reply is due.
int MsUntil(CSimSession::Clock::time_point when, CSimSession::Clock::time_point now)
{
    if (when <= now)
        return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(ms) + 1;
}

} // namespace

bool FaultNamesLine(const std::string& option, const std::string& line)
{
    if (option.empty())
        return false;
    const std::string wanted = NormaliseForFault(option);
    const std::string whole = NormaliseForFault(line);
    // The header is the text up to the first blank, so an option ":meas:volt?" names the line
    // "MEAS:VOLT? 1" through its header, while an option holding arguments must match the whole
    // line.
    const std::string header = whole.substr(0, whole.find_first_of(" \t"));
    return wanted == header || wanted == whole;
}

std::string GarbleText(size_t length)
{
    static constexpr char kNoise[] = "\x7F#@\xA5~\x01\xFE%\x1B?";
    std::string text;
    // Never shorter than 8 characters; the noise characters repeat cyclically from index 0.
    for (size_t i = 0; i < std::max<size_t>(length, 8); ++i)
        text += kNoise[i % (sizeof kNoise - 1)];
    return text;
}

CSimSession::CSimSession(CInstrument& instrument, CLineRecorder& recorder, const SimOptions& options)
    : m_instrument(instrument)
    , m_recorder(recorder)
    , m_options(options)
{
}

void CSimSession::Feed(std::string_view bytes, bool execute)
{
    // Only whole lines may execute, so a line cut short is recorded but not run; the closing
    // callback reads m_closeRequested live, so a close set by one line of a chunk is seen while
    // the rest is cut.
    m_cutter.Feed(
        bytes, [this, execute](const std::string& line, bool whole) { HandleLine(line, execute && whole); },
        [this] { return m_closeRequested; });
}

void CSimSession::HandleLine(const std::string& line, bool execute)
{
    // Every line is recorded and counted, even when it is not executed.
    m_recorder.Record(line);
    ++m_lineCount;
    // The line that reaches CloseAfterLines is itself not executed; with 3, the third line
    // requests the close and gets no reply.
    if (m_options.CloseAfterLines > 0 && m_lineCount >= m_options.CloseAfterLines) {
        m_closeRequested = true;
        return;
    }
    if (!execute || m_options.NeverAnswer)
        return;
    SimResponse response = m_instrument.Execute(line);
    const bool hit = FaultHits(line);
    // A dropped reply needs both the drop option naming the line and FaultHits choosing it; a
    // response without a reply is never queued.
    if (!response.HasReply || (hit && FaultNamesLine(m_options.DropReplyTo, line)))
        return;
    // Only the DelayNth line naming the command is delayed; the counter keeps rising, so later
    // lines never match again, and it only counts while DelayReplyMs is positive.
    if (m_options.DelayReplyMs > 0 && FaultNamesLine(m_options.DelayReplyTo, line)
        && ++m_delayLines == std::max(1, m_options.DelayNth))
        response.DelayMs += m_options.DelayReplyMs;
    const bool doubled
        = FaultNamesLine(m_options.DoubleReplyTo, line) && ++m_doubleLines == std::max(1, m_options.DoubleNth);
    Enqueue(std::move(response), hit && FaultNamesLine(m_options.GarbleReplyTo, line), doubled);
}

bool CSimSession::FaultHits(const std::string& line)
{
    if (!FaultNamesLine(m_options.DropReplyTo, line) && !FaultNamesLine(m_options.GarbleReplyTo, line))
        return false;
    // With FaultEvery 3 the counter reads 0, 3, 6 on the 1st, 4th and 7th named lines, so those
    // are hit; at 1 or less every named line is hit and the counter stays put.
    return m_options.FaultEvery <= 1 || m_faultLines++ % m_options.FaultEvery == 0;
}

void CSimSession::Enqueue(SimResponse response, bool garble, bool doubled)
{
    const Clock::time_point now = Clock::now();
    const auto latency = std::chrono::milliseconds(m_options.LatencyMs);
    const auto delay = std::chrono::milliseconds(response.DelayMs);
    SPending pending;
    pending.Garble = garble;
    pending.Doubled = doubled;
    // A reply that waits on a trigger gets its due time later, in TakeDue, once the trigger count
    // passes its mark.
    if (response.WaitTrigger) {
        pending.Armed = false;
    } else if (response.Background) {
        pending.ReadyAt = now + delay + latency;
    } else {
        // The instrument answers in order: a reply is not due before the one queued ahead of it.
        m_sequenceEnd = std::max(now + delay, m_sequenceEnd);
        // Latency is added after the ordering point and not into it: reply A with delay 100 at t=0
        // sets m_sequenceEnd to 100; reply B with delay 0 at t=10 still becomes due at 100 plus
        // latency.
        pending.ReadyAt = m_sequenceEnd + latency;
    }
    pending.Response = std::move(response);
    m_pending.push_back(std::move(pending));
}

std::vector<std::string> CSimSession::TakeDue()
{
    std::vector<std::string> due;
    const Clock::time_point now = Clock::now();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        SimResponse& response = it->Response;
        // A response marked abortable is discarded, unsent, once the instrument's abort count has
        // moved since it was queued.
        if (response.Abortable && m_instrument.AbortCount() != response.AbortMark) {
            it = m_pending.erase(it);
            continue;
        }
        if (!it->Armed && m_instrument.TriggerCount() > response.TriggerMark) {
            it->Armed = true;
            // The delay and latency are counted from the moment the trigger is seen, not from when
            // the command arrived.
            it->ReadyAt = now + std::chrono::milliseconds(response.DelayMs + m_options.LatencyMs);
        }
        if (!it->Armed || it->ReadyAt > now) {
            ++it;
            continue;
        }
        // Produce, when set, builds the text at sending time instead of the stored Text.
        std::string text = response.Produce ? response.Produce() : response.Text;
        if (it->Garble)
            text = GarbleText(text.size());
        // The stray gets the text after garbling; with DoubleAfterMs 0 it is due at once and this
        // same loop reaches it at the list's end, sending it in this call.
        if (it->Doubled)
            EnqueueStray(text, now);
        due.push_back(text + "\r\n");
        it = m_pending.erase(it);
    }
    return due;
}

void CSimSession::EnqueueStray(const std::string& text, Clock::time_point now)
{
    SPending stray;
    stray.Response.HasReply = true;
    stray.Response.Text = m_options.StrayText.empty() ? text : m_options.StrayText;
    stray.ReadyAt = now + std::chrono::milliseconds(std::max(0, m_options.DoubleAfterMs));
    // Pushing m_sequenceEnd past the stray keeps later in-order replies behind it.
    m_sequenceEnd = std::max(m_sequenceEnd, stray.ReadyAt);
    m_pending.push_back(std::move(stray)); // a list: the loop that calls this goes on undisturbed
}

int CSimSession::WaitHintMs() const
{
    int hint = -1;
    const Clock::time_point now = Clock::now();
    for (const SPending& pending : m_pending) {
        // A waiting trigger has no due time, so the hint stays at 1 ms while one is pending; an
        // overdue reply gives 0.
        const int ms = pending.Armed ? MsUntil(pending.ReadyAt, now) : 1; // triggers are watched closely
        hint = hint < 0 ? ms : std::min(hint, ms);
    }
    return hint;
}
