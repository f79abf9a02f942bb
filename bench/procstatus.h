#pragma once

#include <QByteArray>
#include <QFile>

// A memory figure of this process from /proc/self/status ("VmRSS:", "VmHWM:"),
// in kB; -1 where the file or the field is missing.
inline long procStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
