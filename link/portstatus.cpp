#include "link/portstatus.h"

#include "settings/systemerror.h"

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
    case Kind::NoPermission:
        return QStringLiteral("%1: нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите "
                              "в систему заново")
            .arg(name);
    case Kind::InUse:
        return holder.isEmpty() ? QStringLiteral("%1: занят другой программой").arg(name)
                                : QStringLiteral("%1: занят другой программой: %2").arg(name, holder);
    case Kind::Refused:
        return QStringLiteral("%1: не принимает параметры линии%2").arg(name, because);
    }
    return name;
}
