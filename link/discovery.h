#pragma once

#include "link/portmap.h"
#include "link/portstatus.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QThread;

// The window lists and probes COM1 to COM9 only: the selector reads one digit.
inline constexpr int HighestListedCom = 9;

// A port discovery found and why it was or was not listed.
struct ProbedPort
{
    int comNumber = 0;
    PortStatus status;  // Free: listed
};

// Probes one device: opens it with the tracker's line settings and closes it.
using Probe = std::function<PortStatus(const QString &device)>;

// Probes COM1 to COM9 of the map, opening each with the tracker's line
// settings and closing it again. The probes run at once, each on a thread of
// its own: a port whose open hangs (a Bluetooth port without its partner)
// costs its own deadline, not one more for every other. A port that fails is
// not listed but kept with the reason; numbers without a device are left
// out; the result is in ascending numbers.
QList<ProbedPort> discoverPorts(const PortMap &ports);
QList<ProbedPort> discoverPorts(const PortMap &ports, const Probe &probe);

// What Save tells when the selector names no port: the ports that could not
// be opened and why, one line each, or that no serial device was found at all.
QString noPortReport(const QList<ProbedPort> &probed);

// That the system reports no serial port, with what to check: the window's
// report and velmora-provision --list say the same.
QString noDeviceText();

// Probes one device now: opens it with the tracker's line settings and closes
// it; never opens a device another program holds. The serial line bounds an
// open that blocks.
PortStatus probeDevice(const QString &device);

// What is known of COM1 to COM9 while ports come and go, kept by probes that
// run each on a thread of its own: the thread that asks never waits on a
// device (an open may hang for its whole bound), and each result comes back
// as a signal on the thread this object lives in. One probe of a port at a
// time: asked again meanwhile, the port is probed once more after it unless
// it opened.
class PortDiscovery : public QObject
{
    Q_OBJECT

public:
    explicit PortDiscovery(Probe probe = probeDevice, QObject *parent = nullptr);
    // Waits for the probes still running (each ends within its open's bound):
    // what they hold is closed before the program goes on.
    ~PortDiscovery() override;

    // Start-up: probes COM1 to COM9 of the map at once and waits for them.
    void discover(const PortMap &ports);
    // Probes these numbers of the map; numbers above HighestListedCom and
    // without a device are left out.
    void probe(const PortMap &ports, const QList<int> &numbers);
    // The device of this number has gone: what was found of it is dropped,
    // and so is the result of a probe of it still running.
    void forget(int comNumber);

    // What was found, in ascending numbers, listed or not and why.
    const QList<ProbedPort> &found() const { return found_; }
    // A probe is running (one whose result will be dropped too).
    bool isProbing() const { return !threads_.isEmpty(); }

signals:
    // A probe of the device the map gives this number now ended.
    void probed(int comNumber, const PortStatus &status);
    // The last probe running ended: found() holds every result asked for.
    void settled();

private:
    struct InHand
    {
        quint64 ticket = 0;
        PortMap::Entry entry;
        bool again = false;  // asked for once more while running
    };
    void start(int comNumber, const PortMap::Entry &entry);
    void ended(int comNumber, quint64 ticket, const PortStatus &status);
    void record(int comNumber, const PortStatus &status);

    Probe probe_;
    QList<ProbedPort> found_;
    QMap<int, InHand> inHand_;
    QList<QThread *> threads_;
    quint64 nextTicket_ = 0;
};
