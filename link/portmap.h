#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// Which device each "COMn" names. Taken at start-up and then only brought up
// to date (update()), so that a device plugged in later cannot move a COM
// number under the operator; tests hand in a map of their own.
class PortMap
{
public:
    struct Entry
    {
        // Not an aggregate, so that {device, description} leaves the rest at their defaults without a warning.
        Entry(QString device = {}, QString description = {}, quint64 instance = 0, QString serial = {})
            : device(std::move(device)), description(std::move(description)), instance(instance),
              serial(std::move(serial))
        {}

        QString device;       // what the serial line opens: a path, or a COM name on Windows
        QString description;  // shown to the operator beside the COM name
        // Tells this device from one made later at the same path (a new
        // device node, a link made again): 0 where the system shows nothing.
        quint64 instance;
        // What the device shows of itself: the USB serial number the system
        // reports, or the name of its link in a directory of such names
        // (/dev/serial/by-id); empty when it shows neither.
        QString serial;
    };

    // A serial port as the system lists it.
    struct SystemPort
    {
        QString name;  // the system's short name: ttyUSB0, COM3
        Entry entry;
        QString usb;   // USB vendor:product, as 0403:6001; empty when not a USB device or unknown
    };

    PortMap() = default;

    // The system's serial ports. On Windows COMn is the system's own COMn; elsewhere
    // COMn is the n-th port the system reports, in natural order of device name
    // (ttyACM0, ttyACM1, ttyS0, ttyUSB0, ttyUSB2, ttyUSB10).
    static PortMap fromSystem() { return fromPorts(systemPorts()); }
    // The system's listing alone (portmap_<platform>.cpp), so that it can run
    // on a thread while the window's thread starts, and the map made from it.
    static QList<SystemPort> systemPorts();
    static PortMap fromPorts(const QList<SystemPort> &ports);

    void bind(int comNumber, const Entry &entry) { entries_.insert(comNumber, entry); }
    void unbind(int comNumber) { entries_.remove(comNumber); }
    bool contains(int comNumber) const { return entries_.contains(comNumber); }
    Entry entry(int comNumber) const { return entries_.value(comNumber); }
    QList<int> numbers() const { return entries_.keys(); }

    // What update() changed, in ascending COM numbers.
    struct Change
    {
        QList<int> added;
        QList<int> removed;
        bool isEmpty() const { return added.isEmpty() && removed.isEmpty(); }
    };
    // Brings the map to the devices present now (by device path): a device
    // still present keeps its number, one that has gone frees its number, and
    // each new one, in the order given, takes the lowest free number. No
    // number ever moves to another device while its own stays present. A
    // path whose instance changed is another device there: the old one is
    // removed and the new one added (in the same number when it is the lowest free).
    // Where the system numbers its ports itself (Windows' COMn), fixedNumber
    // gives each new device its number instead.
    Change update(const QList<Entry> &present, const std::function<int(const Entry &)> &fixedNumber = {});

    // True when a sorts before b with digit runs compared as numbers. Written
    // out rather than QCollator's numeric mode: that follows the user's locale
    // (and ICU's ignorable characters), and a COM number must not move when the
    // operator's language does.
    static bool naturalLess(const QString &a, const QString &b);

private:
    QMap<int, Entry> entries_;
};
