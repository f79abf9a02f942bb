#pragma once

#include <QList>
#include <QMap>
#include <QString>

class QSerialPortInfo;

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
    // The same map from a listing taken earlier (QSerialPortInfo::availablePorts()),
    // so that the listing can run on a thread while the window's thread starts.
    static PortMap fromPorts(const QList<QSerialPortInfo> &ports);

    void bind(int comNumber, const Entry &entry) { entries_.insert(comNumber, entry); }
    bool contains(int comNumber) const { return entries_.contains(comNumber); }
    Entry entry(int comNumber) const { return entries_.value(comNumber); }

    // True when a sorts before b with digit runs compared as numbers.
    static bool naturalLess(const QString &a, const QString &b);

private:
    QMap<int, Entry> entries_;
};
