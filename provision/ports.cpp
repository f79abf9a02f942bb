#include "ports.h"

#include "report.h"

#include "link/comname.h"
#include "link/discovery.h"
#include "link/networkport.h"
#include "link/portsource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace Provision {

namespace {
// The texts of the ports as named and as listed.
struct PortsText
{
    Q_DECLARE_TR_FUNCTIONS(Provision::Ports)
};
}  // namespace

QString badPortName(const QString &argument)
{
    // COM and digits that give no COM number: a slip of the keyboard, not a file in the working directory.
    static const QRegularExpression comLike(QStringLiteral("^(\\\\\\\\\\.\\\\)?COM[0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (argument.isEmpty())
        return PortsText::tr("пустое имя порта");
    QString malformed;
    if (isNetworkPortName(argument) && !networkPort(argument, &malformed))
        return malformed;
    if (comLike.match(argument).hasMatch() && !comNumber(argument))
        return PortsText::tr("%1 — не имя порта: номера COM — от 1 до 9999").arg(argument);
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

namespace {

// What a path that is not there lacks: the topmost folder above it that does
// not exist (empty when its own folder does), and whether devices can appear
// there all the same.
struct Absence
{
    QString path;           // absolute
    QString missingFolder;  // the first that does not exist, from the root down
    bool deviceFolder = false;
};

// Empty path when something stands at the name.
Absence absence(const QString &name)
{
    const QString path = QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    if (QFileInfo::exists(path))
        return {};
    Absence a{path, {}, false};
    for (QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir();) {
        a.missingFolder = folder;
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    for (const QString &dir : PortSource::system().directories) {
        const QString devices = QDir::cleanPath(dir);
        if (path == devices || path.startsWith(devices + QLatin1Char('/')))
            a.deviceFolder = true;
    }
    return a;
}

}  // namespace

PathCheck checkPort(const QString &argument)
{
    // COMn, and Windows' device namespace, which is no folder; a network
    // port's server says at the open whether its device is there.
    if (comNumber(argument) || argument.startsWith(QLatin1String("\\\\.\\")) || isNetworkPortName(argument))
        return {};
    const Absence a = absence(argument);
    if (a.path.isEmpty())
        return {};
    if (a.missingFolder.isEmpty())
        return {
            PortsText::tr("%1: такого устройства сейчас нет (проверьте, нет ли опечатки в пути)").arg(a.path),
            {}};
    if (a.deviceFolder)
        return {
            PortsText::tr("%1: такого устройства сейчас нет, нет и каталога %2 (проверьте, нет ли опечатки "
                          "в пути)")
                .arg(a.path, a.missingFolder),
            {}};
    return {
        {},
        PortsText::tr("%1: каталога %2 нет, и устройство там появиться не может; проверьте путь; ничего не "
                      "отправлено")
            .arg(argument, a.missingFolder)};
}

PathCheck checkNewDevicesFolder(const QString &folder)
{
    const Absence a = absence(folder);
    if (a.path.isEmpty())
        return {};
    if (a.missingFolder.isEmpty())
        return {PortsText::tr("Каталога %1 сейчас нет: новые устройства в нём будут настроены, когда он "
                              "появится (проверьте, нет ли опечатки в пути)")
                    .arg(a.path),
                {}};
    if (a.deviceFolder)
        return {PortsText::tr("Каталога %1 сейчас нет, нет и каталога %2: новые устройства в нём будут "
                              "настроены, когда он появится (проверьте, нет ли опечатки в пути)")
                    .arg(a.path, a.missingFolder),
                {}};
    return {{},
            PortsText::tr(
                "--new-devices=%1: каталога %2 нет, и устройства там появиться не могут; проверьте путь; "
                "ничего не отправлено")
                .arg(folder, a.missingFolder)};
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
            return PortsText::tr("порт %1 указан дважды; ничего не отправлено").arg(argument);
        return PortsText::tr("%1 и %2 — одно устройство (%3); ничего не отправлено")
            .arg(*first, argument, key);
    }
    return {};
}

namespace {
// The listing of map, with the USB details of the system's ports.
QStringList listing(const PortMap &map, const QList<PortMap::SystemPort> &system)
{
    QStringList lines;
    // COM numbers as the window gives them; on Windows they may have gaps.
    for (const int n : map.numbers()) {
        const PortMap::Entry entry = map.entry(n);
        QString usb = QStringLiteral("-"),
                serial = entry.serial.isEmpty() ? QStringLiteral("-") : entry.serial;
        for (const PortMap::SystemPort &port : system) {
            if (port.entry.device != entry.device)
                continue;
            if (!port.usb.isEmpty())
                usb = port.usb;
            if (!port.entry.serial.isEmpty())
                serial = port.entry.serial;
        }
        const PortStatus status = probeDevice(entry.device);
        lines.append(QStringList{comName(n), entry.device,
                                 entry.description.isEmpty() ? QStringLiteral("-") : entry.description, usb,
                                 serial, status.describe()}
                         .join(QLatin1Char('\t')));
    }
    return lines;
}
}  // namespace

// The system's ports listed once, for the map and for their details.
QStringList portListing()
{
    const QList<PortMap::SystemPort> system = PortMap::systemPorts();
    return listing(PortMap::fromPorts(system), system);
}

ListAnswer listAnswer(const QStringList &listing)
{
    if (listing.isEmpty())
        return {{}, QStringLiteral("velmora-provision: ") + noDeviceText(), Failure};
    // The columns named for whoever reads the listing, in their language; a
    // script skips one line, and the columns' order is the same in every language.
    return {QStringList{PortsText::tr("COM\tУстройство\tОписание\tUSB\tСерийный номер\tСостояние")} + listing,
            {},
            0};
}

QStringList portListing(const PortMap &map) { return listing(map, PortMap::systemPorts()); }

}  // namespace Provision
