#include "link/portstatus.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

QString PortStatus::describe() const
{
    return QStringLiteral("%1: %2").arg(device.isEmpty() ? tr("(без имени)") : device, words());
}

QString PortStatus::words() const
{
    const QString because = fault.isNone() ? QString() : QStringLiteral(" (%1)").arg(fault.words());
    // A local device's code is in the words already; a network port's server is quoted.
    const QString serverSaid = fault.kind == LineFault::Kind::ServerSaid ? because : QString();
    switch (kind) {
    case Kind::Free:
        return tr("свободен");
    case Kind::Missing:
        return tr("устройство не найдено%1").arg(serverSaid);
    case Kind::NoPermission: {
        // The dialout hint helps only with a device of that group (as udev makes
        // serial ports on Debian); another owner's device needs its rights changed.
        const QFileInfo info(device);
        if (info.exists() && !info.group().isEmpty() && info.group() != QLatin1String("dialout")) {
            const QFileDevice::Permissions p = info.permissions();
            const int mode =
                (p & QFileDevice::ReadOwner ? 0400 : 0) | (p & QFileDevice::WriteOwner ? 0200 : 0)
                | (p & QFileDevice::ReadGroup ? 040 : 0) | (p & QFileDevice::WriteGroup ? 020 : 0)
                | (p & QFileDevice::ReadOther ? 04 : 0) | (p & QFileDevice::WriteOther ? 02 : 0);
            return tr("нет прав доступа. Устройство принадлежит %1:%2 с правами %3, не группе dialout, и "
                      "вступление в неё не поможет: нужно правило udev (например, GROUP=\"dialout\", "
                      "MODE=\"0660\") или права от администратора")
                .arg(info.owner(), info.group(), QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')));
        }
        return tr("нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите в систему заново");
    }
    case Kind::InUse:
        // One arg() for both: a "%2" in the holder's name stays its own.
        return holder.isEmpty() ? tr("занят другой программой%1").arg(serverSaid)
                                : tr("занят другой программой: %1%2").arg(holder, serverSaid);
    case Kind::Refused:
        return tr("не принимает параметры линии%1").arg(because);
    case Kind::Unreachable:
        return tr("сетевой порт недоступен%1").arg(because);
    }
    return {};
}

namespace {

// A path as a shell reads it back: as it is when it holds nothing the shell
// would take apart, else in single quotes.
QString shellWord(const QString &path)
{
    static const QString plain = QStringLiteral("+,-./:=@_%");
    const bool safe = std::all_of(path.begin(), path.end(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || plain.contains(c);
    });
    if (safe && !path.isEmpty())
        return path;
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

QString PortStatus::notice() const
{
    if (leftovers.isEmpty())
        return {};
    QStringList files, words;
    for (const Leftover &left : leftovers) {
        files << QStringLiteral("%1 (PID %2)").arg(left.path).arg(left.pid);
        words << shellWord(left.path);
    }
    const QString command = QStringLiteral("sudo rm ") + words.join(QLatin1Char(' '));
    if (leftovers.size() == 1)
        return tr("файл блокировки %1 остался от программы, которая уже завершилась, и порт не занимает; "
                  "удалить его не хватает прав, удалите его командой: %2")
            .arg(files.first(), command);
    return tr("файлы блокировки %1 остались от программ, которые уже завершились, и порт не занимают; "
              "удалить их не хватает прав, удалите их командой: %2")
        .arg(files.join(QStringLiteral(", ")), command);
}

QString PortStatus::noticeOnce(QStringList *told) const
{
    PortStatus untold = *this;
    untold.leftovers.clear();
    for (const Leftover &left : leftovers) {
        if (!told->contains(left.path)) {
            told->append(left.path);
            untold.leftovers.append(left);
        }
    }
    return untold.notice();
}
