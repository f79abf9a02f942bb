#pragma once

#include "link/portmap.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

// Where the serial devices come from and where their coming and going shows.
struct PortSource
{
    // Watched for entries made or removed (inotify, no polling); a change in
    // any of them lists the devices again.
    QStringList directories;
    // The devices present now, in the order new ones take free numbers.
    std::function<QList<PortMap::Entry>()> list;
    // After a change, the devices are listed again at these delays: a device
    // node appears before the system has named it a serial port and given it
    // its group.
    QList<int> settleMs;

    // The system's serial ports (/dev on Unix), in the order PortMap::fromPorts
    // numbers them. On a system without a directory to watch, none is watched.
    static PortSource system();
    // The entries of one directory whose names match the filters (links to
    // devices, say), in natural order of name; the device is the entry's path.
    static PortSource directory(const QString &path, const QStringList &nameFilters);
};

// Keeps a port map up to date with its source while the program runs: a
// device plugged in later takes a free COM number, one that goes frees its
// number, and every other number keeps naming its device.
class PortWatcher : public QObject
{
    Q_OBJECT

public:
    PortWatcher(const PortMap &ports, PortSource source, QObject *parent = nullptr);

    const PortMap &ports() const { return ports_; }

    // Lists the devices now and brings the map up to them.
    void look();

signals:
    // After every look, even one that changed nothing: a port that could not
    // be opened may open now. Numbers in ascending order.
    void looked(const QList<int> &added, const QList<int> &removed);

private:
    void arm();

    PortMap ports_;
    PortSource source_;
    QFileSystemWatcher watcher_;
};
