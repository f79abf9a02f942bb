#include "link/serialline.h"

#include "settings/systemerror.h"

#include <QMetaObject>

QString LineSettings::describe() const
{
    const char parityLetter = parity == Parity::None ? 'N' : parity == Parity::Even ? 'E' : 'O';
    return QStringLiteral("%1 %2%3%4, %5")
        .arg(baud)
        .arg(dataBits)
        .arg(QLatin1Char(parityLetter))
        .arg(stopBits)
        .arg(raw ? QStringLiteral("без преобразования байтов") : QStringLiteral("с преобразованием байтов"));
}

QString LineSettings::differences(const LineSettings &wanted, const LineSettings &found)
{
    QStringList out;
    if (found.baud != wanted.baud) {
        out << (found.baud > 0 ? QStringLiteral("скорость %1 бод вместо %2").arg(found.baud).arg(wanted.baud)
                               : QStringLiteral("скорость не %1 бод").arg(wanted.baud));
    }
    if (found.dataBits != wanted.dataBits)
        out << QStringLiteral("%1 бит данных вместо %2").arg(found.dataBits).arg(wanted.dataBits);
    if (found.parity != wanted.parity)
        out << (found.parity == Parity::None ? QStringLiteral("без контроля чётности")
                                             : QStringLiteral("с контролем чётности"));
    if (found.stopBits != wanted.stopBits)
        out << QStringLiteral("стоповых бит %1 вместо %2").arg(found.stopBits).arg(wanted.stopBits);
    if (found.raw != wanted.raw)
        out << (found.raw ? QStringLiteral("без преобразования байтов")
                          : QStringLiteral("система преобразует байты (эхо, CR и LF)"));
    return out.join(QStringLiteral(", "));
}

SerialLine::SerialLine(QObject *parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialLine::onPortError);
    connect(&port_, &QSerialPort::readyRead, this, &SerialLine::received);
}

SerialLine::~SerialLine()
{
    // Closed here, while this object can still take the port's signals.
    close();
}

bool SerialLine::isOpen() const { return port_.isOpen(); }

void SerialLine::close()
{
    if (!port_.isOpen())
        return;
    // Qt 6 puts back on close the settings it found at open, at once, and
    // offers no way to keep ours: whatever of the line is still on its way
    // would go out at the other speed. Let it leave first.
    drainOutput();
    port_.close();
}

PortStatus SerialLine::open(const QString &device, const LineSettings &settings,
                            const QStringList &lockDirectories)
{
    close();
    // QSerialPort applies these on open, with its raw mode; they are read back below.
    port_.setBaudRate(settings.baud);
    port_.setDataBits(QSerialPort::DataBits(settings.dataBits));
    port_.setParity(settings.parity == LineSettings::Parity::None   ? QSerialPort::NoParity
                    : settings.parity == LineSettings::Parity::Even ? QSerialPort::EvenParity
                                                                    : QSerialPort::OddParity);
    port_.setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);

    PortStatus status = openDevice(device, lockDirectories);
    status.device = device;
    if (status.kind != PortStatus::Kind::Free)
        return status;

    // A driver may take the settings without a word and keep others (a
    // converter that knows no 115200, a pseudo-terminal of an emulator): what
    // counts is what the device has now.
    QString error;
    const std::optional<LineSettings> found = currentSettings(&error);
    const QString differs = found ? LineSettings::differences(settings, *found) : error;
    if (!differs.isEmpty()) {
        close();
        status.kind = PortStatus::Kind::Refused;
        status.reason = differs;
        return status;
    }
    ++openCount_;
    return status;
}

QByteArray SerialLine::readAll() { return port_.isOpen() ? port_.readAll() : QByteArray(); }

SerialLine::WriteResult SerialLine::write(const QByteArray &bytes, int msecs)
{
    if (!port_.isOpen())
        return {false, 0, QStringLiteral("порт закрыт")};
    return writeDevice(bytes, msecs);
}

void SerialLine::onPortError(QSerialPort::SerialPortError error)
{
    // A wait that ran out is the waiter's business, not the port's.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port_.isOpen())
        return;
    // A device that went away (a pulled USB adapter, a closed pseudo-terminal)
    // raises errors without end while it stays open: close it. The close is
    // queued because QSerialPort reports errors from inside its own handlers.
    const QString reason =
        error == QSerialPort::ResourceError
            ? QStringLiteral("устройство отключено или не отвечает")
            : QStringLiteral("ошибка порта (%1)").arg(SystemError::fromSystemText(port_.errorString()));
    const quint64 failedOpen = openCount_;
    QMetaObject::invokeMethod(
        this,
        [this, failedOpen, reason] {
            if (!port_.isOpen() || openCount_ != failedOpen)
                return;
            port_.close();
            emit failed(reason);
        },
        Qt::QueuedConnection);
}
