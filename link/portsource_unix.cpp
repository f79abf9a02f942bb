#include "link/portwatcher.h"

#include <QSerialPortInfo>

#include <algorithm>

PortSource PortSource::system()
{
    PortSource source;
    // Every serial device node is made and removed in /dev itself.
    source.directories = {QStringLiteral("/dev")};
    source.list = [] {
        QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
        std::sort(infos.begin(), infos.end(), [](const QSerialPortInfo &a, const QSerialPortInfo &b) {
            return PortMap::naturalLess(a.portName(), b.portName());
        });
        QList<PortMap::Entry> entries;
        for (const QSerialPortInfo &info : std::as_const(infos))
            entries.append({info.systemLocation(), info.description()});
        return entries;
    };
    source.settleMs = {300, 1000};
    return source;
}
