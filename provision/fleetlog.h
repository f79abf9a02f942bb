#pragma once

#include "settings/trackersettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QList>

// The fleet log: one CSV row (RFC 4180) per tracker, appended and on disk
// before the next tracker starts. An existing file is never truncated or
// rewritten; the header goes only into a new or empty file. Several
// programs may append to the same file: each row is written under an
// exclusive lock in a single write.
class FleetLog
{
public:
    struct Row
    {
        QDateTime time;   // written as local time with its offset: 2026-05-04T09:30:00+03:00
        QString port;     // as named on the command line: a path or COMn
        QString device;   // the device behind it
        QByteArray imei;  // empty when none fitted
        QString result;   // ok, no-answer, wrong-length:N <what came>, port-error: ...
        TrackerSettings values;
    };

    FleetLog() = default;
    ~FleetLog();
    FleetLog(const FleetLog &) = delete;
    FleetLog &operator=(const FleetLog &) = delete;

    // Opens (or creates) the file for appending; refuses anything but a
    // regular file, so that a FIFO or a device cannot hang or swallow rows.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return fd_ >= 0; }
    QString path() const { return path_; }

    // Appends the row and waits until it is on disk. A write cut short (a
    // full disk, a file size limit) is taken back, so the file never ends
    // in half a row.
    bool append(const Row &row, QString *error);

    static QList<QByteArray> header();
    static QList<QByteArray> fields(const Row &row);
    // One field, quoted when it holds a comma, a double quote, CR or LF.
    static QByteArray quote(const QByteArray &field);
    static QByteArray line(const QList<QByteArray> &fields);

private:
    int fd_ = -1;
    QString path_;
};
