#pragma once

#include "link/portlock.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Which device each "COMn" names. Taken once at start-up, so that a device
// plugged in later cannot move a COM number under the operator; tests hand in
// a map of their own.
class PortMap
{
public:
    struct Entry
    {
        QString device;       // what QSerialPort opens: a path or a system port name
        QString description;  // shown to the operator beside the COM name
    };

    PortMap() = default;

    // The system's serial ports. On Windows COMn is the system's own COMn; elsewhere
    // COMn is the n-th port the system reports, in natural order of device name
    // (ttyACM0, ttyACM1, ttyS0, ttyUSB0, ttyUSB2, ttyUSB10).
    static PortMap fromSystem();

    void bind(int comNumber, const Entry &entry) { entries_.insert(comNumber, entry); }
    bool contains(int comNumber) const { return entries_.contains(comNumber); }
    Entry entry(int comNumber) const { return entries_.value(comNumber); }

    // Where other programs' lock files of these devices are looked for; tests
    // point this at a directory of their own.
    const QStringList &lockDirectories() const { return lockDirectories_; }
    void setLockDirectories(const QStringList &directories) { lockDirectories_ = directories; }

    // True when a sorts before b with digit runs compared as numbers.
    static bool naturalLess(const QString &a, const QString &b);

private:
    QMap<int, Entry> entries_;
    QStringList lockDirectories_ = PortLock::systemDirectories();
};
