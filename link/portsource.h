#pragma once

#include "link/portmap.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Where the serial devices come from and where their coming and going shows.
struct PortSource
{
    // Watched for entries made or removed (inotify, no polling); a change in
    // any of them lists the devices again. One that does not exist (yet, or
    // any more: udev removes /dev/serial/by-id with its last device) is
    // watched through its nearest existing parent until it does.
    QStringList directories;
    // The devices present now, in the order new ones take free numbers.
    std::function<QList<PortMap::Entry>()> list;
    // After a change, the devices are listed again at these delays: a device
    // node appears before the system has named it a serial port and given it
    // its group.
    QList<int> settleMs;
    // Where no directory shows the change (Windows): makes an object that
    // calls back whenever the system reports one; the watcher owns it.
    std::function<std::unique_ptr<QObject>(std::function<void()> changed)> notifier;
    // Where the system numbers its ports itself (Windows' COMn): a new device's number.
    std::function<int(const PortMap::Entry &)> fixedNumber;

    // The system's serial ports (/dev on Unix), in the order PortMap::fromPorts
    // numbers them. On a system without a directory to watch, none is watched.
    static PortSource system();
    // The entries of one directory whose names match the filters (links to
    // devices, say), in natural order of name; the device is the entry's path.
    // Each entry's name is what the device shows of itself (its serial).
    static PortSource directory(const QString &path, const QStringList &nameFilters = {});
    // These paths alone, in the order given, each present while it leads to
    // something: the ports a technician named.
    static PortSource paths(const QStringList &files);
};

// What tells the device at a path from one made there later: the link itself
// and what it leads to (a replaced link or a new device node gives another
// value); 0 when it is not there or the system shows nothing.
quint64 deviceInstance(const QString &path);
// The USB serial number the system reports for the device at a path (a link
// is followed); empty when none.
QString deviceSerial(const QString &path);
