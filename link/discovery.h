#pragma once

#include "link/portmap.h"
#include "link/portstatus.h"

#include <QList>
#include <QString>
#include <QStringList>

// COM1 to COM9: the selector's name carries one digit.
inline constexpr int ProbedPorts = 9;

// A port discovery found and why it was or was not listed.
struct ProbedPort
{
    int comNumber = 0;
    PortStatus status;  // Free: listed
};

// Probes COM1 to COM9 of the map in order, opening each with the tracker's
// line settings and closing it again. A port that fails is not listed but
// kept with the reason; numbers without a device are left out.
QList<ProbedPort> discoverPorts(const PortMap &ports);

// What Save tells when the selector names no port: the ports that could not
// be opened and why, one line each, or that no serial device was found at all.
QString noPortReport(const QList<ProbedPort> &probed);

// That the system reports no serial port, with what to check: the window's
// report and velmora-provision --list say the same.
QString noDeviceText();

// Probes one device now: opens it with the tracker's line settings and closes
// it; never opens a device another program holds.
PortStatus probeDevice(const QString &device,
                       const QStringList &lockDirectories = PortLock::systemDirectories());
