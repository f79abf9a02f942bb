#include "link/trackersave.h"

#include "link/comname.h"
#include "link/trackerline.h"

TrackerSave::TrackerSave(const QStringList &lockDirectories, QObject *parent)
    : QObject(parent), line_(lockDirectories)
{
    qRegisterMetaType<SaveOutcome>();
    replyWindow_.setSingleShot(true);  // one Save, one judgement
    replyWindow_.setTimerType(Qt::PreciseTimer);
    replyWindow_.setInterval(TrackerLine::ReplyWindowMs);
    connect(&replyWindow_, &QTimer::timeout, this, &TrackerSave::judge);
    lateWindow_.setSingleShot(true);
    lateWindow_.setTimerType(Qt::PreciseTimer);
    connect(&lateWindow_, &QTimer::timeout, this, &TrackerSave::judgeLate);
    connect(&line_, &SerialLine::received, this, &TrackerSave::onReceived);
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

void TrackerSave::start(const QString &device, const TrackerSettings &values)
{
    cancel();
    const QByteArray line = TrackerLine::line(values);
    SaveOutcome outcome;
    outcome.bytesTotal = line.size();
    outcome.status = line_.open(device, TrackerLineSettings);
    if (outcome.status.kind != PortStatus::Kind::Free) {
        fail(outcome);
        return;
    }
    const SerialLine::WriteResult written = line_.write(line, writeBoundMs(line.size()));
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
    lineSent_ = line;
    reply_.clear();
    late_.clear();
    collecting_ = true;
    replyWindow_.start();
    sinceSent_.start();
    emit lineSent();
}

void TrackerSave::onReceived()
{
    const QByteArray received = line_.readAll();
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
    if (!outcome.configured() && lateListenMs_ > 0) {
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
    line_.close();
    emit finished(outcome);
}

void TrackerSave::fail(SaveOutcome outcome)
{
    outcome.kind = SaveOutcome::Kind::PortFailed;
    line_.close();
    emit finished(outcome);
}

void TrackerSave::cancel()
{
    replyWindow_.stop();
    lateWindow_.stop();
    collecting_ = false;
    line_.close();
}
