#include "store/store_checkpoint.h"

#include <sqlite3.h>

void CStoreCheckpointer::Start(const std::string& path)
{
    Stop();
    m_stop = false;
    m_pending = false;
    m_thread = std::thread(&CStoreCheckpointer::Loop, this, path);
}

void CStoreCheckpointer::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CStoreCheckpointer::Request()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_pending)
            return;
        m_pending = true;
    }
    m_wake.notify_one();
}

void CStoreCheckpointer::Loop(std::string path)
{
    // A connection of the thread's own: SQLite serialises the file, not the two connections.
    sqlite3* db = nullptr;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_pending || m_stop; });
            if (m_stop)
                break;
            m_pending = false;
        }
        if (db == nullptr && sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db); // the appending connection checkpoints when it closes; nothing is lost
            db = nullptr;
            continue;
        }
        // Passive: copies what no reader still needs and never waits for the writer. A busy file
        // only leaves the log longer until the next ask.
        (void)sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close(db);
}
