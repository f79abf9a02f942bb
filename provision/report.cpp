#include "report.h"

#include "options.h"

#include "link/trackerline.h"
#include "settings/bytetext.h"
#include "settings/sendrule.h"

#include <QCoreApplication>
#include <QList>

#include <utility>

namespace Provision {

int statusOf(const SaveOutcome &outcome)
{
    switch (outcome.kind) {
    case SaveOutcome::Kind::Configured:
        return Configured;
    case SaveOutcome::Kind::NoAnswer:
    case SaveOutcome::Kind::WrongLength:
        return NotConfigured;
    case SaveOutcome::Kind::PortFailed:
    case SaveOutcome::Kind::Refused:
        break;
    }
    return Failure;
}

namespace {

// The technician's words on an outcome. The log's result words are not
// among them: they are data, the same in every language.
struct ReportText
{
    Q_DECLARE_TR_FUNCTIONS(Provision::Report)
};

// Where secret stands in bytes, as [begin, end) ranges in ascending order.
QList<std::pair<qsizetype, qsizetype>> secretRanges(const QByteArray &bytes, const QByteArray &secret)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    if (secret.isEmpty())
        return ranges;
    qsizetype from = 0;
    for (qsizetype at; (at = bytes.indexOf(secret, from)) >= 0; from = at + secret.size())
        ranges.append({at, at + secret.size()});
    // The reply window ended in the middle of an echoed password.
    for (qsizetype k = qMin(secret.size() - 1, bytes.size() - 1); k > 0; --k) {
        const qsizetype at = bytes.size() - k;
        if (bytes.at(at - 1) == ',' && bytes.endsWith(secret.left(k))
            && (ranges.isEmpty() || ranges.last().second <= at)) {
            ranges.append({at, bytes.size()});
            break;
        }
    }
    return ranges;
}

// A reply window that would have taken a late IMEI: a quarter more, rounded
// up to a tenth of a second, within the option's bounds.
int windowFor(qint64 lateMs)
{
    const qint64 roundUp = (lateMs * 5 / 4 + 99) / 100 * 100;
    return int(qBound(qint64(ShortestReplyWindowMs), roundUp, qint64(LongestReplyWindowMs)));
}

// The late IMEI after the judgement, for the log (its words are the log's,
// in every language) and for the technician.
QString lateLogNote(const SaveOutcome &save)
{
    if (save.lateImei.isEmpty())
        return {};
    return QStringLiteral("; late: IMEI %1 at %2 ms")
        .arg(ByteText::decode(save.lateImei), QString::number(save.lateMs));
}

QString lateReason(const SaveOutcome &save)
{
    if (save.lateImei.isEmpty())
        return {};
    return ReportText::tr("; IMEI %1 пришёл позже, через %2 мс: трекер отвечает медленнее окна ответа — "
                          "чтобы его ответ засчитывался, задайте --reply-window %3")
        .arg(ByteText::decode(save.lateImei), QString::number(save.lateMs),
             QString::number(windowFor(save.lateMs)));
}

}  // namespace

QString escaped(const QByteArray &bytes, const QByteArray &secret, int cap)
{
    QString out;
    qsizetype shown = 0;  // bytes passed, masked ones included
    for (const auto &[begin, end] : secretRanges(bytes, secret)) {
        if (begin >= cap)
            break;
        out += ByteText::escaped(QByteArrayView(bytes).sliced(shown, begin - shown));
        out += QStringLiteral("***");
        shown = end;
    }
    if (shown < cap)
        out += ByteText::escaped(
            QByteArrayView(bytes).sliced(shown, qMin<qsizetype>(bytes.size(), cap) - shown));
    if (qMax<qsizetype>(shown, cap) < bytes.size())
        out += QStringLiteral("...");
    return out;
}

QString logResult(const Attempt &attempt, const QByteArray &secret)
{
    const SaveOutcome &save = attempt.save;
    switch (save.kind) {
    case SaveOutcome::Kind::Configured:
        return QStringLiteral("ok");
    case SaveOutcome::Kind::NoAnswer:
        return QStringLiteral("no-answer") + lateLogNote(save);
    case SaveOutcome::Kind::WrongLength:
        // What came, so that a faulty unit can be told apart afterwards.
        return QStringLiteral("wrong-length:%1 %2").arg(save.reply.size()).arg(escaped(save.reply, secret))
               + lateLogNote(save);
    case SaveOutcome::Kind::Refused:
        return QStringLiteral("refused");
    case SaveOutcome::Kind::PortFailed:
        break;
    }
    // The words stderr gives for the port, without its name (the row has its own column).
    const QString why =
        save.status.kind != PortStatus::Kind::Free ? save.status.words() : save.failure.words();
    return why.isEmpty() ? QStringLiteral("port-error") : QStringLiteral("port-error: ") + why;
}

QString reason(const Attempt &attempt, const QByteArray &secret)
{
    const SaveOutcome &save = attempt.save;
    switch (save.kind) {
    case SaveOutcome::Kind::Configured:
        return QStringLiteral("IMEI %1").arg(ByteText::decode(save.reply));
    case SaveOutcome::Kind::NoAnswer:
        if (!save.lateImei.isEmpty())
            return ReportText::tr("%1: нет ответа трекера за %2 мс")
                       .arg(attempt.port, QString::number(save.replyWindowMs))
                   + lateReason(save);
        // The line that failed meanwhile says why, where it did (a network port's server tells).
        if (save.failure.isNone())
            return ReportText::tr("%1: нет ответа трекера за %2 мс; проверьте подключение")
                .arg(attempt.port, QString::number(save.replyWindowMs));
        return ReportText::tr("%1: нет ответа трекера за %2 мс; проверьте подключение (%3)")
            .arg(attempt.port, QString::number(save.replyWindowMs), save.failure.words());
    case SaveOutcome::Kind::WrongLength:
        return ReportText::tr("%1: ответ длиной %2 вместо %3 символов — это не IMEI: %4")
                   .arg(attempt.port, QString::number(save.reply.size()),
                        QString::number(TrackerLine::ImeiLength), escaped(save.reply, secret))
               + lateReason(save);
    case SaveOutcome::Kind::Refused:
        return QStringLiteral("%1: %2").arg(attempt.port, SendRule::words(save.refusal));
    case SaveOutcome::Kind::PortFailed:
        break;
    }
    const QString failed = save.failure.words();
    QString text = save.status.kind != PortStatus::Kind::Free ? save.status.describe() : failed;
    if (text.isEmpty())
        text = failed;
    const QString bytesSent = QString::number(save.bytesSent);
    // The status names the device; the port as typed goes first when it differs (a link, COMn).
    if (save.status.kind != PortStatus::Kind::Free && save.status.device == attempt.port)
        return save.bytesSent > 0
                   ? ReportText::tr("%1 (отправлено байт: %2, строка прервана)").arg(text, bytesSent)
                   : ReportText::tr("%1; ничего не отправлено").arg(text);
    return save.bytesSent > 0 ? ReportText::tr("%1: %2 (отправлено байт: %3, строка прервана)")
                                    .arg(attempt.port, text, bytesSent)
                              : ReportText::tr("%1: %2; ничего не отправлено").arg(attempt.port, text);
}

}  // namespace Provision
