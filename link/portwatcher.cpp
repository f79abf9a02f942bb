#include "link/portwatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

PortSource PortSource::directory(const QString &path, const QStringList &nameFilters)
{
    PortSource source;
    source.directories = {path};
    source.list = [path, nameFilters] {
        const QDir dir(path);
        QStringList names =
            dir.entryList(nameFilters, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
        std::sort(names.begin(), names.end(), PortMap::naturalLess);
        QList<PortMap::Entry> entries;
        for (const QString &name : std::as_const(names))
            entries.append({dir.filePath(name), QString()});
        return entries;
    };
    return source;
}

PortWatcher::PortWatcher(const PortMap &ports, PortSource source, QObject *parent)
    : QObject(parent), ports_(ports), source_(std::move(source))
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        arm();
        look();
        for (const int ms : std::as_const(source_.settleMs))
            QTimer::singleShot(ms, this, &PortWatcher::look);
    });
    arm();
}

void PortWatcher::arm()
{
    // A directory removed and made again is watched again.
    for (const QString &dir : std::as_const(source_.directories)) {
        if (!watcher_.directories().contains(dir) && QFileInfo(dir).isDir())
            watcher_.addPath(dir);
    }
}

void PortWatcher::look()
{
    if (!source_.list)
        return;
    const PortMap::Change change = ports_.update(source_.list());
    emit looked(change.added, change.removed);
}
