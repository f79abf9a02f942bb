// The serial line on Windows, through QSerialPort.
#include "link/serialline.h"

#include <QDeadlineTimer>

PortStatus SerialLine::openDevice(const QString &device, const QStringList &)
{
    PortStatus status;
    port_.setPortName(device);
    if (!port_.open(QIODevice::ReadWrite)) {
        status.reason = port_.errorString();
        switch (port_.error()) {
        case QSerialPort::DeviceNotFoundError:
            status.kind = PortStatus::Kind::Missing;
            break;
        case QSerialPort::PermissionError:  // Windows opens a COM port for one program at a time
        case QSerialPort::OpenError:
            status.kind = PortStatus::Kind::InUse;
            break;
        default:
            status.kind = PortStatus::Kind::Refused;
            break;
        }
        return status;
    }
    port_.clearError();
    port_.clear(QSerialPort::Input);
    return status;
}

std::optional<LineSettings> SerialLine::currentSettings(QString *error) const
{
    if (!port_.isOpen()) {
        if (error)
            *error = QStringLiteral("порт закрыт");
        return std::nullopt;
    }
    LineSettings s;
    s.baud = port_.baudRate();
    s.dataBits = int(port_.dataBits());
    s.parity = port_.parity() == QSerialPort::NoParity     ? LineSettings::Parity::None
               : port_.parity() == QSerialPort::EvenParity ? LineSettings::Parity::Even
                                                           : LineSettings::Parity::Odd;
    s.stopBits = port_.stopBits() == QSerialPort::TwoStop ? 2 : 1;
    s.raw = true;  // a Windows COM port has no line discipline
    return s;
}

SerialLine::WriteResult SerialLine::writeDevice(const QByteArray &bytes, int msecs)
{
    WriteResult result;
    if (port_.write(bytes) != bytes.size()) {
        result.failure = port_.errorString();
        return result;
    }
    const QDeadlineTimer deadline(msecs, Qt::PreciseTimer);
    while (port_.isOpen() && port_.bytesToWrite() > 0 && !deadline.hasExpired())
        port_.waitForBytesWritten(int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
    result.sent = port_.isOpen() ? bytes.size() - port_.bytesToWrite() : 0;
    result.ok = port_.isOpen() && port_.bytesToWrite() == 0;
    if (!result.ok)
        result.failure = port_.isOpen()
                             ? QStringLiteral("устройство не приняло остальное за %1 мс").arg(msecs)
                             : QStringLiteral("порт закрыт");
    return result;
}

void SerialLine::drainOutput()
{
    // write() returns once Windows has taken every byte; the driver sends them at the line's settings.
}
