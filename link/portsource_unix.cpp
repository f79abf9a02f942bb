#include "link/portwatcher.h"

#include <algorithm>

PortSource PortSource::system()
{
    PortSource source;
    // Every serial device node is made and removed in /dev itself.
    source.directories = {QStringLiteral("/dev")};
    source.list = [] {
        QList<PortMap::SystemPort> ports = PortMap::systemPorts();
        std::sort(ports.begin(), ports.end(), [](const PortMap::SystemPort &a, const PortMap::SystemPort &b) {
            return PortMap::naturalLess(a.name, b.name);
        });
        QList<PortMap::Entry> entries;
        for (const PortMap::SystemPort &port : std::as_const(ports))
            entries.append(port.entry);
        return entries;
    };
    source.settleMs = {300, 1000};
    return source;
}
