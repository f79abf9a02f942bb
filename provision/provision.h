#pragma once

#include "fleetlog.h"
#include "link/portmap.h"
#include "link/trackersave.h"
#include "settings/trackersettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace Provision {

// Exit statuses: the tracker answered its IMEI; it did not answer fittingly;
// a port, a file or the command line failed (nothing reached a tracker).
enum Status { Configured = 0, NotConfigured = 1, Failure = 2 };

// "COMn" (any letter case) gives n; anything else is a device path and gives 0.
int comNumberOf(const QString &argument);

// Where a tracker is: the port as the technician named it and the device behind it.
struct Target
{
    QString argument;   // a path or COMn
    int comNumber = 0;  // n of COMn; 1 for a path
    QString device;
    QString description;
    // Tells a device from the one that was there before (a new plug-in, a new pseudo-terminal).
    quint64 identity = 0;
};

// Resolves a path (as it stands) or COMn through map. Empty when the port is not there.
std::optional<Target> resolve(const QString &argument, const PortMap &map);

// What stands for the device a port names, for telling two names of one
// device apart: the real device behind a link or COMn, else the absolute path.
QString deviceKey(const QString &argument, const PortMap &map);

// Why these ports cannot be configured together (one named twice, two names
// for one device); empty when they can.
QString duplicatePorts(const QStringList &arguments, const PortMap &map);

// Bytes as a technician can read them in one line: printable ASCII as it is,
// \\, \r, \n, \t and \xHH for the rest; at most cap bytes, then "...".
QString escaped(const QByteArray &bytes, int cap = 64);

// A Save's outcome with where and when it was made.
struct Outcome
{
    using Kind = SaveOutcome::Kind;
    Kind kind = Kind::PortFailed;
    Target target;
    QByteArray reply;   // every byte received in the window (capped by the Save)
    PortStatus status;  // PortFailed: why the port could not be used
    QString failure;    // PortFailed: why the line did not go out whole
    qint64 bytesSent = 0;
    QDateTime time;  // when it was judged, local time

    Outcome() = default;
    Outcome(const Target &where, const SaveOutcome &save);

    int exitStatus() const;
    QString logResult() const;  // ok, no-answer, wrong-length:N <bytes escaped>, port-error: ...
    QString reason() const;     // one line for the technician
};

// Tells when the named port comes and goes. A path is watched through its
// directory (inotify where the system has it), the nearest existing one
// while it does not exist; COMn through /dev, taking the map anew on every
// change, so that COMn means what it means at the moment the device appears.
// Every Presence of the process shares one directory watcher: a watch over
// many ports must not run out of the system's inotify instances.
class Presence : public QObject
{
    Q_OBJECT

public:
    explicit Presence(const QString &argument, QObject *parent = nullptr);
    std::optional<Target> current() const;

signals:
    void changed();

private:
    void rearm();

    QString argument_;
    QString path_;
    QString watched_;
};

// Ctrl+C and SIGTERM, delivered on the event loop through a self-pipe.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;
    bool installed() const { return notifier_ != nullptr; }

signals:
    void received(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};

// Lines for the technician and for scripts: IMEIs on standard output,
// everything else on standard error.
void printOut(const QByteArray &line);
void printErr(const QString &line);

// How a watch waits for a tracker that has just come up: its serial device
// appears before its own firmware listens (half a second or so).
inline constexpr int DefaultSettleMs = 1000;
inline constexpr int DefaultWatchAttempts = 3;
// Between an unanswered Save and the next one on the same tracker.
inline constexpr int RetryPauseMs = 500;

// What the sessions of one command share: the values, the log, the count of
// trackers and the IMEIs seen, so that numbers and the repeated-IMEI warning
// run across ports.
struct Batch
{
    TrackerSettings values;
    FleetLog *log = nullptr;
    bool portOnStdout = false;  // "IMEI<TAB>port": more than one port in play
    int settleMs = DefaultSettleMs;
    int attempts = 1;  // Saves sent to one tracker at most (unanswered ones are sent again)

    int ordinal = 0;
    int configured = 0;
    int failed = 0;
    int saves = 0;  // every Save whose line went out, retries included
    bool logFailed = false;
    struct Seen
    {
        int ordinal;
        QString port;
    };
    QHash<QByteArray, Seen> seen;
};

// Configures one tracker or, with watch, every tracker plugged into the port
// until a stop signal; logs each when the batch has a log.
class Session : public QObject
{
    Q_OBJECT

public:
    Session(const QString &argument, Batch *batch, bool watch, QObject *parent = nullptr);
    // announce: say that the port is being waited on (a named port, not one found by itself).
    void start(bool announce = true);
    // Ends after the tracker in hand.
    void stop();

    QString argument() const { return argument_; }
    bool ended() const { return state_ == State::Ended; }
    int configured() const { return configured_; }
    int failed() const { return failed_; }

signals:
    void done(int status);

private:
    std::optional<Target> lookUp() const;
    void lookForTracker();
    void settle(const Target &target);
    void onSettled();
    void begin(const Target &target);
    void onFinished(const Outcome &outcome);
    // Counts, prints and (unless its row is written already) logs the tracker's last outcome.
    void judged(const Outcome &outcome, bool log = true);
    bool logRow(const Outcome &outcome, const QString &result);
    QString attemptNote() const;
    void checkUnplugged();
    void onGone();
    void end(int status);

    enum class State { Idle, Waiting, Settling, Configuring, Plugged, Ended };

    QString argument_;
    Batch *batch_;
    bool watch_;
    State state_ = State::Idle;
    bool stopping_ = false;
    std::unique_ptr<Presence> presence_;
    TrackerSave save_;
    Target current_;
    Target pending_;  // Settling: the device waited on
    int sent_ = 0;    // Saves sent to the tracker in hand
    Outcome lastNoAnswer_;
    QElapsedTimer sincePlug_;
    QTimer handover_;  // a port the system is still handing over, tried again
    QTimer settle_;    // the settle time, and the pause before a retry
    QTimer gone_;      // the tracker's device went: back within the settle time is the same tracker
    int configured_ = 0;
    int failed_ = 0;
};

// The command's ports: one Session each, all in this event loop, and with
// newDevices every serial device that appears after the start. Ends when
// every Session has ended, with the status of the worst.
class Fleet : public QObject
{
    Q_OBJECT

public:
    // newDevicesDir: where new devices are looked for; empty for none. "/dev"
    // takes only the entries the system lists as serial ports; any other
    // directory (/dev/serial/by-id) takes every entry.
    Fleet(const QStringList &ports, const QString &newDevicesDir, bool watch, Batch *batch,
          QObject *parent = nullptr);
    ~Fleet() override;

    void start();
    void stop();

signals:
    void done(int status);

private:
    void add(const QString &argument, bool announce);
    void scanNewDevices();
    QStringList entries() const;
    void onSessionDone(int status);

    QStringList ports_;
    QString newDevicesDir_;
    bool watch_;
    Batch *batch_;
    std::vector<std::unique_ptr<Session>> sessions_;
    QSet<QString> known_;    // device keys of the ports followed
    QSet<QString> present_;  // entries of newDevicesDir_ there at the start, until they go
    QFileSystemWatcher *arrivals_ = nullptr;
    int worst_ = Configured;
    bool stopping_ = false;
    bool ended_ = false;
};

}  // namespace Provision
