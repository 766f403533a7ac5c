#pragma once

// One connection to the line's PostgreSQL server over libpq. Every call has a deadline and can be
// abandoned from another thread, so that neither a dead server, a black-holed address nor a slow
// proxy can hold up whoever waits for the caller (a capture's Stop, the program's exit). SQL is
// sent with parameters only (or as COPY data): no value is ever pasted into a statement.
//
// The connection string is libpq's (key=value or a postgresql:// URI). A password in it is
// refused: it belongs in libpq's password file or in PGPASSWORD, never in the program's settings,
// and the string is shown only with any password masked.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct pg_conn PGconn;

// A parameter or a result field: its text, or no value (SQL NULL).
using ServerValue = std::optional<std::string>;

struct ServerResult {
    std::vector<std::string> Columns;
    std::vector<std::vector<ServerValue>> Rows;
    int64_t Affected = 0; // rows an INSERT or COPY touched
};

// The text shown when a connection string holds a password.
inline constexpr const char* kServerPasswordRefused
    = "the connection string holds a password: a password belongs in libpq's password file "
      "(PGPASSFILE, ~/.pgpass or %APPDATA%\\postgresql\\pgpass.conf) or in PGPASSWORD, never in the "
      "connection string";

// Checks a connection string without connecting: it parses, and it holds no password. False with
// the cause (which never repeats the string's text).
[[nodiscard]] bool CheckServerConninfo(const std::string& conninfo, std::string& cause);

// The string as it may be shown or written: host, port, database and user as key=value, any
// password replaced by "***"; an unparsable string gives "(unreadable connection string)".
std::string MaskServerConninfo(const std::string& conninfo);

// Where a server's data comes from, without the user: "host:port/dbname" (the forwarder's
// position in the station store is kept per server, not per role).
std::string ServerIdentity(const std::string& conninfo);

class CServerConnection {
public:
    CServerConnection();
    ~CServerConnection();
    CServerConnection(const CServerConnection&) = delete;
    CServerConnection& operator=(const CServerConnection&) = delete;

    // How long one call may take before the connection is given up (and closed); the connect
    // also passes connect_timeout to libpq. Milliseconds.
    void SetTimeout(int64_t ms) { m_timeoutMs = ms; }
    // A flag another thread sets to abandon the current call at once (the call returns false and
    // the connection is closed). nullptr: none.
    void SetAbort(const std::atomic<bool>* abort) { m_abort = abort; }

    // Connects without blocking longer than the time-out. False with Problem().
    [[nodiscard]] bool Open(const std::string& conninfo);
    void Close();
    bool IsOpen() const;

    // Runs one statement with its parameters ($1, $2...), text format; `result` may be nullptr.
    [[nodiscard]] bool Exec(
        const char* sql, const std::vector<ServerValue>& params = {}, ServerResult* result = nullptr);
    // Runs several statements without parameters (a schema script of this program's own text).
    [[nodiscard]] bool ExecScript(const char* sql);
    // COPY ... FROM STDIN with `data` in COPY's text format (see AppendCopyField).
    [[nodiscard]] bool CopyIn(const char* copySql, const std::string& data, int64_t* rows = nullptr);

    // The last failure, one line: what failed and libpq's or the server's reason (the connection
    // string masked). SQLSTATE of a server error, empty otherwise.
    const std::string& Problem() const { return m_problem; }
    const std::string& SqlState() const { return m_sqlState; }
    // The server's version number (150018...), 0 when not connected.
    int ServerVersion() const;

private:
    PGconn* m_conn = nullptr;
    int64_t m_timeoutMs = 30000;
    const std::atomic<bool>* m_abort = nullptr;
    std::string m_conninfoMasked;
    std::string m_problem;
    std::string m_sqlState;

    bool Fail(const std::string& what);
    bool WaitSocket(bool forWrite, int64_t deadlineMs);
    bool Flush(int64_t deadlineMs);
    bool Collect(int64_t deadlineMs, ServerResult* result);
    bool Aborted() const;
};

// Appends one field in COPY's text format: tab before every field but the first, backslash,
// tab, newline and carriage return escaped, \N for no value. The caller ends each line with '\n'.
void AppendCopyField(std::string& out, const ServerValue& value, bool first);
void AppendCopyField(std::string& out, std::string_view text, bool first);
