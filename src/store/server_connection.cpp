/*
 * A PostgreSQL client built on libpq's non-blocking calls, so that every wait has a deadline and
 * can be abandoned through an abort flag set by another thread. The connection string is parsed to
 * refuse one carrying a password and to build a masked form for messages. Open connects through
 * PQconnectStartParams and PQconnectPoll; Exec, ExecScript and CopyIn each send, then Flush and
 * Collect under one deadline, with WaitSocket polling in 100 ms slices. Fail records the problem
 * and closes the connection, while a statement error found by Collect keeps it open. CopyIn
 * streams text-format COPY data built by AppendCopyField.
 */
#include "store/server_connection.h"

#include <algorithm>
#include <chrono>
#include <libpq-fe.h>
#include <map>
#include <memory>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace {

// A monotonic clock, so deadlines do not move when the wall clock is changed.
int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A slice of a wait: an abort set by another thread is seen within it.
constexpr int64_t kSliceMs = 100;

// Read stays false when libpq cannot parse the string; Values keeps only the options given a
// value.
struct ConninfoOptions {
    std::map<std::string, std::string> Values; // the options the string sets
    bool Read = false;
};

ConninfoOptions ParseConninfo(const std::string& conninfo)
{
    ConninfoOptions options;
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(conninfo.c_str(), &error);
    PQfreemem(error); // its text may repeat part of the string: never shown
    if (parsed == nullptr)
        return options;
    // PQconninfoParse returns every option libpq knows, unset ones with a null value; only the set
    // ones are kept.
    for (const PQconninfoOption* option = parsed; option->keyword != nullptr; ++option)
        if (option->val != nullptr)
            options.Values[option->keyword] = option->val;
    PQconninfoFree(parsed);
    options.Read = true;
    return options;
}

// An empty value counts as absent and yields the fallback.
std::string ValueOr(const ConninfoOptions& options, const char* key, const std::string& fallback)
{
    const auto found = options.Values.find(key);
    return found == options.Values.end() || found->second.empty() ? fallback : found->second;
}

std::string TrimmedLine(const char* text)
{
    // Trailing line ends and spaces go, and inner newlines become spaces: "could not connect\nis
    // the server running?\n" becomes "could not connect is the server running?".
    std::string line = text == nullptr ? std::string() : std::string(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

} // namespace

bool CheckServerConninfo(const std::string& conninfo, std::string& cause)
{
    const ConninfoOptions options = ParseConninfo(conninfo);
    if (!options.Read) {
        cause = "the connection string cannot be read (libpq's key=value pairs or a postgresql:// URI)";
        return false;
    }
    // Presence alone refuses it, even "password=" with an empty value.
    if (options.Values.count("password") != 0) {
        cause = kServerPasswordRefused;
        return false;
    }
    return true;
}

std::string MaskServerConninfo(const std::string& conninfo)
{
    const ConninfoOptions options = ParseConninfo(conninfo);
    if (!options.Read)
        return "(unreadable connection string)";
    std::string masked;
    // Only these keys, in this order, are shown: "user=x password=y host=db" gives "host=db user=x
    // password=***".
    for (const char* key : { "host", "hostaddr", "port", "dbname", "user", "sslmode" }) {
        const auto found = options.Values.find(key);
        if (found != options.Values.end())
            masked += (masked.empty() ? "" : " ") + std::string(key) + "=" + found->second;
    }
    if (options.Values.count("password") != 0)
        masked += (masked.empty() ? "" : " ") + std::string("password=***");
    return masked;
}

std::string ServerIdentity(const std::string& conninfo)
{
    const ConninfoOptions options = ParseConninfo(conninfo);
    // The host falls back to hostaddr, then localhost; the port to 5432; the name to dbname, then
    // user. "host=db dbname=lab" gives "db:5432/lab"; an unreadable string gives
    // "localhost:5432/".
    const std::string host = ValueOr(options, "host", ValueOr(options, "hostaddr", "localhost"));
    return host + ":" + ValueOr(options, "port", "5432") + "/"
        + ValueOr(options, "dbname", ValueOr(options, "user", ""));
}

void AppendCopyField(std::string& out, const ServerValue& value, bool first)
{
    // A null value becomes \N, COPY's text-format null marker; a tab precedes every field but the
    // first.
    if (value)
        AppendCopyField(out, std::string_view(*value), first);
    else
        out += first ? "\\N" : "\t\\N";
}

void AppendCopyField(std::string& out, std::string_view text, bool first)
{
    if (!first)
        out += '\t';
    // Most fields hold nothing to escape: appended whole, up to the next character that needs it.
    for (size_t at = 0; at < text.size();) {
        // A tab, for example, is written as a backslash and "t", so the field cannot split the
        // COPY line.
        const size_t special = text.find_first_of("\\\t\n\r", at);
        out.append(text.substr(at, special == std::string_view::npos ? std::string_view::npos : special - at));
        if (special == std::string_view::npos)
            break;
        switch (text[special]) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        // Only a carriage return can reach this case, given the characters searched for.
        default:
            out += "\\r";
        }
        at = special + 1;
    }
}

CServerConnection::CServerConnection() = default;

CServerConnection::~CServerConnection()
{
    Close();
}

void CServerConnection::Close()
{
    // Non-blocking: the farewell message is sent if the socket takes it, never waited for; a
    // server that does not hear it rolls back whatever was open when the socket closes.
    if (m_conn != nullptr)
        PQfinish(m_conn);
    m_conn = nullptr;
}

bool CServerConnection::IsOpen() const
{
    // The status is checked as well, since libpq can mark the connection bad after a failed call.
    return m_conn != nullptr && PQstatus(m_conn) == CONNECTION_OK;
}

int CServerConnection::ServerVersion() const
{
    return IsOpen() ? PQserverVersion(m_conn) : 0;
}

bool CServerConnection::Aborted() const
{
    // The flag is optional; without one nothing aborts a wait.
    return m_abort != nullptr && m_abort->load();
}

bool CServerConnection::Fail(const std::string& what)
{
    // The masked string keeps a password out of the message; Close means the next call needs a new
    // Open.
    m_problem = m_conninfoMasked.empty() ? what : "the server (" + m_conninfoMasked + "): " + what;
    Close();
    return false;
}

bool CServerConnection::WaitSocket(bool forWrite, int64_t deadlineMs)
{
    for (;;) {
        if (Aborted())
            return Fail("abandoned (the program stops)");
        const int64_t left = deadlineMs - SteadyMs();
        if (left <= 0)
            return Fail("no answer within "
                + (m_timeoutMs < 1000 ? std::to_string(m_timeoutMs) + " ms"
                                      : std::to_string(m_timeoutMs / 1000) + " s"));
        const int fd = PQsocket(m_conn);
        if (fd < 0)
            return Fail(TrimmedLine(PQerrorMessage(m_conn)));
#ifdef _WIN32
        WSAPOLLFD pfd { static_cast<SOCKET>(fd), static_cast<SHORT>(forWrite ? POLLWRNORM : POLLRDNORM), 0 };
        // Waits one slice at most, so an abort is seen within 100 ms; a slice that ends with
        // nothing ready loops to check again.
        const int ready = WSAPoll(&pfd, 1, static_cast<INT>(std::min(left, kSliceMs)));
#else
        pollfd pfd { fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0 };
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min(left, kSliceMs)));
#endif
        if (ready != 0) // ready, or an error that the next libpq call reports
            return true;
    }
}

bool CServerConnection::Open(const std::string& conninfo)
{
    Close();
    m_sqlState.clear();
    // Masked first so that the refusal below already names the server.
    m_conninfoMasked = MaskServerConninfo(conninfo);
    std::string cause;
    if (!CheckServerConninfo(conninfo, cause))
        return Fail(cause);
    ConninfoOptions options = ParseConninfo(conninfo);
    // libpq's own limit for each address it tries; the deadline below covers all of them.
    options.Values.try_emplace("connect_timeout", std::to_string(std::max<int64_t>(2, m_timeoutMs / 1000)));
    options.Values.try_emplace("application_name", "vx6207");
    options.Values.try_emplace("keepalives", "1");
    options.Values.try_emplace("keepalives_idle", "10");
    // The pointers refer to the strings in options, which outlives the call; libpq wants both
    // arrays to end with a null.
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : options.Values) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectStartParams(keys.data(), values.data(), 0);
    if (m_conn == nullptr)
        return Fail("out of memory");
    if (PQstatus(m_conn) == CONNECTION_BAD)
        return Fail(TrimmedLine(PQerrorMessage(m_conn)));
    // One deadline covers the whole handshake, every address libpq tries included.
    const int64_t deadline = SteadyMs() + m_timeoutMs;
    // libpq's connect loop starts by waiting until the socket is writable.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED)
            return Fail(TrimmedLine(PQerrorMessage(m_conn)));
        if (!WaitSocket(state == PGRES_POLLING_WRITING, deadline))
            return false;
        state = PQconnectPoll(m_conn);
    }
    // After this, sends return at once and every wait goes through WaitSocket and its deadline.
    if (PQsetnonblocking(m_conn, 1) != 0)
        return Fail(TrimmedLine(PQerrorMessage(m_conn)));
    return true;
}

bool CServerConnection::Flush(int64_t deadlineMs)
{
    for (;;) {
        // 0: all sent; 1: data remains, so wait for the socket and try again; -1: failure.
        const int left = PQflush(m_conn);
        if (left == 0)
            return true;
        if (left < 0)
            return Fail(TrimmedLine(PQerrorMessage(m_conn)));
        if (!WaitSocket(true, deadlineMs))
            return false;
        if (PQconsumeInput(m_conn) == 0) // the server may answer while we still write
            return Fail(TrimmedLine(PQerrorMessage(m_conn)));
    }
}

// Reads results until PQgetResult returns null, which leaves the connection idle for the next
// command; the first error is kept and later results are still drained.
bool CServerConnection::Collect(int64_t deadlineMs, ServerResult* result)
{
    bool failed = false;
    std::string failure;
    for (;;) {
        while (PQisBusy(m_conn) != 0) {
            if (!WaitSocket(false, deadlineMs))
                return false;
            if (PQconsumeInput(m_conn) == 0)
                return Fail(TrimmedLine(PQerrorMessage(m_conn)));
        }
        std::unique_ptr<PGresult, void (*)(PGresult*)> res(PQgetResult(m_conn), PQclear);
        if (res == nullptr)
            break;
        const ExecStatusType status = PQresultStatus(res.get());
        // COPY begins before the final null result; the caller sends its data and then calls
        // Collect again.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH)
            return true; // the caller goes on with the copy
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
            if (!failed) {
                failed = true;
                failure = TrimmedLine(PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY));
                if (failure.empty())
                    failure = TrimmedLine(PQerrorMessage(m_conn));
                const char* state = PQresultErrorField(res.get(), PG_DIAG_SQLSTATE);
                m_sqlState = state == nullptr ? "" : state;
            }
            continue;
        }
        if (result != nullptr && status == PGRES_TUPLES_OK) {
            result->Columns.clear();
            result->Rows.clear();
            for (int c = 0; c < PQnfields(res.get()); ++c)
                result->Columns.emplace_back(PQfname(res.get(), c));
            for (int r = 0; r < PQntuples(res.get()); ++r) {
                std::vector<ServerValue>& row = result->Rows.emplace_back();
                for (int c = 0; c < PQnfields(res.get()); ++c)
                    row.push_back(
                        PQgetisnull(res.get(), r, c) ? ServerValue() : ServerValue(PQgetvalue(res.get(), r, c)));
            }
        }
        // PQcmdTuples is empty for commands without a row count; the last result with one sets
        // Affected.
        if (result != nullptr && *PQcmdTuples(res.get()) != '\0')
            result->Affected = std::stoll(PQcmdTuples(res.get()));
    }
    if (failed) {
        // A failed statement leaves the connection usable: keep it, tell why.
        m_problem = "the server (" + m_conninfoMasked + "): " + failure;
        return false;
    }
    return true;
}

bool CServerConnection::Exec(const char* sql, const std::vector<ServerValue>& params, ServerResult* result)
{
    if (!IsOpen())
        return Fail("not connected");
    m_sqlState.clear();
    std::vector<const char*> values;
    for (const ServerValue& value : params)
        values.push_back(value ? value->c_str() : nullptr);
    const int64_t deadline = SteadyMs() + m_timeoutMs;
    if (PQsendQueryParams(m_conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0)
        == 0)
        return Fail(TrimmedLine(PQerrorMessage(m_conn)));
    return Flush(deadline) && Collect(deadline, result);
}

bool CServerConnection::ExecScript(const char* sql)
{
    if (!IsOpen())
        return Fail("not connected");
    m_sqlState.clear();
    const int64_t deadline = SteadyMs() + m_timeoutMs;
    // PQsendQuery, unlike the parameter form, takes several statements in one string.
    if (PQsendQuery(m_conn, sql) == 0)
        return Fail(TrimmedLine(PQerrorMessage(m_conn)));
    return Flush(deadline) && Collect(deadline, nullptr);
}

bool CServerConnection::CopyIn(const char* copySql, const std::string& data, int64_t* rows)
{
    if (!IsOpen())
        return Fail("not connected");
    m_sqlState.clear();
    const int64_t deadline = SteadyMs() + m_timeoutMs;
    if (PQsendQuery(m_conn, copySql) == 0)
        return Fail(TrimmedLine(PQerrorMessage(m_conn)));
    if (!Flush(deadline) || !Collect(deadline, nullptr))
        return false;
    // Data goes in 64 KiB pieces, so one PQputCopyData call never takes the whole buffer.
    constexpr size_t kChunk = 1 << 16;
    for (size_t at = 0; at < data.size();) {
        const int size = static_cast<int>(std::min(kChunk, data.size() - at));
        const int put = PQputCopyData(m_conn, data.data() + at, size);
        if (put < 0)
            return Fail(TrimmedLine(PQerrorMessage(m_conn)));
        // at stays unchanged, so the same chunk is sent again once the socket takes data.
        if (put == 0) { // the send buffer is full
            if (!WaitSocket(true, deadline) || !Flush(deadline))
                return false;
            continue;
        }
        at += static_cast<size_t>(size);
    }
    // In non-blocking mode PQputCopyEnd returns 0 while the end message cannot be queued; it is
    // retried after the socket becomes writable.
    for (int ended = 0; (ended = PQputCopyEnd(m_conn, nullptr)) != 1;) {
        if (ended < 0)
            return Fail(TrimmedLine(PQerrorMessage(m_conn)));
        if (!WaitSocket(true, deadline))
            return false;
    }
    ServerResult result;
    // The COPY's closing result carries the number of rows copied, read through Affected.
    if (!Flush(deadline) || !Collect(deadline, &result))
        return false;
    if (rows != nullptr)
        *rows = result.Affected;
    return true;
}
