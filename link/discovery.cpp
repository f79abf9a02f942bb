#include "link/discovery.h"

#include "link/comname.h"
#include "link/serialline.h"

QList<ProbedPort> discoverPorts(const PortMap &ports)
{
    QList<ProbedPort> probed;
    SerialLine line;
    for (int n = 1; n <= ProbedPorts; ++n) {
        if (!ports.contains(n))
            continue;
        probed.append({n, line.open(ports.entry(n).device, TrackerLineSettings, ports.lockDirectories())});
        line.close();
    }
    return probed;
}

QString noDeviceText()
{
    return QStringLiteral("Последовательные порты не найдены. Подключите трекер кабелем USB; если он "
                          "подключён, проверьте кабель и разъём (кабель только для зарядки не передаёт "
                          "данные).");
}

QString noPortReport(const QList<ProbedPort> &probed)
{
    const QString nothingSent = QStringLiteral("Ничего не отправлено.");
    if (probed.isEmpty()) {
        return QStringLiteral("COM-порт не выбран. ") + noDeviceText()
               + QStringLiteral(" Порт появится в списке сам, перезапускать Velmora не нужно. ")
               + nothingSent;
    }
    QStringList skipped;
    bool listed = false;
    for (const ProbedPort &port : probed) {
        if (port.status.kind == PortStatus::Kind::Free)
            listed = true;
        else
            skipped << comName(port.comNumber) + QStringLiteral(" — ") + port.status.describe();
    }
    const QString choose = QStringLiteral("выберите порт от COM1 до COM9 в списке. ") + nothingSent;
    if (skipped.isEmpty())
        return QStringLiteral("COM-порт не выбран: ") + choose;
    return QStringLiteral("COM-порт не выбран. Не открылись:\n") + skipped.join(QLatin1Char('\n'))
           + QStringLiteral("\n\n")
           + (listed ? QStringLiteral("Или ") + choose
                     : QStringLiteral("Освободите порт или исправьте права и снова нажмите Save: порт, "
                                      "который откроется, появится в списке. ")
                           + nothingSent);
}

PortStatus probeDevice(const QString &device, const QStringList &lockDirectories)
{
    SerialLine line;
    return line.open(device, TrackerLineSettings, lockDirectories);
}
