// What the serial line does on every platform; the device itself is handled
// in serialline_<platform>.cpp.
#include "link/serialline.h"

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

PortStatus SerialLine::open(const QString &device, const LineSettings &settings,
                            const QStringList &lockDirectories)
{
    close();
    PortStatus status = openDevice(device, settings, lockDirectories);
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

SerialLine::WriteResult SerialLine::write(const QByteArray &bytes, int msecs)
{
    if (!isOpen())
        return {false, 0, QStringLiteral("порт закрыт")};
    return writeDevice(bytes, msecs);
}
