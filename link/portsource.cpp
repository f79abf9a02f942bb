/*
 * Builds sources for one folder and for a set of named paths. Each records the folders to watch
 * and a list function that reads the file system afresh at every call, capturing its inputs by
 * value.
 */
#include "link/portsource.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

PortSource PortSource::directory(const QString &path, const QStringList &nameFilters)
{
    PortSource source;
    source.directories = {path};
    source.list = [path, nameFilters] {
        const QDir dir(path);
        // System and Hidden let device nodes and dot names through; natural order puts ttyUSB2
        // before ttyUSB10 when both take free numbers.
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
        // Each file's folder is watched once, so that making or removing the file shows.
        const QString dir = QFileInfo(absolute.last()).absolutePath();
        if (!source.directories.contains(dir))
            source.directories.append(dir);
    }
    source.list = [files, absolute] {
        QList<PortMap::Entry> entries;
        for (qsizetype i = 0; i < files.size(); ++i) {
            // Checked by the absolute path fixed when the source was made, while the entry keeps
            // the path as given.
            if (!QFileInfo::exists(absolute.at(i)))
                continue;
            // The serial number is asked for where it is needed: it walks the system's ports.
            entries.append({files.at(i), QString(), deviceInstance(absolute.at(i)), QString()});
        }
        return entries;
    };
    return source;
}
