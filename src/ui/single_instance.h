#pragma once

#include <functional>
#include <memory>
#include <string>

// The mark of the one running instance of the application, named "h_VX6207SAMPLE_Instance": on
// Windows that named mutex itself, elsewhere a lock file of that name in the user's runtime folder
// (the temporary folder, the name carrying the user's id, where there is none). It is given back
// when this object goes, or when the process ends, a termination signal included. A later start
// that finds the mark taken wakes the holder: on Windows with a registered window message
// broadcast to the top-level windows, elsewhere by writing a file beside the lock that the holder
// watches.
class CSingleInstance {
public:
    CSingleInstance();
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when no other instance holds the mark; this one holds it from then on. Also true when
    // no mark can be made at all, with the reason in Problem(): better a second window than none.
    [[nodiscard]] bool Acquire();
    // Why the mark could not be made; empty when it was, or when another instance holds it.
    [[nodiscard]] const std::string& Problem() const { return m_problem; }
    // After a refused Acquire: asks the holder to bring its window to the front, so that a second
    // start shows the operator the window that runs rather than nothing.
    void WakeHolder();
    // The holder's side: `wake` runs on the GUI thread whenever a later start asks for the window.
    void ListenForWake(std::function<void()> wake);

private:
    struct Mark;
    std::unique_ptr<Mark> m_mark;
    std::string m_problem;
};

inline constexpr const char* kInstanceName = "h_VX6207SAMPLE_Instance";
