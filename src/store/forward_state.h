#pragma once

// Where the forwarder stands with a line server, kept in the station's store (forward_target,
// forward_run) so that it resumes after a restart, a kill or an outage, and what the status bar
// and `vx6207-cli db status` show of it.
#include <cstdint>
#include <string>

struct sqlite3;

enum class ForwardState : int32_t {
    Off = 0, // no server configured
    InSync = 1, // every row of the store is on the server
    Waiting = 2, // rows wait to be sent (the server answered when last tried)
    Unreachable = 3, // the last attempt failed: since when, and why
};

struct ForwardStatus {
    ForwardState State = ForwardState::Off;
    int64_t Waiting = 0; // rows not yet on the server
    int64_t UnreachableSinceMs = 0; // UTC ms of the first failure of this outage
    std::string Reason; // the failure, one line, connection string masked
};

// "Server: in sync", "Server: 1234 rows waiting", "Server: unreachable since hh:mm (reason)"
// (hh:mm in the station's local time); empty when no server is configured.
std::string ForwardStatusText(const ForwardStatus& status);
inline constexpr const char* kServerInSync = "Server: in sync";
inline constexpr const char* kServerRowsWaiting = "Server: %lld rows waiting";
inline constexpr const char* kServerUnreachable = "Server: unreachable since %s (%s)";

// The forwarder's record of one server in a store: the last row id the server holds.
struct ForwardTarget {
    int64_t Id = 0;
    int64_t RowId = 0;
    int64_t UnreachableSinceMs = 0;
    std::string Reason;
};

// Finds or makes the record of `server` (ServerIdentity: host:port/dbname). False with the cause.
[[nodiscard]] bool LoadForwardTarget(sqlite3* db, const std::string& server, ForwardTarget& target, std::string& cause);

// Rows of the store after the target's position (what waits to be sent).
[[nodiscard]] bool CountWaitingRows(sqlite3* db, const ForwardTarget& target, int64_t& waiting, std::string& cause);

// Keeps the outage (since, reason) or its end (since 0) in the store, for another process to show.
[[nodiscard]] bool SaveForwardOutage(sqlite3* db, const ForwardTarget& target, std::string& cause);

// The status of `server` as the store holds it: waiting rows and the last outage. What
// `db status` prints when no forwarder of this process runs.
[[nodiscard]] bool ReadForwardStatus(sqlite3* db, const std::string& server, ForwardStatus& status, std::string& cause);
