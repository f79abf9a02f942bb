#include "link/trackersave.h"

#include "link/comname.h"
#include "link/trackerline.h"

TrackerSave::TrackerSave(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<SaveOutcome>();
    replyWindow_.setSingleShot(true);  // one Save, one judgement
    replyWindow_.setTimerType(Qt::PreciseTimer);
    replyWindow_.setInterval(TrackerLine::ReplyWindowMs);
    connect(&replyWindow_, &QTimer::timeout, this, &TrackerSave::judge);
    lateWindow_.setSingleShot(true);
    lateWindow_.setTimerType(Qt::PreciseTimer);
    connect(&lateWindow_, &QTimer::timeout, this, &TrackerSave::judgeLate);
    follow(&serial_);
    follow(&network_);
}

void TrackerSave::follow(Line *line)
{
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
    if (refused(values))
        return;
    if (!ports.contains(comNumber)) {
        cancel();
        SaveOutcome missing;
        missing.status.kind = PortStatus::Kind::Missing;
        missing.status.device = comName(comNumber);
        missing.bytesTotal = TrackerLine::line(values).size();
        fail(missing);
        return;
    }
    open(ports.entry(comNumber).device, values);
}

bool TrackerSave::refused(const TrackerSettings &values)
{
    const SendRule::Verdict verdict = SendRule::check(values);
    if (!verdict.refusal)
        return false;
    cancel();
    SaveOutcome outcome;
    outcome.kind = SaveOutcome::Kind::Refused;
    outcome.refusal = verdict.refusal;
    emit finished(outcome);
    return true;
}

void TrackerSave::begin(Line *line, bool kept, const TrackerSettings &values)
{
    cancel();
    line_ = line;
    kept_ = kept;
    lineSent_ = TrackerLine::line(values);
    running_ = SaveOutcome();
    running_.bytesTotal = lineSent_.size();
    lineFailed_.reset();
    reply_.clear();
    late_.clear();
    opening_ = true;
}

void TrackerSave::open(const QString &port, const TrackerSettings &values)
{
    begin(isNetworkPortName(port) ? static_cast<Line *>(&network_) : &serial_, false, values);
    line_->openPort(port, TrackerLineSettings);
}

void TrackerSave::start(const QString &port, const TrackerSettings &values)
{
    if (!refused(values))
        open(port, values);
}

void TrackerSave::start(Line *line, const QString &port, const TrackerSettings &values)
{
    if (refused(values))
        return;
    if (line != lent_) {
        if (lent_)
            disconnect(lent_, nullptr, this, nullptr);
        lent_ = line;
        follow(line);
    }
    begin(line, true, values);
    if (!line->isOpen())
        return line->openPort(port, TrackerLineSettings);
    line->readAll();
    onOpened(PortStatus(PortStatus::Kind::Free, port));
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
    running_.replyWindowMs = replyWindow_.interval();
    collecting_ = true;
    replyWindow_.start();
    sinceSent_.start();
    emit lineSent();
}

void TrackerSave::onReceived(Line *line)
{
    const QByteArray received = line->readAll();
    if (line != line_)
        return;
    if (lateWindow_.isActive()) {
        const qsizetype room = ReplyCap - judged_.reply.size() - late_.size();
        if (room > 0 && !received.isEmpty()) {
            late_.append(received.constData(), qMin(room, received.size()));
            lastLateMs_ = sinceSent_.elapsed();
        }
        return;
    }
    if (!collecting_)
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
    // Nothing at all from a network port cannot be told from a server that
    // has stopped and may hold the line still: the session ends with the
    // window instead of being kept open after it, which would give such a
    // server the time to pass the line on to the tracker after the judgement.
    const bool silent = reply_.isEmpty() && line_->closesOnSilence();
    if (!outcome.configured() && lateListenMs_ > 0 && !silent) {
        // Judged; the port stays open a while for an IMEI that comes late.
        judged_ = outcome;
        collecting_ = false;
        lateWindow_.start(lateListenMs_);
        return;
    }
    deliver(outcome);
}

void TrackerSave::judgeLate()
{
    SaveOutcome outcome = judged_;
    outcome.afterWindowMs = lateListenMs_;
    // By the window's own rule, on all that came: a reply cut by the window's end may be whole now.
    const QByteArray all = judged_.reply + late_;
    if (!late_.isEmpty() && TrackerLine::isImei(all, lineSent_)) {
        outcome.lateImei = all;
        outcome.lateMs = lastLateMs_;
    }
    deliver(outcome);
}

void TrackerSave::deliver(const SaveOutcome &outcome)
{
    // The port is let go with the judgement, before the outcome is shown: a
    // message that waits for the operator keeps no port (nor its lock file)
    // from other programs.
    collecting_ = false;
    // A caller's line stays open for its next Save, unless silence ends it.
    if (!kept_ || (outcome.reply.isEmpty() && line_->closesOnSilence()))
        line_->close();
    emit finished(outcome);
}

void TrackerSave::fail(SaveOutcome outcome)
{
    outcome.kind = SaveOutcome::Kind::PortFailed;
    line_->close();
    emit finished(outcome);
}

void TrackerSave::cancel()
{
    // A caller's line outlives its Saves; one cut short is closed.
    const bool cut = isRunning();
    replyWindow_.stop();
    lateWindow_.stop();
    collecting_ = false;
    opening_ = false;
    if (!kept_ || cut)
        line_->close();
}
