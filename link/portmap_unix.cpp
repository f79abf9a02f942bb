// The system's serial ports on Unix, as Qt Serial Port lists them (udev where
// there is one); COMn is the n-th in natural order of device name.
#include "link/portmap.h"
#include "link/portsource.h"

#include <QSerialPortInfo>

#include <algorithm>

QList<PortMap::SystemPort> PortMap::systemPorts()
{
    QList<SystemPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(),
                      {info.systemLocation(), info.description(), deviceInstance(info.systemLocation()),
                       info.serialNumber()},
                      info.hasVendorIdentifier() && info.hasProductIdentifier()
                          ? QStringLiteral("%1:%2")
                                .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                          : QString()});
    return ports;
}

PortMap PortMap::fromPorts(const QList<SystemPort> &ports)
{
    QList<SystemPort> sorted = ports;
    std::sort(sorted.begin(), sorted.end(),
              [](const SystemPort &a, const SystemPort &b) { return naturalLess(a.name, b.name); });
    PortMap map;
    int n = 0;
    for (const SystemPort &port : sorted)
        map.bind(++n, port.entry);
    return map;
}
