#include "uilogic/server_status.h"

#include <filesystem>
#include <sqlite3.h>

#include "store/server_connection.h"

namespace {

// A reader that meets the capture's writer in the middle of a commit waits this long, no more:
// the status bar may show the last figures for one more tick.
constexpr int kBusyMs = 50;

} // namespace

ServerStatusView ServerStatusViewOf(const ForwardStatus& status)
{
    ServerStatusView view;
    view.Shown = status.State != ForwardState::Off;
    view.Text = view.Shown ? ForwardStatusText(status) : std::string();
    view.Alarm = status.State == ForwardState::Unreachable;
    return view;
}

CServerStatusReader::CServerStatusReader(std::string storePath, std::string conninfo)
    : m_storePath(std::move(storePath))
    , m_server(conninfo.empty() ? std::string() : ServerIdentity(conninfo))
    , m_configured(!conninfo.empty())
{
    // Until the store says otherwise nothing is known to wait (there may be no store yet).
    m_last.State = m_configured ? ForwardState::InSync : ForwardState::Off;
}

CServerStatusReader::~CServerStatusReader()
{
    sqlite3_close(m_db);
}

ForwardStatus CServerStatusReader::Read()
{
    if (!m_configured)
        return m_last;
    if (m_db == nullptr) {
        std::error_code error;
        // Looking never makes a store: the first capture does.
        if (!std::filesystem::exists(
                std::filesystem::path(std::u8string(m_storePath.begin(), m_storePath.end())), error))
            return m_last;
        if (sqlite3_open_v2(m_storePath.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return m_last;
        }
        (void)sqlite3_busy_timeout(m_db, kBusyMs); // always SQLITE_OK on an open handle
    }
    // As ReadForwardStatus, without making the server's record: this connection only reads, and
    // a server never forwarded to has every row waiting.
    ForwardTarget target;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(m_db,
            "SELECT row_id, coalesce(unreachable_since_ms, 0), coalesce(reason, '') FROM forward_target "
            "WHERE server = ?1",
            -1, &select, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(select);
        return m_last; // a store no forwarder has opened yet: the figures stay
    }
    (void)sqlite3_bind_text(select, 1, m_server.c_str(), -1, SQLITE_TRANSIENT); // fails only without memory
    const int step = sqlite3_step(select);
    if (step == SQLITE_ROW) {
        target.RowId = sqlite3_column_int64(select, 0);
        target.UnreachableSinceMs = sqlite3_column_int64(select, 1);
        target.Reason = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
    }
    sqlite3_finalize(select);
    ForwardStatus status;
    std::string cause;
    if ((step != SQLITE_ROW && step != SQLITE_DONE) || !CountWaitingRows(m_db, target, status.Waiting, cause))
        return m_last;
    status.UnreachableSinceMs = target.UnreachableSinceMs;
    status.Reason = target.Reason;
    if (target.UnreachableSinceMs != 0)
        status.State = ForwardState::Unreachable;
    else
        status.State = status.Waiting == 0 ? ForwardState::InSync : ForwardState::Waiting;
    m_last = status;
    return m_last;
}
