#pragma once

#include <functional>
#include <memory>

// The mark of the one running instance of the application, named "h_VX6207SAMPLE_Instance": on
// Windows that named mutex itself, elsewhere a lock file of that name in the temporary folder.
// It is given back when this object goes, or when the process ends however it ends. A later start
// that finds the mark taken wakes the holder: on Windows with a registered window message
// broadcast to the top-level windows, elsewhere by writing a file beside the lock that the holder
// watches.
class CSingleInstance {
public:
    CSingleInstance();
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when no other instance holds the mark; this one holds it from then on.
    [[nodiscard]] bool Acquire();
    // After a refused Acquire: asks the holder to bring its window to the front, so that a second
    // start shows the operator the window that runs rather than nothing.
    void WakeHolder();
    // The holder's side: `wake` runs on the GUI thread whenever a later start asks for the window.
    void ListenForWake(std::function<void()> wake);

private:
    struct Mark;
    std::unique_ptr<Mark> m_mark;
};

inline constexpr const char* kInstanceName = "h_VX6207SAMPLE_Instance";
