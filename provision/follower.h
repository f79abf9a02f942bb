#pragma once

#include "batch.h"
#include "link/portmap.h"
#include "link/trackersave.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace Provision {

// One port and the trackers that come to it. A device that appears there and
// stays for the settle time is a tracker to configure: it is sent the line
// (again after a pause while it does not answer, up to the batch's attempts;
// again after a moment while the system is still handing the port over), and
// its last outcome is judged. Without a watch the port's one device is
// configured and the follower ends; with one it waits for the device to go
// and the next to come, until stopped.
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

signals:
    void finished();

private:
    enum class State { Waiting, Settling, Configuring, Retrying, Plugged, Ended };

    void send();
    void onSaved(const SaveOutcome &save);
    void judge(const Attempt &attempt, bool log = true);
    QString attemptNote() const;
    void end();

    QString port_;
    Batch *batch_;
    State state_ = State::Waiting;
    bool stopping_ = false;
    bool deviceGone_ = false;  // the watcher said the device went while it was in hand
    std::optional<PortMap::Entry> next_;  // appeared while a Save was in hand: taken after its judgement
    QString given_;     // the device as the port names it: a link, or the device itself
    QString opened_;    // the real device behind it, as it was when it appeared
    QString identity_;  // the tracker as Batch::leaveAlone knows it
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
