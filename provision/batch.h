#pragma once

#include "fleetlog.h"
#include "link/trackerline.h"
#include "report.h"
#include "settings/trackersettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>

namespace Provision {

// How a watch waits for a tracker that has just come up: its serial device
// appears before its own firmware listens (half a second or so).
inline constexpr int DefaultSettleMs = 1000;
inline constexpr int DefaultWatchAttempts = 3;
// Between an unanswered Save and the next one on the same tracker.
inline constexpr int RetryPauseMs = 500;
// After a window with no IMEI the port is still listened to this long, so
// that a tracker slower than the window is named with its late IMEI rather
// than taken for a silent one. As long as the pause before a retry, which it
// takes the place of: a tracker is sent the line no more often than before.
inline constexpr int LateListenMs = RetryPauseMs;
// How often a watched network port is connected to while its device is not
// at its server, or the server is not to be had: a new tracker is met within
// about a second, and a server sees one connection a second at most.
inline constexpr int NetworkRetryMs = 1000;

// What the trackers of one command share: the values, the log, the counts,
// the IMEIs seen (the repeated-IMEI warning runs across ports) and the worst
// status, and which device answered what (a tracker that restarts after its
// configuration is not configured in an endless loop).
class Batch
{
    Q_DECLARE_TR_FUNCTIONS(Provision::Batch)

public:
    TrackerSettings values;
    FleetLog *log = nullptr;
    bool watch = false;
    bool portOnStdout = false;  // "IMEI<TAB>port": more than one port in play
    int settleMs = DefaultSettleMs;
    int attempts = 1;  // Saves sent to one tracker at most (unanswered ones are sent again)
    int replyWindowMs = TrackerLine::ReplyWindowMs;
    QString caFile;  // --cacert: the certificates rfc2217s:// servers must chain to; empty: the system's

    // The password as the line carries it: kept out of everything shown.
    QByteArray secret() const;

    // A Save whose line went out, retries included.
    void countSave() { ++saves_; }
    // Counts, prints and (with log) logs a tracker's last outcome; note goes
    // after the log's result; device as for leaveAlone(). False when the log
    // could not be written: the run must stop.
    bool judged(const Attempt &attempt, const QString &note, const QString &device, bool log = true);
    // Logs one attempt alone (one that is tried again).
    bool logRow(const Attempt &attempt, const QString &result);

    // Whether a device that appeared is a tracker already configured in this
    // run, told by what it shows: device is its USB serial number or by-id
    // name when it has one (shown), else the place it appeared at. A device
    // with a name of its own whose last configuration answered an IMEI is
    // that tracker back; at a place, one whose last two configurations there
    // answered the same IMEI is one that restarts after each. Returns what to
    // tell the technician, empty when the device is to be configured; a
    // device left alone at a place counts as not configured.
    QString leaveAlone(const QString &port, const QString &device, bool shown);

    int configured() const { return configured_; }
    int failed() const { return failed_; }
    int worst() const { return worst_; }
    bool logFailed() const { return logFailed_; }
    void fail() { worst_ = Failure; }
    // The summary, for a watch or several ports.
    void printSummary() const;

private:
    struct Seen
    {
        int ordinal;
        QString port;
    };
    struct LastAnswer
    {
        QByteArray imei;  // empty when the last judgement was no IMEI
        int inARow = 0;   // configurations in a row that answered it
    };

    int ordinal_ = 0;
    int configured_ = 0;
    int failed_ = 0;
    int saves_ = 0;
    int worst_ = Configured;
    bool logFailed_ = false;
    QHash<QByteArray, Seen> seen_;
    QHash<QString, LastAnswer> answers_;  // by device name or place
};

}  // namespace Provision
