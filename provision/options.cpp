#include "options.h"

#include "link/exchange.h"
#include "link/portmap.h"

#include <QCommandLineParser>
#include <QSerialPortInfo>

namespace Provision {

bool parseOptions(const QStringList &arguments, Options *options, QString *error, QString *helpText)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Настраивает GPS-трекер на последовательном порту той же строкой, что и окно Velmora "
                       "(кнопка Save), и печатает IMEI, которым он ответил.\n"
                       "Код выхода: 0 — IMEI получен; 1 — трекер не ответил как положено; "
                       "2 — ошибка порта, файла или командной строки (трекеру ничего не отправлено), или не записана строка журнала."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Показать эту справку."));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Файл настроек (по умолчанию ./Quorvel.ini; если его нет — значения по умолчанию)."),
        QStringLiteral("файл"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Дописывать в CSV-файл строку о каждом трекере (пароль скрыт)."),
        QStringLiteral("файл"));
    const QCommandLineOption list(
        QStringLiteral("list"),
        QStringLiteral("Перечислить последовательные порты системы и можно ли их открыть сейчас."));
    const QCommandLineOption watch(
        QStringLiteral("watch"),
        QStringLiteral("Ждать подключения трекера, настроить, ждать отключения — и так до Ctrl+C."));
    parser.addOptions({help, settings, log, list, watch});
    parser.addPositionalArgument(
        QStringLiteral("ПОРТ"),
        QStringLiteral("Устройство (/dev/ttyUSB0, /dev/serial/by-id/…) или COMn, как в окне."));
    *helpText = parser.helpText();
    if (!arguments.isEmpty())
        helpText->replace(arguments.first(), QStringLiteral("velmora-provision"));

    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    Options o;
    o.help = parser.isSet(help);
    o.list = parser.isSet(list);
    o.watch = parser.isSet(watch);
    o.settingsPath = parser.value(settings);
    o.logPath = parser.value(log);
    const QStringList positional = parser.positionalArguments();
    *options = o;
    if (o.help)
        return true;
    if (o.list) {
        if (!positional.isEmpty() || o.watch || parser.isSet(settings) || parser.isSet(log)) {
            *error = QStringLiteral("--list не сочетается с портом и другими параметрами");
            return false;
        }
        return true;
    }
    if (positional.size() != 1) {
        *error =
            positional.isEmpty()
                ? QStringLiteral("не указан порт (--list покажет порты системы)")
                : QStringLiteral("нужен ровно один порт, указано: %1").arg(positional.join(QLatin1Char(' ')));
        return false;
    }
    if (parser.isSet(settings) && o.settingsPath.isEmpty()) {
        *error = QStringLiteral("--settings: пустое имя файла");
        return false;
    }
    if (parser.isSet(log) && o.logPath.isEmpty()) {
        *error = QStringLiteral("--log: пустое имя файла");
        return false;
    }
    options->port = positional.first();
    return true;
}

QStringList portListing()
{
    const PortMap map = PortMap::fromSystem();
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    QStringList lines;
    // COM numbers as the window gives them; on Windows they may have gaps.
    for (int n = 1; n <= 256; ++n) {
        if (!map.contains(n))
            continue;
        const PortMap::Entry entry = map.entry(n);
        QString usb = QStringLiteral("-"), serial = QStringLiteral("-");
        for (const QSerialPortInfo &info : infos) {
            if (info.systemLocation() != entry.device && info.portName() != entry.device)
                continue;
            if (info.hasVendorIdentifier() && info.hasProductIdentifier())
                usb = QStringLiteral("%1:%2")
                          .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                          .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
            if (!info.serialNumber().isEmpty())
                serial = info.serialNumber();
        }
        const PortStatus status = probeDevice(entry.device);
        lines.append(QStringList{QStringLiteral("COM%1").arg(n), entry.device,
                                 entry.description.isEmpty() ? QStringLiteral("-") : entry.description, usb,
                                 serial, status.describe()}
                         .join(QLatin1Char('\t')));
    }
    return lines;
}

}  // namespace Provision
