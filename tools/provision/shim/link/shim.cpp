/*
 * Turns serial-port outcomes into PortStatus values and carries out the tracker exchange.
 * probeDevice tests a device by opening and dropping a QSerialPort. send sets the MSComm line
 * properties before opening, writes the two TrackerLine outputs, and closes the port itself on
 * each failure after opening. After a successful send the port stays open for replies, gathered
 * through append, until finish closes it.
 */
#include "link/exchange.h"
#include "link/portlock.h"
#include "link/trackerline.h"
#include <QFileInfo>
#include <QSerialPort>

QString PortStatus::describe() const
{
    switch (kind) {
    case Kind::Free: return QStringLiteral("%1: свободен").arg(device);
    case Kind::Missing: return QStringLiteral("%1: нет такого устройства").arg(device);
    case Kind::NoPermission: return QStringLiteral("%1: нет прав (sudo adduser $USER dialout, затем войдите снова)").arg(device);
    // With no known holder the message names another program generically.
    case Kind::InUse: return QStringLiteral("%1: занят %2").arg(device, holder.isEmpty() ? QStringLiteral("другой программой") : holder);
    case Kind::Refused: return QStringLiteral("%1: не открывается: %2").arg(device, reason);
    }
    return {};
}

std::optional<QString> portHolder(const QString &) { return std::nullopt; }

PortStatus probeDevice(const QString &device)
{
    PortStatus s;
    s.device = device;
    if (!QFileInfo::exists(device)) { s.kind = PortStatus::Kind::Missing; return s; }
    QSerialPort p(device);
    // On success p closes when it leaves scope, so the result stays Free.
    if (!p.open(QIODevice::ReadWrite)) {
        s.reason = p.errorString();
        // The reason keeps Qt's error text for all three kinds.
        s.kind = p.error() == QSerialPort::PermissionError ? PortStatus::Kind::NoPermission
               : p.error() == QSerialPort::DeviceNotFoundError ? PortStatus::Kind::Missing : PortStatus::Kind::Refused;
    }
    return s;
}

namespace TrackerExchange {
SendResult send(MSComm &comm, int comNumber, const TrackerSettings &values)
{
    SendResult r;
    const QByteArray a = TrackerLine::firstWrite(values), b = TrackerLine::secondWrite(values);
    r.bytesTotal = a.size() + b.size();
    r.status.device = comm.portMap().entry(comNumber).device;
    comm.clearError();
    comm.setSettings(QString::fromLatin1(LineParameters));
    comm.setRThreshold(1);
    comm.setCommPort(comNumber);
    comm.setInBufferSize(16);
    comm.setInputMode(MSComm::InputMode::Text);
    comm.setInputLen(0);
    comm.setInBufferCount(0);
    // The properties are set before this check, so even a Missing result leaves comm configured.
    if (!comm.portMap().contains(comNumber) || !QFileInfo::exists(r.status.device)) {
        r.status.kind = PortStatus::Kind::Missing;
        r.failure = QStringLiteral("no such device");
        return r;
    }
    comm.setPortOpen(true);
    if (comm.hasFailed() || !comm.portOpen()) {
        r.status.kind = PortStatus::Kind::Refused;
        r.status.reason = r.failure = comm.failure();
        comm.setPortOpen(false);
        return r;
    }
    comm.setOutput(a);
    comm.setOutput(b);
    // A write failure keeps the status kind Free and bytesSent at zero.
    if (comm.hasFailed()) { r.failure = comm.failure(); comm.setPortOpen(false); return r; }
    r.bytesSent = r.bytesTotal;
    r.ok = true;
    return r;
}
void append(QByteArray &theData, const QByteArray &received)
{
    // With 65530 bytes held and 10 received, left(6) is appended; qMax turns a negative room into
    // 0.
    theData += received.left(qMax<qsizetype>(0, ReplyCap - theData.size()));
}
void finish(MSComm &comm)
{
    if (comm.portOpen()) comm.setPortOpen(false);
    comm.setInputLen(0);
    comm.setInBufferCount(0);
}
}
