#include "link/portstatus.h"

#include "settings/systemerror.h"

#include <QFileInfo>

QString PortStatus::describe() const
{
    const QString name = device.isEmpty() ? QStringLiteral("(без имени)") : device;
    // The reason comes in the system's words: the common ones in Russian, like the rest of the line.
    const QString because =
        reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(SystemError::fromSystemText(reason));
    switch (kind) {
    case Kind::Free:
        return QStringLiteral("%1: свободен").arg(name);
    case Kind::Missing:
        return QStringLiteral("%1: устройство не найдено").arg(name);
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
            return QStringLiteral(
                       "%1: нет прав доступа. Устройство принадлежит %2:%3 с правами %4, не группе "
                       "dialout, и вступление в неё не поможет: нужно правило udev (например, "
                       "GROUP=\"dialout\", MODE=\"0660\") или права от администратора")
                .arg(name, info.owner(), info.group(),
                     QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')));
        }
        return QStringLiteral("%1: нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите "
                              "в систему заново")
            .arg(name);
    }
    case Kind::InUse:
        return holder.isEmpty() ? QStringLiteral("%1: занят другой программой").arg(name)
                                : QStringLiteral("%1: занят другой программой: %2").arg(name, holder);
    case Kind::Refused:
        return QStringLiteral("%1: не принимает параметры линии%2").arg(name, because);
    }
    return name;
}
