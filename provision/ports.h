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

// Why these ports cannot be configured together (one named twice, two names
// for one device); empty when they can.
QString duplicatePorts(const QStringList &arguments, const PortMap &map);

}  // namespace Provision
