#include "link/linesettings.h"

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
