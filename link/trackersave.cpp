#include "link/trackersave.h"

#include "link/comname.h"
#include "link/trackerline.h"

TrackerSave::TrackerSave(const QStringList &lockDirectories, QObject *parent)
    : QObject(parent), serial_(lockDirectories)
{
    qRegisterMetaType<SaveOutcome>();
    replyWindow_.setSingleShot(true);  // one Save, one judgement
    replyWindow_.setTimerType(Qt::PreciseTimer);
    replyWindow_.setInterval(TrackerLine::ReplyWindowMs);
    connect(&replyWindow_, &QTimer::timeout, this, &TrackerSave::judge);
    for (Line *line : {static_cast<Line *>(&serial_), static_cast<Line *>(&network_)}) {
        connect(line, &Line::received, this, [this, line] { onReceived(line); });
        connect(line, &Line::opened, this, [this, line](const PortStatus &status) {
            if (line == line_)
                onOpened(status);
        });
        connect(line, &Line::failed, this, [this, line](const LineFault &fault) {
            if (line == line_ && collecting_)
                lineFailed_ = fault;
        });
    }
}

TrackerSave::~TrackerSave() = default;

int TrackerSave::writeBoundMs(qint64 bytes)
{
    // Ten bits a byte on the line (start, eight data, stop); twice that time
    // and a second more.
    const qint64 baud = TrackerLineSettings.baud;
    const qint64 lineMs = (bytes * 10 * 1000 + baud - 1) / baud;
    return int(qMin<qint64>(2 * lineMs + 1000, 10 * 60 * 1000));
}

void TrackerSave::start(const PortMap &ports, int comNumber, const TrackerSettings &values)
{
    if (!ports.contains(comNumber)) {
        cancel();
        SaveOutcome missing;
        missing.status.kind = PortStatus::Kind::Missing;
        missing.status.device = comName(comNumber);
        missing.bytesTotal = TrackerLine::line(values).size();
        fail(missing);
        return;
    }
    start(ports.entry(comNumber).device, values);
}

void TrackerSave::start(const QString &port, const TrackerSettings &values)
{
    cancel();
    ++started_;
    line_ = isNetworkPortName(port) ? static_cast<Line *>(&network_) : &serial_;
    lineSent_ = TrackerLine::line(values);
    running_ = SaveOutcome();
    running_.bytesTotal = lineSent_.size();
    lineFailed_.reset();
    reply_.clear();
    opening_ = true;
    line_->openPort(port, TrackerLineSettings);
}

void TrackerSave::onOpened(const PortStatus &status)
{
    if (!opening_)
        return;
    opening_ = false;
    SaveOutcome outcome = running_;
    outcome.status = status;
    if (outcome.status.kind != PortStatus::Kind::Free) {
        fail(outcome);
        return;
    }
    const Line::WriteResult written = line_->write(lineSent_, writeBoundMs(lineSent_.size()));
    outcome.bytesSent = written.sent;
    if (!written.ok) {
        outcome.failure = written.failure;
        fail(outcome);
        return;
    }
    // The window runs from the end of the writes; what the tracker sent
    // meanwhile is still with the system and counts.
    running_ = outcome;
    collecting_ = true;
    replyWindow_.start();
    emit lineSent();
}

void TrackerSave::onReceived(Line *line)
{
    const QByteArray received = line->readAll();
    if (line != line_ || !collecting_)
        return;
    const qsizetype room = ReplyCap - reply_.size();
    if (room > 0)
        reply_.append(received.constData(), qMin(room, received.size()));
}

void TrackerSave::judge()
{
    SaveOutcome outcome = running_;
    outcome.reply = reply_;
    outcome.kind = TrackerLine::isImei(reply_, lineSent_) ? SaveOutcome::Kind::Configured
                   : reply_.isEmpty()                     ? SaveOutcome::Kind::NoAnswer
                                                          : SaveOutcome::Kind::WrongLength;
    if (!outcome.configured() && lineFailed_)
        outcome.failure = *lineFailed_;
    // A network port's server that has gone silent may hold the line still:
    // the session ends before the outcome is shown, not after.
    if (reply_.isEmpty() && line_->closesOnSilence()) {
        collecting_ = false;
        line_->close();
    }
    // The port closes once the outcome has been shown: what comes while a
    // message is up still lands in the reply, and the judgement stands.
    const quint64 judged = started_;
    emit finished(outcome);
    if (started_ != judged)
        return;  // a new Save was started from the outcome's handler
    collecting_ = false;
    line_->close();
}

void TrackerSave::fail(SaveOutcome outcome)
{
    outcome.kind = SaveOutcome::Kind::PortFailed;
    line_->close();
    emit finished(outcome);
}

void TrackerSave::cancel()
{
    replyWindow_.stop();
    collecting_ = false;
    opening_ = false;
    line_->close();
}
