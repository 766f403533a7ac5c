#pragma once

#include <string>

#include "store/forward_state.h"

struct sqlite3;

// The status bar's field for the line's server: what the forwarder has reached, as the station's
// store keeps it, so that the window shows the same whether its own capture forwards or another
// process (the CLI's capture, `db sync`) does.
struct ServerStatusView {
    bool Shown = false; // no server configured: no field
    std::string Text;
    bool Alarm = false; // the server cannot be reached
};

[[nodiscard]] ServerStatusView ServerStatusViewOf(const ForwardStatus& status);

// Reads the forwarder's position and last outage from the store, read only, on the caller's thread.
class CServerStatusReader {
public:
    CServerStatusReader(std::string storePath, std::string conninfo);
    ~CServerStatusReader();
    CServerStatusReader(const CServerStatusReader&) = delete;
    CServerStatusReader& operator=(const CServerStatusReader&) = delete;

    // Off when no server is configured; while the store cannot be read (not made yet, busy), every
    // row is counted as waiting on the last figures.
    [[nodiscard]] ForwardStatus Read();

private:
    std::string m_storePath;
    std::string m_server; // the server's identity, never the connection string
    bool m_configured = false;
    sqlite3* m_db = nullptr;
    ForwardStatus m_last;
};
