#include "link/portstatus.h"

#include <QFileInfo>

QString PortStatus::describe() const
{
    return QStringLiteral("%1: %2").arg(device.isEmpty() ? QStringLiteral("(без имени)") : device, words());
}

QString PortStatus::words() const
{
    const QString because = fault.isNone() ? QString() : QStringLiteral(" (%1)").arg(fault.words());
    // A local device's code is in the words already; a network port's server is quoted.
    const QString serverSaid = fault.kind == LineFault::Kind::ServerSaid ? because : QString();
    switch (kind) {
    case Kind::Free:
        return QStringLiteral("свободен");
    case Kind::Missing:
        return QStringLiteral("устройство не найдено") + serverSaid;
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
            return QStringLiteral("нет прав доступа. Устройство принадлежит %1:%2 с правами %3, не группе "
                                  "dialout, и вступление в неё не поможет: нужно правило udev (например, "
                                  "GROUP=\"dialout\", MODE=\"0660\") или права от администратора")
                .arg(info.owner(), info.group(), QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')));
        }
        return QStringLiteral("нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите в систему "
                              "заново");
    }
    case Kind::InUse:
        return (holder.isEmpty() ? QStringLiteral("занят другой программой")
                                 : QStringLiteral("занят другой программой: %1").arg(holder))
               + serverSaid;
    case Kind::Refused:
        return QStringLiteral("не принимает параметры линии%1").arg(because);
    case Kind::Unreachable:
        return QStringLiteral("сетевой порт недоступен%1").arg(because);
    }
    return {};
}
