#pragma once

// Waiting for what another thread, the kernel or the simulator does, without fixed sleeps: a
// signal set by the thread that did it, or, where nothing can signal, a condition checked until it
// holds. Either ends as soon as the thing has happened; the limit only stops a broken test.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Checks `done` every millisecond until it holds; false when limitMs passed first. For state
// that nobody announces: bytes in a kernel queue, lines the simulator has recorded.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Set once by one thread, waited for by another.
class CTestSignal {
public:
    void Set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_changed.notify_all();
    }
    bool IsSet() const
    {
        std::lock_guard lock(m_mutex);
        return m_set;
    }
    // True once set; false when limitMs passed first.
    bool Wait(int limitMs = 10000) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_set; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set = false;
};
