#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <string>
#include <windows.h>

#include "ui/single_instance.h"

namespace {

std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

UINT WakeMessage()
{
    static const UINT message = RegisterWindowMessageW((Wide(kInstanceName) + L".Wake").c_str());
    return message;
}

// The broadcast reaches every top-level window of the holder; one wake is enough per message.
class CWakeFilter final : public QAbstractNativeEventFilter {
public:
    explicit CWakeFilter(std::function<void()> wake)
        : m_wake(std::move(wake))
    {
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WakeMessage() || msg->time == m_lastTime)
            return false;
        m_lastTime = msg->time;
        m_wake();
        return true;
    }

private:
    std::function<void()> m_wake;
    DWORD m_lastTime = 0;
};

} // namespace

// The named mutex of the session: the system closes it with the last process that has it open.
struct CSingleInstance::Mark {
    HANDLE Mutex = nullptr;
    std::unique_ptr<CWakeFilter> Filter;
};

CSingleInstance::CSingleInstance()
    : m_mark(std::make_unique<Mark>())
{
}

CSingleInstance::~CSingleInstance()
{
    if (m_mark->Filter && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(m_mark->Filter.get());
    if (m_mark->Mutex != nullptr)
        CloseHandle(m_mark->Mutex);
}

bool CSingleInstance::Acquire()
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(kInstanceName).c_str());
    if (mutex == nullptr)
        return true; // no mark can be made: better a second window than none
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    m_mark->Mutex = mutex;
    return true;
}

void CSingleInstance::WakeHolder()
{
    // Windows lets only the foreground process hand the foreground on: this start has it.
    AllowSetForegroundWindow(ASFW_ANY);
    PostMessageW(HWND_BROADCAST, WakeMessage(), 0, 0);
}

void CSingleInstance::ListenForWake(std::function<void()> wake)
{
    m_mark->Filter = std::make_unique<CWakeFilter>(std::move(wake));
    QCoreApplication::instance()->installNativeEventFilter(m_mark->Filter.get());
}
