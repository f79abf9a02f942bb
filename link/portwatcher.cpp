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
        for (const QString &name : std::as_const(names)) {
            const QString path = dir.filePath(name);
            entries.append({path, QString(), deviceInstance(path), name});
        }
        return entries;
    };
    return source;
}

PortSource PortSource::paths(const QStringList &files)
{
    PortSource source;
    QStringList absolute;
    for (const QString &file : files) {
        absolute.append(QFileInfo(file).absoluteFilePath());
        const QString dir = QFileInfo(absolute.last()).absolutePath();
        if (!source.directories.contains(dir))
            source.directories.append(dir);
    }
    source.list = [files, absolute] {
        QList<PortMap::Entry> entries;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (!QFileInfo::exists(absolute.at(i)))
                continue;
            // The serial number is asked for where it is needed: it walks the system's ports.
            entries.append({files.at(i), QString(), deviceInstance(absolute.at(i)), QString()});
        }
        return entries;
    };
    return source;
}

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
        while (!QFileInfo(dir).isDir() && dir != QDir::rootPath())
            dir = QFileInfo(dir).absolutePath();
        if (!wanted.contains(dir))
            wanted.append(dir);
    }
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
    if (!source_.list)
        return;
    const PortMap::Change change = ports_.update(source_.list(), source_.fixedNumber);
    emit looked(change.added, change.removed);
}
