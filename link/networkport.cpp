/*
 * Reads names of the two RFC 2217 schemes into a host, port and TLS flag, and judges whether a
 * plain connection leaves this computer. isNetworkPortName only checks the scheme; networkPort
 * then checks the rest and, when given a why, writes the refusal's reason there.
 */
#include "link/networkport.h"

#include <QHostAddress>
#include <QUrl>

namespace {
constexpr QStringView PlainScheme = u"rfc2217://";
constexpr QStringView TlsScheme = u"rfc2217s://";
}  // namespace

bool NetworkPort::sendsInClear() const
{
    if (tls)
        return false;
    // Only the literal name localhost counts as loopback without resolving; other host names give
    // a null address below and so count as in the clear.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    const QHostAddress address(host);
    return address.isNull() || !address.isLoopback();
}

QString NetworkPort::inClearWarning()
{
    return tr(
        "Внимание: порт rfc2217:// на другом компьютере — строка настройки, с паролем GPRS, идёт по сети "
        "незашифрованной. Для шифрования укажите rfc2217s://");
}

bool isNetworkPortName(QStringView name)
{
    return name.startsWith(PlainScheme, Qt::CaseInsensitive)
           || name.startsWith(TlsScheme, Qt::CaseInsensitive);
}

std::optional<NetworkPort> networkPort(const QString &name, QString *why)
{
    if (!isNetworkPortName(name))
        return std::nullopt;
    // The reason is written only when the caller passed a why; either way the result is empty.
    const auto refuse = [&](const QString &reason) -> std::optional<NetworkPort> {
        if (why)
            *why = NetworkPort::tr("%1 — не имя сетевого порта: %2").arg(name, reason);
        return std::nullopt;
    };
    const QUrl url(name, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refuse(NetworkPort::tr("нужно rfc2217://АДРЕС:ПОРТ"));
    if (!url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/"))
        || url.hasQuery() || url.hasFragment())
        return refuse(NetworkPort::tr("после порта ничего не указывается"));
    // QUrl takes a port of 0 and one without digits as none.
    if (url.port() < 1)
        return refuse(NetworkPort::tr("порт — число от 1 до 65535"));
    NetworkPort port;
    port.name = name;
    port.host = url.host();
    port.port = quint16(url.port());
    port.tls = name.startsWith(TlsScheme, Qt::CaseInsensitive);
    return port;
}
