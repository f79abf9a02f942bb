#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The line settings of the program's end of a pseudo-terminal, as far as a
// device at the far end of a real serial line would feel them.
struct HeardSettings
{
    quint32 inputBaud = 0;
    quint32 outputBaud = 0;
    int dataBits = 0;
    char parity = 'N';  // N, E or O
    bool twoStopBits = false;
    // No line editing, echo, signals or extended input (ICANON, ECHO, ISIG,
    // IEXTEN), no output processing (OPOST), no translation or stripping of
    // input (ICRNL, INLCR, IGNCR, ISTRIP) and no XON/XOFF on output (IXON).
    bool raw = false;

    // "115200 8N1 raw", "9600 7E2 not raw", "115200/9600 8N1 raw" (in/out when they differ).
    QString describe() const;
};

// Reads the settings of the slave from its master: Linux hands a pty
// master's termios requests to the slave. False when the call fails.
bool readLineSettings(int masterFd, HeardSettings *out);

// The slave's whole terminal state, opaque, read and put back through the
// master, so that the state a new pseudo-terminal starts with can be restored.
// Putting it back also drops what the slave had received and not read.
QByteArray saveLineState(int masterFd);
bool restoreLineState(int masterFd, const QByteArray &state);
