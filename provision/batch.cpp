/*
 * Counts, prints and logs each tracker's judgement for a whole run, and decides whether a device
 * that appears again should be left alone. judged() updates the counts and the worst status,
 * prints the IMEI or the reason, warns on an IMEI already seen, records the device's answer in
 * answers_, then logs through logRow(). leaveAlone() reads those answers_ entries, so it only
 * knows devices judged earlier. A failed log write sets logFailed_ and a Failure status, and
 * returns false so the caller stops.
 */
#include "batch.h"

#include "link/trackerline.h"
#include "settings/bytetext.h"

#include <QFile>

namespace Provision {

// The password is encoded by the same rule as the line (code page or raw bytes), so the bytes
// hidden match the bytes sent.
QByteArray Batch::secret() const { return TrackerLine::sentBytes(values, &TrackerSettings::password); }

bool Batch::logRow(const Attempt &attempt, const QString &result)
{
    if (!log)
        return true;
    const bool ok = attempt.save.configured();
    FleetLog::Row row;
    row.time = attempt.time;
    row.port = attempt.port;
    row.device = attempt.device;
    row.imei = ok ? attempt.save.reply : QByteArray();
    row.result = result;
    row.values = values;
    QString error;
    if (log->append(row, &error))
        return true;
    printErr(tr("Журнал %1: %2; запись о трекере %3 не сохранена, работа остановлена")
                 .arg(log->path(), error, ok ? ByteText::decode(attempt.save.reply) : attempt.port));
    logFailed_ = true;
    worst_ = Failure;
    return false;
}

bool Batch::judged(const Attempt &attempt, const QString &note, const QString &device, bool log)
{
    // Ordinals count judgements from 1 in order; the repeated-IMEI warning names earlier trackers
    // by them.
    const int ordinal = ++ordinal_;
    const SaveOutcome &save = attempt.save;
    const bool ok = save.configured();
    ok ? ++configured_ : ++failed_;
    worst_ = qMax(worst_, statusOf(save));
    if (ok)
        printOut(portOnStdout ? save.reply + '\t' + QFile::encodeName(attempt.port) : save.reply);
    if (watch) {
        printErr(ok ? tr("[%1] %2: IMEI %3 — настроен")
                          .arg(ordinal)
                          .arg(attempt.port, ByteText::decode(save.reply))
                    : tr("[%1] не настроен: %2").arg(ordinal).arg(reason(attempt, secret())));
    } else if (!ok) {
        printErr(reason(attempt, secret()));
    }
    if (ok) {
        // Only the first sighting of an IMEI is stored, so every later repeat names that first
        // tracker.
        const auto previous = seen_.constFind(save.reply);
        if (previous != seen_.constEnd())
            printErr(tr("Внимание: IMEI %1 на %2 уже был у трекера [%3] на %4 — тот же трекер "
                        "ещё раз или предыдущий не был отключён")
                         .arg(ByteText::decode(save.reply), attempt.port, QString::number(previous->ordinal),
                              previous->port));
        else
            seen_.insert(save.reply, {ordinal, attempt.port});
    }
    // Example: IMEI A answered twice on a device gives {A, 2}; B next gives {B, 1}; any failure
    // empties it.
    LastAnswer &last = answers_[device];
    if (!ok)
        last = {};
    else if (last.imei == save.reply)
        ++last.inARow;
    else
        last = {save.reply, 1};
    // With log false nothing is written and the run goes on.
    return !log || logRow(attempt, logResult(attempt, secret()) + note);
}

QString Batch::leaveAlone(const QString &port, const QString &device, bool shown)
{
    const auto last = answers_.constFind(device);
    if (last == answers_.constEnd() || last->imei.isEmpty())
        return {};
    const QString imei = ByteText::decode(last->imei);
    if (shown)
        return tr("%1: тот же трекер (IMEI %2, устройство %3) подключился снова — он уже настроен, "
                  "повторно не настраивается. Если это другой трекер, настройте его отдельно: "
                  "velmora-provision %1")
            .arg(port, imei, device.mid(device.indexOf(QLatin1Char(':')) + 1));
    // At a place, one configuration answering an IMEI is not enough: a new tracker may sit there
    // now.
    if (last->inARow < 2)
        return {};
    ++failed_;
    worst_ = qMax(worst_, int(NotConfigured));
    return tr("%1: трекер с IMEI %2 настроен дважды подряд и оба раза перезапустился; появившееся "
              "устройство не настраивается и считается не настроенным. Если это другой трекер, "
              "настройте его отдельно: velmora-provision %1")
        .arg(port, imei);
}

void Batch::printSummary() const
{
    printErr(tr("Итого: настроено %1, не настроено %2.").arg(configured_).arg(failed_));
    // Saves only outnumber judgements when unanswered trackers were sent the line again.
    if (saves_ > configured_ + failed_)
        printErr(tr("Отправлено строк настройки: %1 (с повторами).").arg(saves_));
}

}  // namespace Provision
