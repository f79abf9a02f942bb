#include "link/portsource.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <sys/stat.h>

quint64 deviceInstance(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link
    {
    }, target{};
    if (::lstat(name.constData(), &link) != 0 || ::stat(name.constData(), &target) != 0)
        return 0;
    // A link made again may get the inode number of the one removed (ext4
    // hands it out at once): the time it was made tells them apart. A device
    // node's own times move with its use and its permissions, so they are left out.
    const bool isLink = S_ISLNK(link.st_mode);
    return qHashMulti(0, quint64(link.st_dev), quint64(link.st_ino), quint64(target.st_dev),
                      quint64(target.st_ino), quint64(target.st_rdev),
                      isLink ? quint64(link.st_ctim.tv_sec) : 0, isLink ? quint64(link.st_ctim.tv_nsec) : 0)
           | 1;
}

QString deviceSerial(const QString &path)
{
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty())
        return {};
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() == device)
            return info.serialNumber();
    }
    return {};
}

PortSource PortSource::system()
{
    PortSource source;
    // Every serial device node is made and removed in /dev itself.
    source.directories = {QStringLiteral("/dev")};
    // In the order of the numbers PortMap::fromPorts gives them (natural order of name).
    source.list = [] {
        const PortMap map = PortMap::fromPorts(PortMap::systemPorts());
        QList<PortMap::Entry> entries;
        for (const int n : map.numbers())
            entries.append(map.entry(n));
        return entries;
    };
    source.settleMs = {300, 1000};
    return source;
}
