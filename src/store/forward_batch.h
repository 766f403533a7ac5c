#pragma once

// One batch from the station's store to the line server, in one server transaction: the runs it
// has not got (and the ends of runs that have ended since), then up to a batch of rows after its
// position with their readings, each copied into a temporary table and inserted from there with
// ON CONFLICT DO NOTHING, so that a batch sent twice (the position lost in a kill after the
// server's commit) is stored once. The position moves in the store only after the server's
// commit.
#include <cstdint>
#include <string>

#include "store/forward_state.h"

struct sqlite3;
class CServerConnection;

struct ForwardBatchResult {
    int64_t Rows = 0; // rows sent in this batch
    int64_t Readings = 0;
    int64_t Runs = 0; // runs (or run ends) sent
    bool More = false; // rows still wait after it
};

// Makes the session's temporary tables (once per connection).
[[nodiscard]] bool PrepareForwardSession(CServerConnection& server, std::string& cause);

// Sends one batch and moves `target` on. False with the cause (the server's or the store's).
[[nodiscard]] bool ForwardBatch(sqlite3* db, CServerConnection& server, ForwardTarget& target, int64_t maxRows,
    ForwardBatchResult& result, std::string& cause);

// The server's schema version (0 for an empty database); false when it cannot be read.
[[nodiscard]] bool ReadServerSchemaVersion(CServerConnection& server, int& version, std::string& cause);

// After each connection: a server that lost batches it had acknowledged (a crash while it commits
// asynchronously, a fail-over to a standby that was behind) no longer holds the last row the
// position names, or the end of a run it was sent. The position then goes back to the last row
// the server holds and every run is offered again; what it still has is stored once. `rewound`
// says whether it went back. False with the cause when the store or the server cannot be read.
[[nodiscard]] bool CheckForwardPosition(
    sqlite3* db, CServerConnection& server, ForwardTarget& target, bool& rewound, std::string& cause);

// Connects for forwarding, as the forwarder and `db sync` both do: opens the connection, makes the
// session's tables and checks the position against what the server holds (CheckForwardPosition).
[[nodiscard]] bool OpenForwarding(
    CServerConnection& server, const std::string& conninfo, sqlite3* db, ForwardTarget& target, std::string& cause);
