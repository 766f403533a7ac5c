#pragma once

// Copies the store's write-ahead log back into the file on a thread of its own, so that the
// thread appending rows (a capture's) never waits for the checkpoint's writes and syncs. The
// appending connection asks for a checkpoint when its log has grown (and when a run ends); a
// passive checkpoint never blocks it, and a row is as durable as a commit in WAL mode makes it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CStoreCheckpointer {
public:
    CStoreCheckpointer() = default;
    ~CStoreCheckpointer() { Stop(); }
    CStoreCheckpointer(const CStoreCheckpointer&) = delete;
    CStoreCheckpointer& operator=(const CStoreCheckpointer&) = delete;

    void Start(const std::string& path);
    // Waits for a checkpoint under way, then ends the thread.
    void Stop();
    // A checkpoint soon; asks made while one is pending are one.
    void Request();

private:
    void Loop(std::string path);

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};
