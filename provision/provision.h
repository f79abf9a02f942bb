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
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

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
    QDateTime time;  // when it was judged, UTC

    Outcome() = default;
    Outcome(const Target &where, const SaveOutcome &save);

    int exitStatus() const;
    QString logResult() const;  // ok, no-answer, wrong-length, port-error: ...
    QString reason() const;     // one line for the technician
};

// Tells when the named port comes and goes. A path is watched through its
// directory (inotify where the system has it), the nearest existing one
// while it does not exist; COMn through /dev, taking the map anew on every
// change, so that COMn means what it means at the moment the device appears.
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
    QFileSystemWatcher watcher_;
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

// Configures one tracker or, with watch, every tracker plugged into the port
// until a stop signal; logs each when given a log.
class Session : public QObject
{
    Q_OBJECT

public:
    Session(const QString &argument, const TrackerSettings &values, FleetLog *log, bool watch,
            QObject *parent = nullptr);
    void start();
    // Ends after the tracker in hand.
    void stop();

    int configured() const { return configured_; }
    int failed() const { return failed_; }

signals:
    void done(int status);

private:
    void lookForTracker();
    void begin(const Target &target);
    void onFinished(const Outcome &outcome);
    void checkUnplugged();
    void end(int status);

    enum class State { Idle, Waiting, Configuring, Plugged, Ended };

    QString argument_;
    TrackerSettings values_;
    FleetLog *log_;
    bool watch_;
    State state_ = State::Idle;
    bool stopping_ = false;
    std::unique_ptr<Presence> presence_;
    TrackerSave save_;
    Target current_;
    QElapsedTimer sincePlug_;
    QTimer retry_;
    QHash<QByteArray, int> seen_;  // IMEI -> ordinal of the tracker that answered it
    int ordinal_ = 0;
    int configured_ = 0;
    int failed_ = 0;
    int lastStatus_ = Configured;
};

}  // namespace Provision
