/*
 * Keeps the port map current by watching each source directory, or its nearest existing parent,
 * plus an optional notifier from the source. Every change re-arms the watches, looks at once, and
 * looks again after each delay in settleMs. look() lists the devices, updates the map with the
 * fixed number, and emits looked() with the added and removed numbers.
 */
#include "link/portwatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

PortWatcher::PortWatcher(const PortMap &ports, PortSource source, QObject *parent)
    : QObject(parent), ports_(ports), source_(std::move(source))
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PortWatcher::onChange);
    if (source_.notifier)
        notifier_ = source_.notifier([this] { onChange(); });
    arm();
}

PortWatcher::~PortWatcher() = default;

void PortWatcher::onChange()
{
    arm();
    look();
    // Each delay schedules one more look, for devices that settle after the first change was seen.
    for (const int ms : std::as_const(source_.settleMs))
        QTimer::singleShot(ms, this, &PortWatcher::look);
}

void PortWatcher::arm()
{
    // Each directory, or while it is not there its nearest existing parent,
    // whose change shows it made again.
    QStringList wanted;
    for (const QString &path : std::as_const(source_.directories)) {
        QString dir = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // Climbs to an existing directory or the root; e.g. a missing /dev/serial/by-id is watched
        // as /dev/serial, or /dev if that is missing too.
        while (!QFileInfo(dir).isDir() && dir != QDir::rootPath())
            dir = QFileInfo(dir).absolutePath();
        if (!wanted.contains(dir))
            wanted.append(dir);
    }
    // Watches no longer wanted are dropped and new ones added, so the watched set ends equal to
    // wanted.
    const QStringList watched = watcher_.directories();
    for (const QString &dir : watched) {
        if (!wanted.contains(dir))
            watcher_.removePath(dir);
    }
    for (const QString &dir : std::as_const(wanted)) {
        if (!watched.contains(dir))
            watcher_.addPath(dir);
    }
}

void PortWatcher::look()
{
    // With no list function there is no look and no looked() signal.
    if (!source_.list)
        return;
    const PortMap::Change change = ports_.update(source_.list(), source_.fixedNumber);
    emit looked(change.added, change.removed);
}
