#pragma once

#include "console.h"
#include "link/trackersave.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Provision {

// Exit statuses, one rule with and without --watch: every tracker answered
// its IMEI; some tracker was not configured (no fitting answer, or a device
// left alone); a port, a file, the log or the command line failed.
enum Status { Configured = 0, NotConfigured = 1, Failure = 2 };

// The status one Save's outcome stands for.
int statusOf(const SaveOutcome &outcome);

// One Save with where and when it was made.
struct Attempt
{
    QString port;    // as the technician named it, a path or COMn
    QString device;  // the device behind it
    SaveOutcome save;
    QDateTime time;  // when it was judged, local time
};

// Bytes as a technician can read them in one line: printable ASCII as it is,
// \\, \r, \n, \t and \xHH for the rest; at most cap bytes, then "...". Every
// occurrence of secret (the password as the line carries it), and the start
// of one that a reply ends in after a comma (an echo cut short), is shown as
// "***": a device that echoes the line must not put the password on screen.
QString escaped(const QByteArray &bytes, const QByteArray &secret = {}, int cap = 64);

// The log's result column: ok, no-answer, wrong-length:N <bytes escaped>, port-error: ..., refused
QString logResult(const Attempt &attempt, const QByteArray &secret);
// One line for the technician on what went wrong, or the IMEI.
QString reason(const Attempt &attempt, const QByteArray &secret);

}  // namespace Provision
