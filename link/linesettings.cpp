/*
 * Puts LineSettings into the operator's words: describe() gives the whole framing, and
 * differences() gives only what a device kept against what was asked.
 */
#include "link/linesettings.h"

#include <QStringList>

QString LineSettings::describe() const
{
    // The defaults give "115200 8N1" followed by the phrase for raw bytes.
    const char parityLetter = parity == Parity::None ? 'N' : parity == Parity::Even ? 'E' : 'O';
    return QStringLiteral("%1 %2%3%4, %5")
        .arg(baud)
        .arg(int(dataBits))
        .arg(QLatin1Char(parityLetter))
        .arg(int(stopBits))
        .arg(raw ? tr("без преобразования байтов") : tr("с преобразованием байтов"));
}

QString LineSettings::differences(const LineSettings &wanted, const LineSettings &found)
{
    QStringList out;
    if (found.baud != wanted.baud) {
        // When found.baud is not positive, no found speed is quoted, only that the wanted one was
        // not set.
        out << (found.baud > 0 ? tr("скорость %1 бод вместо %2").arg(found.baud).arg(wanted.baud)
                               : tr("скорость не %1 бод").arg(wanted.baud));
    }
    if (found.dataBits != wanted.dataBits)
        out << tr("%1 бит данных вместо %2").arg(int(found.dataBits)).arg(int(wanted.dataBits));
    if (found.parity != wanted.parity)
        out << (found.parity == Parity::None ? tr("без контроля чётности") : tr("с контролем чётности"));
    if (found.stopBits != wanted.stopBits)
        out << tr("стоповых бит %1 вместо %2").arg(int(found.stopBits)).arg(int(wanted.stopBits));
    if (found.raw != wanted.raw)
        out << (found.raw ? tr("без преобразования байтов") : tr("система преобразует байты (эхо, CR и LF)"));
    // Differences appear in field order, joined by commas.
    return out.join(QStringLiteral(", "));
}
