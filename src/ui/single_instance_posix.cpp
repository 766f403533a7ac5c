#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLockFile>

#include "ui/single_instance.h"

namespace {

QString MarkPath(const char* suffix)
{
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(kInstanceName) + QLatin1String(suffix);
}

} // namespace

// A lock file holds the process's id; a holder that died leaves a stale file, which the next
// start takes over. The wake file is written by a later start and watched by the holder.
struct CSingleInstance::Mark {
    QLockFile Lock { MarkPath(".lock") };
    QString WakePath = MarkPath(".wake");
    std::unique_ptr<QFileSystemWatcher> Watcher;
};

CSingleInstance::CSingleInstance()
    : m_mark(std::make_unique<Mark>())
{
    m_mark->Lock.setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance() = default;

bool CSingleInstance::Acquire()
{
    return m_mark->Lock.tryLock(0);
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
