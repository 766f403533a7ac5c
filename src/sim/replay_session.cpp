/*
 * Replays a recording to one client. CReplayBook groups the recorded entries by connection and
 * files the bytes that follow each request under that request's line. CReplaySession answers
 * incoming lines from its book. Feed cuts the bytes into lines, and HandleLine records each one;
 * when executing, it takes the next recorded occurrence of that line and queues its steps by due
 * time. TakeDue drains the steps that are due, and WaitHintMs tells the caller how long to sleep.
 * Both rely on m_pending staying sorted by ReadyAt.
 */
#include "sim/replay_session.h"

#include <algorithm>

#include "sim/command_line.h"

CReplayBook::CReplayBook(const std::vector<SimRecordEntry>& entries)
{
    struct SRequest {
        std::string Line;
        int64_t Ms = 0;
        std::vector<SimReplayStep> Steps;
    };
    // Requests of the current connection in the order sent; each collects the bytes that follow it
    // until the next request or connect.
    std::vector<SRequest> connection;
    // Appends each request's steps under its line, so repeated occurrences of a line keep their
    // recorded order; it runs at each Connect and once more at the end so the last connection is
    // filed too.
    const auto close = [&] {
        for (SRequest& request : connection)
            m_answers[request.Line].push_back(std::move(request.Steps));
        connection.clear();
    };
    for (const SimRecordEntry& entry : entries) {
        if (entry.Kind == ERecordKind::Connect) {
            close();
        } else if (entry.Kind == ERecordKind::Request) {
            connection.push_back({ entry.Bytes, entry.Ms, {} });
        } else if (!connection.empty()) { // bytes before any request (a greeting) answer nothing
            SRequest& request = connection.back();
            // Measured from the request and clamped at zero: a request at 500 ms with a reply
            // stamped 490 ms gives delay 0, not -10.
            const int64_t delay = std::max<int64_t>(0, entry.Ms - request.Ms);
            // Only Reply entries get CR LF appended; other kinds are sent exactly as recorded.
            request.Steps.push_back({ delay, entry.Kind == ERecordKind::Reply ? entry.Bytes + "\r\n" : entry.Bytes });
        }
    }
    close();
}

bool CReplayBook::Take(const std::string& line, std::vector<SimReplayStep>& steps)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_answers.find(line);
    if (found == m_answers.end() || found->second.empty())
        return false;
    // Moving the front out makes the next Take of the same line get the next occurrence; an
    // emptied deque stays in the map and then yields false.
    steps = std::move(found->second.front());
    found->second.pop_front();
    return true;
}

size_t CReplayBook::Unused() const
{
    std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (const auto& [line, occurrences] : m_answers)
        count += occurrences.size();
    return count;
}

CReplaySession::CReplaySession(std::unique_ptr<CReplayBook> book, CLineRecorder& recorder, Notice notice)
    : m_book(std::move(book))
    , m_recorder(recorder)
    , m_notice(std::move(notice))
{
}

void CReplaySession::Feed(std::string_view bytes, bool execute)
{
    // A partial line (whole false) is recorded but never answered, even when execute is true.
    m_cutter.Feed(
        bytes, [this, execute](const std::string& line, bool whole) { HandleLine(line, execute && whole); },
        [] { return false; });
}

void CReplaySession::HandleLine(const std::string& line, bool execute)
{
    m_recorder.Record(line);
    if (!execute)
        return;
    std::vector<SimReplayStep> steps;
    if (!m_book->Take(line, steps)) {
        // Blank or whitespace-only lines get no notice.
        if (!TrimBlanks(line).empty() && m_notice)
            m_notice("replay: no recorded answer for \"" + EscapeRecorded(line) + "\"");
        return;
    }
    // All steps are timed from one instant, so their recorded spacing is kept.
    const Clock::time_point now = Clock::now();
    for (SimReplayStep& step : steps) {
        SPending pending { now + std::chrono::milliseconds(step.DelayMs), std::move(step.Bytes) };
        // upper_bound places the step after any queued step with the same ReadyAt, so equal times
        // keep queueing order and the deque stays sorted.
        const auto later = std::upper_bound(m_pending.begin(), m_pending.end(), pending.ReadyAt,
            [](Clock::time_point when, const SPending& queued) { return when < queued.ReadyAt; });
        m_pending.insert(later, std::move(pending));
    }
}

std::vector<std::string> CReplaySession::TakeDue()
{
    std::vector<std::string> due;
    const Clock::time_point now = Clock::now();
    // Sorted inserts make the front the earliest; draining stops at the first step not yet due.
    while (!m_pending.empty() && m_pending.front().ReadyAt <= now) {
        due.push_back(std::move(m_pending.front().Bytes));
        m_pending.pop_front();
    }
    return due;
}

int CReplaySession::WaitHintMs() const
{
    if (m_pending.empty())
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_pending.front().ReadyAt - Clock::now());
    // duration_cast truncates, so one is added: 2.4 ms left gives 2 + 1 = 3, and the caller does
    // not wake before the step is due. -1 means nothing is pending; 0 means a step is already due.
    return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
}
