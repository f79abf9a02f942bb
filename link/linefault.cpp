#include "link/linefault.h"

QString LineFault::words() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::System:
        return SystemError::describe(code, when);
    case Kind::SettingsUnread:
        return QStringLiteral("параметры линии не читаются (%1)").arg(SystemError::describe(code, when));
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
        return QStringLiteral("ошибка порта (%1)").arg(SystemError::describe(code, when));
    case Kind::Closed:
        return QStringLiteral("порт закрыт");
    case Kind::ConnectionRefused:
        return QStringLiteral("по адресу %1 никто не принимает соединений: сервер не запущен или порт не тот")
            .arg(detail);
    case Kind::HostNotFound:
        return QStringLiteral("адрес %1 не найден").arg(detail);
    case Kind::ConnectTimedOut:
        return QStringLiteral("сервер не ответил на соединение за %1 с").arg(msecs / 1000);
    case Kind::NetworkError:
        return QStringLiteral("ошибка сети: «%1»").arg(detail);
    case Kind::TlsUnavailable:
        return QStringLiteral("в этой сборке нет TLS: rfc2217s:// недоступен");
    case Kind::CaUnreadable:
        return QStringLiteral("в файле «%1» нет сертификатов, которые можно прочитать").arg(detail);
    case Kind::TlsRefused:
        return QStringLiteral("сертификат сервера не прошёл проверку, соединение разорвано: «%1»")
            .arg(detail);
    case Kind::TlsFailed:
        return QStringLiteral("TLS-соединение не установлено: «%1»").arg(detail);
    case Kind::NotRfc2217:
        return QStringLiteral("сервер не управляет портом по RFC 2217");
    case Kind::NegotiationTimedOut:
        return QStringLiteral("сервер не подтвердил параметры линии за %1 с: он занят или не отвечает")
            .arg(msecs / 1000);
    case Kind::FlowControlKept:
        return QStringLiteral("сервер оставил управление потоком включённым");
    case Kind::ServerSaid:
        return QStringLiteral("сервер ответил: «%1»").arg(detail);
    case Kind::ServerClosed:
        return QStringLiteral("сервер закрыл соединение, не подтвердив параметры линии");
    case Kind::DeviceGone:
        return QStringLiteral("сервер закрыл соединение: устройство на сервере отключено");
    case Kind::ServerGone:
        return QStringLiteral("сервер закрыл соединение и больше не отвечает");
    }
    return {};
}
