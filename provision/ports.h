#pragma once

#include "link/portmap.h"

#include <QString>
#include <QStringList>

namespace Provision {

// A port is named by a COM name (comNumber()), a network port's name
// (networkPort(): rfc2217://HOST:PORT) or else by a device path.

// Why a port as named can be no port at all ("COM0"); empty when it can be one.
QString badPortName(const QString &argument);

// What stands for the device a port names, for telling two names of one
// device apart: the real device behind a link or COMn, else the absolute
// path; a network port's host and port.
QString deviceKey(const QString &argument, const PortMap &map);

// What a path named for a run says of itself before anything is sent: a
// note when nothing is there now but a device can still appear (in a folder
// that exists, or under the system's device folders: udev makes
// /dev/serial/by-id with the first USB device), a refusal when it lies under
// a folder that does not exist anywhere a device could appear. Both empty
// when it is there, for COMn, and for a network port (badPortName() reads
// its name; its server tells at the open whether the device is there).
struct PathCheck
{
    QString note;
    QString refusal;
};
// A port as named.
PathCheck checkPort(const QString &argument);
// The folder new devices are looked for in.
PathCheck checkNewDevicesFolder(const QString &folder);

// Why these ports cannot be configured together (one named twice, two names
// for one device); empty when they can.
QString duplicatePorts(const QStringList &arguments, const PortMap &map);

// The serial ports the system reports, one line each: COM number, device,
// description, USB vendor:product, serial number, whether it can be opened now.
QStringList portListing();
QStringList portListing(const PortMap &map);

// What --list prints and its status: a header and the listing on stdout, or, with no port
// at all, the window's words for that on stderr and status 2.
struct ListAnswer
{
    QStringList out;
    QString err;
    int status = 0;
};
ListAnswer listAnswer(const QStringList &listing);

}  // namespace Provision
