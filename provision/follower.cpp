#include "follower.h"

#include "link/portsource.h"

#include <QFileInfo>

#include <utility>

namespace Provision {

namespace {
// A port that the system is still handing over (group not yet set, another
// program probing the new device) is tried again for this long after it appeared.
constexpr int HandoverMs = 3000;
constexpr int HandoverRetryMs = 250;

// What a watched network port without a session is waiting for: its device
// at the server (waited for quietly), or the server itself, or the port held
// by another client of it (told once, tried again); or nothing, when the
// port fails and connecting again would fail the same way (a row).
enum class Awaited { Device, Server, Nothing };

Awaited awaitedOf(const PortStatus &status)
{
    switch (status.kind) {
    case PortStatus::Kind::Missing:
        return Awaited::Device;
    case PortStatus::Kind::InUse:
        return Awaited::Server;
    case PortStatus::Kind::Unreachable:
        switch (status.fault.kind) {
        case LineFault::Kind::ConnectionRefused:
        case LineFault::Kind::HostNotFound:
        case LineFault::Kind::ConnectTimedOut:
        case LineFault::Kind::NetworkError:
        case LineFault::Kind::NegotiationTimedOut:
        case LineFault::Kind::ServerClosed:
        case LineFault::Kind::ServerGone:
        case LineFault::Kind::DeviceGone:
            return Awaited::Server;
        default:
            return Awaited::Nothing;
        }
    default:
        return Awaited::Nothing;
    }
}
}  // namespace

PortFollower::PortFollower(const QString &port, Batch *batch, QObject *parent)
    : QObject(parent), port_(port), batch_(batch)
{
    // Queued: a port that fails is reported from within start(), and the
    // next attempt is better begun from the event loop than from inside it.
    connect(&save_, &TrackerSave::finished, this, &PortFollower::onSaved, Qt::QueuedConnection);
    for (QTimer *timer : {&settle_, &retry_, &handover_}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &PortFollower::send);
    }
    retry_.setInterval(RetryPauseMs);
    handover_.setInterval(HandoverRetryMs);
    reconnect_.setSingleShot(true);
    reconnect_.setInterval(NetworkRetryMs);
    connect(&reconnect_, &QTimer::timeout, this, &PortFollower::connectNetwork);
}

void PortFollower::watchNetwork()
{
    network_ = std::make_unique<NetworkLine>();
    network_->setCaFile(batch_->caFile);
    identity_ = QStringLiteral("place:") + port_;
    connect(network_.get(), &Line::opened, this, &PortFollower::onNetworkOpened);
    connect(network_.get(), &Line::failed, this, &PortFollower::onNetworkFailed);
    connect(network_.get(), &Line::received, this, [this] {
        // Only what comes in a Save's window is an answer, and the Save takes it.
        if (state_ != State::Configuring)
            network_->readAll();
    });
    connectNetwork();
}

void PortFollower::connectNetwork()
{
    if (state_ == State::Ended || stopping_ || network_->isOpen())
        return;
    network_->openPort(port_, TrackerLineSettings);
}

void PortFollower::onNetworkOpened(const PortStatus &status)
{
    // The Save's own opens are the Save's.
    if (state_ == State::Configuring || state_ == State::Ended)
        return;
    if (status.kind != PortStatus::Kind::Free)
        return notConnected(status);
    looked_ = true;
    serverAwayTold_ = false;
    failureTold_.clear();
    // Waiting: a tracker has come. Plugged: the session of the one judged is held again.
    if (state_ == State::Waiting)
        appeared(PortMap::Entry{port_, {}, 0, {}});
}

void PortFollower::onNetworkFailed(const LineFault &fault)
{
    if (state_ == State::Configuring) {
        // The Save in hand has it too, and is judged on it; the tracker went with the session.
        deviceGone_ = true;
        return;
    }
    if (state_ == State::Settling || state_ == State::Plugged)
        notConnected(PortStatus(PortStatus::Kind::Unreachable, port_, {}, fault));
}

void PortFollower::notConnected(const PortStatus &status)
{
    const Awaited awaited = awaitedOf(status);
    const bool deviceWent = status.fault.kind == LineFault::Kind::DeviceGone || awaited == Awaited::Device;
    if (deviceWent && (state_ == State::Settling || state_ == State::Plugged)) {
        gone();
    } else if (state_ != State::Waiting) {
        // Whether the tracker stayed while its server was away cannot be
        // known: the one the server has when it answers is configured.
        settle_.stop();
        state_ = State::Waiting;
    }
    const bool first = !std::exchange(looked_, true);
    switch (deviceWent ? Awaited::Device : awaited) {
    case Awaited::Device:
        serverAwayTold_ = false;
        failureTold_.clear();
        // Not there at the start is said, as of a local port; after a tracker, its going was.
        if (first)
            printErr(tr("%1; подключение повторяется раз в секунду").arg(status.describe()));
        break;
    case Awaited::Server:
        if (!std::exchange(serverAwayTold_, true))
            printErr(tr("%1; подключение повторяется раз в секунду, пока сервер не ответит")
                         .arg(status.describe()));
        break;
    case Awaited::Nothing:
        // A row, once for as long as it fails the same way.
        if (status.describe() != failureTold_) {
            failureTold_ = status.describe();
            SaveOutcome save;
            save.status = status;
            save.bytesTotal = TrackerLine::line(batch_->values).size();
            if (!batch_->judged({port_, port_, save, QDateTime::currentDateTime()}, QString(), identity_))
                return end();
        }
        break;
    }
    reconnect_.start();
}

bool PortFollower::inHand() const
{
    return (state_ == State::Configuring && !handover_.isActive()) || state_ == State::Retrying;
}

void PortFollower::appeared(const PortMap::Entry &device)
{
    if (state_ == State::Ended || stopping_)
        return;
    if (state_ == State::Configuring) {
        // Replaced while it was being configured: the one in hand is judged first.
        gone();
        next_ = device;
        return;
    }
    if (state_ != State::Waiting)
        gone();  // replaced without a look in between: the one before went first
    deviceGone_ = false;
    sent_ = 0;
    given_ = device.device;
    const QString real = QFileInfo(device.device).canonicalFilePath();
    opened_ = real.isEmpty() ? device.device : real;
    if (batch_->watch) {
        // What the device shows of itself, else where it is: a path handed
        // out again (ttyUSB0) is never by itself the same tracker.
        const QString serial = device.serial.isEmpty() ? deviceSerial(device.device) : device.serial;
        identity_ = serial.isEmpty() ? QStringLiteral("place:") + port_ : QStringLiteral("name:") + serial;
        const QString alone = batch_->leaveAlone(port_, identity_, !serial.isEmpty());
        if (!alone.isEmpty()) {
            printErr(alone);
            if (serial.isEmpty()) {
                // Counted as not configured: it has its row, in the log's own words.
                Attempt attempt{port_, opened_, {}, QDateTime::currentDateTime()};
                if (!batch_->logRow(attempt, QStringLiteral("skipped: restarts after each configuration")))
                    return end();
            }
            state_ = State::Plugged;
            return;
        }
    }
    state_ = State::Settling;
    sinceAppeared_.start();
    settle_.start(batch_->watch ? batch_->settleMs : 0);
}

void PortFollower::send()
{
    if (state_ != State::Settling && state_ != State::Retrying && state_ != State::Configuring)
        return;
    state_ = State::Configuring;
    save_.setReplyWindowMs(batch_->replyWindowMs);
    save_.setLateListenMs(LateListenMs);
    save_.setCaFile(batch_->caFile);
    // The serial line never opens a port another program holds; it says so in
    // the status. It is given the name the port was named by (a link, whose
    // own name another program's lock file may carry) while that still leads
    // to the device that appeared; else the device itself, which then says
    // whether it is still there. A network port has its name alone, either way;
    // a watched one its session.
    if (network_)
        return save_.start(network_.get(), port_, batch_->values);
    const bool same = QFileInfo(given_).canonicalFilePath() == opened_;
    save_.start(same ? given_ : opened_, batch_->values);
}

void PortFollower::missing()
{
    SaveOutcome save;
    save.status.kind = PortStatus::Kind::Missing;
    save.status.device = port_;
    state_ = State::Configuring;
    judge({port_, port_, save, QDateTime::currentDateTime()});
}

// The log's words, the same in every language.
QString PortFollower::attemptNote() const
{
    return batch_->attempts > 1 && (sent_ > 1 || state_ == State::Retrying)
               ? QStringLiteral("; attempt %1/%2").arg(sent_).arg(batch_->attempts)
               : QString();
}

void PortFollower::onSaved(const SaveOutcome &save)
{
    if (state_ != State::Configuring)
        return;
    // Lock files of ended programs that may not be removed hold nothing, but
    // the technician is told once in the run which they are and how to remove them.
    if (const QString notice = save.status.noticeOnce(&toldLeftovers_); !notice.isEmpty())
        printErr(QStringLiteral("%1: %2").arg(port_, notice));
    // A watched network port whose session had ended, and whose device or
    // server was not there again for the next attempt: as a device that goes.
    if (network_ && save.kind == SaveOutcome::Kind::PortFailed && save.bytesSent == 0
        && awaitedOf(save.status) != Awaited::Nothing) {
        if (sent_ == 0) {
            notConnected(save.status);
            if (stopping_)
                end();  // the stop waited for this Save
            return;
        }
        deviceGone_ = true;
        return judge(lastNoAnswer_, false);
    }
    if (network_ && save.kind == SaveOutcome::Kind::PortFailed)
        failureTold_ = save.status.describe();
    const Attempt attempt{port_, opened_, save, QDateTime::currentDateTime()};
    if (batch_->watch && !stopping_ && !deviceGone_ && save.kind == SaveOutcome::Kind::PortFailed
        && save.bytesSent == 0) {
        const auto k = save.status.kind;
        if ((k == PortStatus::Kind::NoPermission || k == PortStatus::Kind::InUse)
            && sinceAppeared_.elapsed() < HandoverMs) {
            handover_.start();
            return;
        }
    }
    if (save.kind != SaveOutcome::Kind::PortFailed && save.kind != SaveOutcome::Kind::Refused) {
        ++sent_;
        batch_->countSave();
    }
    // A tracker whose firmware is not listening yet is sent the line again;
    // every attempt has its row. One that answered late has heard the line:
    // sent again, it would only answer late again.
    if (!stopping_ && !deviceGone_ && save.kind == SaveOutcome::Kind::NoAnswer && save.lateImei.isEmpty()
        && sent_ < batch_->attempts) {
        state_ = State::Retrying;
        // The Save listened for a late answer during the pause.
        const int pause = qMax(0, RetryPauseMs - save.afterWindowMs);
        const QString tried = QString::number(sent_), attempts = QString::number(batch_->attempts);
        printErr(pause > 0 ? tr("%1: нет ответа (попытка %2 из %3), повтор через %4 мс")
                                 .arg(port_, tried, attempts, QString::number(pause))
                           : tr("%1: нет ответа (попытка %2 из %3), повтор").arg(port_, tried, attempts));
        if (!batch_->logRow(attempt, logResult(attempt, batch_->secret()) + attemptNote()))
            return end();
        lastNoAnswer_ = attempt;
        retry_.start(pause);
        return;
    }
    judge(attempt);
}

void PortFollower::judge(const Attempt &attempt, bool log)
{
    const QString note = attemptNote();
    state_ = State::Plugged;
    if (!batch_->judged(attempt, note, identity_, log) || !batch_->watch || stopping_)
        return end();
    sent_ = 0;
    if (deviceGone_)
        gone();
    else if (network_ && !network_->isOpen())
        connectNetwork();  // the session ended with the Save: the tracker's is held again
    if (next_) {
        const PortMap::Entry next = *next_;
        next_.reset();
        appeared(next);
    }
}

void PortFollower::gone()
{
    switch (state_) {
    case State::Settling:
        // Gone before it stayed the settle time: a device that comes and goes
        // is configured when it has stayed.
        settle_.stop();
        state_ = State::Waiting;
        if (network_)
            reconnect_.start();
        return;
    case State::Retrying:
        // Gone before it was sent the line again: it ends with what its last attempt found.
        retry_.stop();
        deviceGone_ = true;
        judge(lastNoAnswer_, false);
        return;
    case State::Configuring:
        // The Save in hand ends by itself and is judged.
        deviceGone_ = true;
        next_.reset();
        handover_.stop();
        if (!save_.isRunning() && !save_.isPortOpen())
            send();  // it was waiting for a handover: the open finds the device gone
        return;
    case State::Plugged:
        state_ = State::Waiting;
        printErr(tr("Трекер отключён. Ожидание следующего на %1…").arg(port_));
        if (network_)
            reconnect_.start();
        return;
    case State::Waiting:
    case State::Ended:
        return;
    }
}

void PortFollower::stop()
{
    if (state_ == State::Ended || stopping_)
        return;
    stopping_ = true;
    if (state_ == State::Retrying) {
        // In the pause before the next attempt: nothing more is sent, and the
        // tracker ends with what its last attempt found (that row is written).
        retry_.stop();
        judge(lastNoAnswer_, false);
        return;
    }
    if (inHand()) {
        // Ends when the tracker in hand has been judged and logged.
        if (batch_->watch)
            printErr(tr("%1: остановка после трекера, который сейчас настраивается…").arg(port_));
        return;
    }
    end();
}

void PortFollower::end()
{
    if (state_ == State::Ended)
        return;
    state_ = State::Ended;
    settle_.stop();
    retry_.stop();
    handover_.stop();
    reconnect_.stop();
    save_.cancel();
    if (network_)
        network_->close();
    emit finished();
}

}  // namespace Provision
