// The settings read through the master with termios2 (TCGETS2), which reports
// any speed as a number, which <termios.h> cannot; <asm/termbits.h> defines a
// struct termios of its own, so it stays in this file and <termios.h> stays out.
#include "simtracker/heardsettings.h"

#include <asm/termbits.h>
#include <cstring>
#include <sys/ioctl.h>

QString HeardSettings::describe() const
{
    const QString speed = inputBaud == outputBaud ? QString::number(outputBaud)
                                                  : QStringLiteral("%1/%2").arg(inputBaud).arg(outputBaud);
    return QStringLiteral("%1 %2%3%4 %5")
        .arg(speed)
        .arg(dataBits)
        .arg(QLatin1Char(parity))
        .arg(twoStopBits ? 2 : 1)
        .arg(raw ? QStringLiteral("raw") : QStringLiteral("not raw"));
}

bool readLineSettings(int masterFd, HeardSettings *out)
{
    termios2 t{};
    if (::ioctl(masterFd, TCGETS2, &t) != 0)
        return false;
    out->outputBaud = t.c_ospeed;
    // Linux reports an input speed of 0 for "the same as the output".
    out->inputBaud = t.c_ispeed != 0 ? t.c_ispeed : t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        out->dataBits = 5;
        break;
    case CS6:
        out->dataBits = 6;
        break;
    case CS7:
        out->dataBits = 7;
        break;
    default:
        out->dataBits = 8;
        break;
    }
    out->parity = (t.c_cflag & PARENB) == 0 ? 'N' : (t.c_cflag & PARODD) != 0 ? 'O' : 'E';
    out->twoStopBits = (t.c_cflag & CSTOPB) != 0;
    out->raw = (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_oflag & OPOST) == 0
               && (t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON)) == 0;
    return true;
}

QByteArray saveLineState(int masterFd)
{
    termios2 t{};
    if (::ioctl(masterFd, TCGETS2, &t) != 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(&t), sizeof t);
}

bool restoreLineState(int masterFd, const QByteArray &state)
{
    termios2 t{};
    if (state.size() != qsizetype(sizeof t))
        return false;
    std::memcpy(&t, state.constData(), sizeof t);
    // The slave's input is emptied, as closing a real port does: what the
    // tracker sent and nobody read is not there for the next program, nor is
    // it echoed back at the default settings. A master's TCOFLUSH drops what
    // is still on its way to the slave (the system hands it over a moment
    // after the write); TCSETSF2 then drops what the slave already holds.
    ::ioctl(masterFd, TCFLSH, TCOFLUSH);
    return ::ioctl(masterFd, TCSETSF2, &t) == 0;
}
