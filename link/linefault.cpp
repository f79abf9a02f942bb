#include "link/linefault.h"

QString LineFault::words() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::System:
        return SystemError::describeCode(code, when);
    case Kind::SettingsUnread:
        return QStringLiteral("параметры линии не читаются (%1)").arg(SystemError::describeCode(code, when));
    case Kind::SettingsKept:
        return LineSettings::differences(wanted, found);
    case Kind::OpenTimedOut:
        return QStringLiteral("устройство не открылось за %1 с").arg(msecs / 1000);
    case Kind::NotTaken:
        return QStringLiteral("устройство не приняло остальное за %1 мс").arg(msecs);
    case Kind::Unplugged:
        return QStringLiteral("устройство отключено");
    case Kind::NoResponse:
        return QStringLiteral("устройство отключено или не отвечает");
    case Kind::PortError:
        return QStringLiteral("ошибка порта (%1)").arg(SystemError::describeCode(code, when));
    case Kind::Closed:
        return QStringLiteral("порт закрыт");
    }
    return {};
}
