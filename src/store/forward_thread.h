#pragma once

// The forwarder: a thread beside a capture that copies the station store's finished rows to the
// line server in batches, with its own SQLite connection (WAL lets it read while the capture
// writes) and its own server connection. The capture never waits for it: it reads what the
// capture has committed, and nothing it does holds the capture's writer longer than the few
// milliseconds of storing its position. A failure is retried with a growing pause; Stop never
// waits longer than it is told, whatever the server or the network does.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "store/forward_state.h"

struct ForwardOptions {
    int64_t BatchRows = 2000; // rows per server transaction
    int64_t TimeoutMs = 30000; // one server call at most
    int64_t PollMs = 200; // how often an idle forwarder looks for new rows
    int64_t MaxBackOffMs = 5000; // the longest pause between failed attempts (a line catches up soon)
};

class CForwardThread {
public:
    CForwardThread() = default;
    ~CForwardThread();
    CForwardThread(const CForwardThread&) = delete;
    CForwardThread& operator=(const CForwardThread&) = delete;

    // Starts forwarding the store at `storePath` to `conninfo`. False with the cause when the
    // connection string is refused (a password in it); the server being away is no failure.
    [[nodiscard]] bool Start(
        const std::string& storePath, const std::string& conninfo, const ForwardOptions& options, std::string& cause);
    bool Running() const { return m_thread.joinable(); }
    const std::string& StorePath() const { return m_storePath; }
    const std::string& Conninfo() const { return m_conninfo; }

    // New rows are in the store: look now rather than at the next poll.
    void Notify();
    // What the status bar shows (any thread).
    ForwardStatus Status() const;
    // Sends what waits for at most `drainMs` while the server answers, then stops the thread: a
    // call still under way is abandoned. True when the store was in sync at the end.
    bool Stop(int64_t drainMs);

private:
    std::string m_storePath;
    std::string m_conninfo;
    ForwardOptions m_options;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_notified = false;
    bool m_stopping = false; // drain then end
    bool m_done = false; // the thread has left its loop
    std::atomic<bool> m_abort { false }; // end at once, abandon a call under way
    ForwardStatus m_status;

    void Run();
    void SetStatus(const ForwardStatus& status);
    bool Pause(int64_t ms);
};
