#pragma once

#include "batch.h"
#include "link/portmap.h"
#include "link/trackersave.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace Provision {

// One port and the trackers that come to it. A device that appears there and
// stays for the settle time is a tracker to configure: it is sent the line
// (again after a pause while it does not answer, up to the batch's attempts;
// again after a moment while the system is still handing the port over), and
// its last outcome is judged. Without a watch the port's one device is
// configured and the follower ends; with one it waits for the device to go
// and the next to come, until stopped.
//
// A watched network port has no device to see come and go: its server opens
// the device for a session and ends the session when the device goes. So the
// follower connects about once a second (NetworkRetryMs) while the device or
// the server is not there; the session that opens is the tracker's
// appearance, and the same session is kept through the settle time, the Save
// and after it, until the server ends it. A tracker that stays is never
// configured twice, and one that comes in place of another is met by the
// next connection, however soon it came.
class PortFollower : public QObject
{
    Q_OBJECT

public:
    PortFollower(const QString &port, Batch *batch, QObject *parent = nullptr);

    const QString &port() const { return port_; }
    bool ended() const { return state_ == State::Ended; }
    // A tracker is being configured: a stop waits for its judgement.
    bool inHand() const;

    // A device is at the port: one that has just appeared, or for a run
    // without a watch the one there now.
    void appeared(const PortMap::Entry &device);
    // The port's device went.
    void gone();
    // Without a watch: the port names no device. Judged as a port that failed.
    void missing();
    // Ends after the tracker in hand, if any.
    void stop();
    // A watch of a network port: connects now, and from then on as above.
    void watchNetwork();

signals:
    void finished();

private:
    enum class State { Waiting, Settling, Configuring, Retrying, Plugged, Ended };

    void send();
    void onSaved(const SaveOutcome &save);
    void judge(const Attempt &attempt, bool log = true);
    QString attemptNote() const;
    void end();
    void connectNetwork();
    void onNetworkOpened(const PortStatus &status);
    void onNetworkFailed(const LineFault &fault);
    // A watched network port without a session: why (not opened, or the session ended).
    void notConnected(const PortStatus &status);

    QString port_;
    Batch *batch_;
    State state_ = State::Waiting;
    bool stopping_ = false;
    bool deviceGone_ = false;  // the watcher said the device went while it was in hand
    std::optional<PortMap::Entry> next_;  // appeared while a Save was in hand: taken after its judgement
    QString given_;     // the device as the port names it: a link, or the device itself
    QString opened_;    // the real device behind it, as it was when it appeared
    QString identity_;  // the tracker as Batch::leaveAlone knows it
    // A watched network port's session, lent to each Save (declared before
    // the Save, which lets go of it first).
    std::unique_ptr<NetworkLine> network_;
    QTimer reconnect_;             // the next connection while there is no session
    bool looked_ = false;          // the port has been connected to once (a device not there is told then)
    bool serverAwayTold_ = false;  // told that the server is not to be had, until it answers again
    QString failureTold_;          // the port's failure logged, until it opens or fails otherwise
    TrackerSave save_;
    int sent_ = 0;      // Saves sent to the tracker in hand
    // Lock files left by ended programs, already told of in this run.
    QStringList toldLeftovers_;
    Attempt lastNoAnswer_;
    QElapsedTimer sinceAppeared_;
    QTimer settle_;    // the settle time
    QTimer retry_;     // the pause before an unanswered tracker is sent the line again
    QTimer handover_;  // a port the system is still handing over, tried again
};

}  // namespace Provision
