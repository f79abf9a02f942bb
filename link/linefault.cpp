/*
 * Turns a LineFault into the operator's phrase by switching on its kind and quoting whichever
 * field that kind carries: the system code through SystemError::describe, the wanted and found
 * settings through LineSettings::differences, a time in msecs, or the detail text. None gives an
 * empty string, which is why callers can test the words for emptiness.
 */
#include "link/linefault.h"

QString LineFault::words() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::System:
        return SystemError::describe(code, when);
    case Kind::SettingsUnread:
        // The system's own description is put in brackets after the phrase, so the operator sees
        // both what failed and the system's reason.
        return tr("параметры линии не читаются (%1)").arg(SystemError::describe(code, when));
    case Kind::SettingsKept:
        // SettingsKept carries no code: its words are only the list of differing settings, which
        // is empty when wanted and found are equal.
        return LineSettings::differences(wanted, found);
    case Kind::OpenTimedOut:
        // Integer division truncates: 2500 ms reads as 2 s, and anything under 1000 ms reads as 0
        // s; the same holds for the connect and negotiation timeouts below.
        return tr("устройство не открылось за %1 с").arg(msecs / 1000);
    case Kind::NotTaken:
        return tr("устройство не приняло остальное за %1 мс").arg(msecs);
    case Kind::Unplugged:
        return tr("устройство отключено");
    case Kind::NoResponse:
        return tr("устройство отключено или не отвечает");
    case Kind::PortError:
        return tr("ошибка порта (%1)").arg(SystemError::describe(code, when));
    case Kind::Closed:
        return tr("порт закрыт");
    case Kind::ConnectionRefused:
        return tr("по адресу %1 никто не принимает соединений: сервер не запущен или порт не тот")
            .arg(detail);
    case Kind::HostNotFound:
        return tr("адрес %1 не найден").arg(detail);
    case Kind::ConnectTimedOut:
        return tr("сервер не ответил на соединение за %1 с").arg(msecs / 1000);
    case Kind::NetworkError:
        return tr("ошибка сети: «%1»").arg(detail);
    case Kind::TlsUnavailable:
        return tr("в этой сборке нет TLS: rfc2217s:// недоступен");
    case Kind::CaUnreadable:
        return tr("в файле «%1» нет сертификатов, которые можно прочитать").arg(detail);
    case Kind::TlsRefused:
        return tr("сертификат сервера не прошёл проверку, соединение разорвано: «%1»").arg(detail);
    case Kind::TlsFailed:
        return tr("TLS-соединение не установлено: «%1»").arg(detail);
    case Kind::NotRfc2217:
        return tr("сервер не управляет портом по RFC 2217");
    case Kind::NegotiationTimedOut:
        return tr("сервер не подтвердил параметры линии за %1 с: он занят или не отвечает").arg(msecs / 1000);
    case Kind::FlowControlKept:
        return tr("сервер оставил управление потоком включённым");
    case Kind::ServerSaid:
        return tr("сервер ответил: «%1»").arg(detail);
    case Kind::ServerClosed:
        return tr("сервер закрыл соединение, не подтвердив параметры линии");
    case Kind::DeviceGone:
        return tr("сервер закрыл соединение: устройство на сервере отключено");
    case Kind::ServerGone:
        return tr("сервер закрыл соединение и больше не отвечает");
    }
    // Every listed kind returns above, so this is reached only for a value outside the
    // enumerators, and it answers as None does.
    return {};
}
