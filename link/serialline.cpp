// What the serial line does on every platform; the device itself is handled
// in serialline_<platform>.cpp.
#include "link/serialline.h"

#include <QStringList>

QString LineSettings::describe() const
{
    const char parityLetter = parity == Parity::None ? 'N' : parity == Parity::Even ? 'E' : 'O';
    return QStringLiteral("%1 %2%3%4, %5")
        .arg(baud)
        .arg(int(dataBits))
        .arg(QLatin1Char(parityLetter))
        .arg(int(stopBits))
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
        out << QStringLiteral("%1 бит данных вместо %2").arg(int(found.dataBits)).arg(int(wanted.dataBits));
    if (found.parity != wanted.parity)
        out << (found.parity == Parity::None ? QStringLiteral("без контроля чётности")
                                             : QStringLiteral("с контролем чётности"));
    if (found.stopBits != wanted.stopBits)
        out << QStringLiteral("стоповых бит %1 вместо %2").arg(int(found.stopBits)).arg(int(wanted.stopBits));
    if (found.raw != wanted.raw)
        out << (found.raw ? QStringLiteral("без преобразования байтов")
                          : QStringLiteral("система преобразует байты (эхо, CR и LF)"));
    return out.join(QStringLiteral(", "));
}

PortStatus SerialLine::open(const QString &device, const LineSettings &settings)
{
    close();
    PortStatus status = openDevice(device, settings);
    status.device = device;
    if (status.kind != PortStatus::Kind::Free)
        return status;

    // A driver may take the settings without a word and keep others (a
    // converter that knows no 115200, a pseudo-terminal of an emulator): what
    // counts is what the device has now.
    LineFault unread;
    const std::optional<LineSettings> found = currentSettings(&unread);
    if (!found || *found != settings) {
        close();
        status.kind = PortStatus::Kind::Refused;
        if (found) {
            status.fault.kind = LineFault::Kind::SettingsKept;
            status.fault.wanted = settings;
            status.fault.found = *found;
        } else {
            status.fault = unread;
        }
        return status;
    }
    return status;
}

SerialLine::WriteResult SerialLine::write(const QByteArray &bytes, int msecs)
{
    if (!isOpen())
        return {false, 0, LineFault::of(LineFault::Kind::Closed)};
    return writeDevice(bytes, msecs);
}
