#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <array>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "ui/single_instance.h"

namespace {

// The mark is the user's own: in the user's runtime folder, or where there is none, in the
// temporary folder under a name that carries the user's id. A mark in a folder every user shares
// would let one user's stale mark keep another user's application from starting.
QString MarkPath(const char* suffix)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QLatin1Char('/') + QLatin1String(kInstanceName) + QLatin1String(suffix);
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(kInstanceName) + QLatin1Char('-')
        + QString::number(getuid()) + QLatin1String(suffix);
}

// The lock file's path for the signal handler, which may only make async-signal-safe calls.
std::array<char, 4096> g_heldPath {};
constexpr std::array kEndingSignals { SIGTERM, SIGINT, SIGHUP, SIGQUIT };

extern "C" void RemoveMarkAndEnd(int signalNumber)
{
    if (g_heldPath[0] != '\0')
        (void)unlink(g_heldPath.data()); // a failure leaves a stale mark, which the next start takes over
    std::signal(signalNumber, SIG_DFL);
    (void)std::raise(signalNumber); // the process ends as the signal asked
}

// A termination signal ends the process without running destructors: the mark is removed first.
void RemoveMarkOnSignals(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (static_cast<size_t>(bytes.size()) >= g_heldPath.size())
        return;
    std::memcpy(g_heldPath.data(), bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    for (const int signalNumber : kEndingSignals) {
        struct sigaction action { };
        action.sa_handler = RemoveMarkAndEnd;
        sigemptyset(&action.sa_mask);
        (void)sigaction(signalNumber, &action, nullptr); // without it a killed instance leaves a stale mark
    }
}

void StopRemovingMarkOnSignals()
{
    for (const int signalNumber : kEndingSignals)
        std::signal(signalNumber, SIG_DFL);
    g_heldPath[0] = '\0';
}

QString LockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::PermissionError:
        return QStringLiteral("no permission to create it");
    case QLockFile::UnknownError:
        return QStringLiteral("it cannot be created");
    default:
        return QString();
    }
}

} // namespace

// A lock file holds the process's id; a holder that died leaves a stale file, which the next
// start takes over. The wake file is written by a later start and watched by the holder.
struct CSingleInstance::Mark {
    QLockFile Lock { MarkPath(".lock") };
    QString WakePath = MarkPath(".wake");
    std::unique_ptr<QFileSystemWatcher> Watcher;
    bool Held = false;
};

CSingleInstance::CSingleInstance()
    : m_mark(std::make_unique<Mark>())
{
    m_mark->Lock.setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance()
{
    if (m_mark->Held)
        StopRemovingMarkOnSignals(); // the lock file goes with the QLockFile
}

bool CSingleInstance::Acquire()
{
    if (m_mark->Lock.tryLock(0)) {
        m_mark->Held = true;
        RemoveMarkOnSignals(MarkPath(".lock"));
        return true;
    }
    if (m_mark->Lock.error() == QLockFile::LockFailedError)
        return false; // another instance runs
    // No mark can be made: better a second window than none, and the operator is told why.
    m_problem = QStringLiteral("The single-instance lock %1 cannot be taken: %2.")
                    .arg(QDir::toNativeSeparators(MarkPath(".lock")), LockErrorText(m_mark->Lock.error()))
                    .toStdString();
    return true;
}

void CSingleInstance::WakeHolder()
{
    QFile file(m_mark->WakePath);
    // Any change wakes the holder; the time makes each write a change.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
}

void CSingleInstance::ListenForWake(std::function<void()> wake)
{
    QFile file(m_mark->WakePath);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    m_mark->Watcher = std::make_unique<QFileSystemWatcher>(QStringList { m_mark->WakePath });
    QFileSystemWatcher* watcher = m_mark->Watcher.get();
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, [watcher, wake](const QString& path) {
        // An editor-style replace drops the watch: take it up again.
        if (!watcher->files().contains(path))
            watcher->addPath(path);
        wake();
    });
}
