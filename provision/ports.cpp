#include "ports.h"

#include "link/comname.h"
#include "link/networkport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace Provision {

QString badPortName(const QString &argument)
{
    // COM and digits that give no COM number: a slip of the keyboard, not a file in the working directory.
    static const QRegularExpression comLike(QStringLiteral("^(\\\\\\\\\\.\\\\)?COM[0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (argument.isEmpty())
        return QStringLiteral("пустое имя порта");
    QString malformed;
    if (isNetworkPortName(argument) && !networkPort(argument, &malformed))
        return malformed;
    if (comLike.match(argument).hasMatch() && !comNumber(argument))
        return QStringLiteral("%1 — не имя порта: номера COM — от 1 до 9999").arg(argument);
    return {};
}

QString deviceKey(const QString &argument, const PortMap &map)
{
    // A server's port, plain or inside TLS alike.
    if (const std::optional<NetworkPort> network = networkPort(argument))
        return QStringLiteral("%1:%2").arg(network->host.toLower()).arg(network->port);
    if (const std::optional<int> n = comNumber(argument)) {
        if (!map.contains(*n))
            return comName(*n);
        const QString device = map.entry(*n).device;
        const QString canonical = QFileInfo(device).canonicalFilePath();
        return canonical.isEmpty() ? device : canonical;
    }
    const QString canonical = QFileInfo(argument).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(argument).absoluteFilePath()) : canonical;
}

QString duplicatePorts(const QStringList &arguments, const PortMap &map)
{
    QHash<QString, QString> byKey;
    for (const QString &argument : arguments) {
        const QString key = deviceKey(argument, map);
        const auto first = byKey.constFind(key);
        if (first == byKey.constEnd()) {
            byKey.insert(key, argument);
            continue;
        }
        if (*first == argument)
            return QStringLiteral("порт %1 указан дважды; ничего не отправлено").arg(argument);
        return QStringLiteral("%1 и %2 — одно устройство (%3); ничего не отправлено")
            .arg(*first, argument, key);
    }
    return {};
}

}  // namespace Provision
