#pragma once

#include "link/portmap.h"
#include "link/portstatus.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// COM1 to COM9: the selector's name carries one digit.
inline constexpr int ProbedPorts = 9;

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
