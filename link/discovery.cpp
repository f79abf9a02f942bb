#include "link/discovery.h"

#include "link/serialline.h"

QString comName(int comNumber) { return QStringLiteral("COM") + QString::number(comNumber); }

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

QString noPortReport(const QList<ProbedPort> &probed)
{
    if (probed.isEmpty()) {
        return QStringLiteral("COM-порт не выбран: последовательные порты не найдены. Подключите трекер "
                              "и запустите Velmora заново. Ничего не отправлено.");
    }
    QStringList skipped;
    bool listed = false;
    for (const ProbedPort &port : probed) {
        if (port.status.kind == PortStatus::Kind::Free)
            listed = true;
        else
            skipped << comName(port.comNumber) + QStringLiteral(" — ") + port.status.describe();
    }
    const QString choose = QStringLiteral("выберите порт от COM1 до COM9 в списке. Ничего не отправлено.");
    if (skipped.isEmpty())
        return QStringLiteral("COM-порт не выбран: ") + choose;
    return QStringLiteral("COM-порт не выбран. При запуске не открылись:\n") + skipped.join(QLatin1Char('\n'))
           + QStringLiteral("\n\n")
           + (listed ? QStringLiteral("Или ") + choose
                     : QStringLiteral("Освободите порт или исправьте права и запустите Velmora заново. "
                                      "Ничего не отправлено."));
}

PortStatus probeDevice(const QString &device, const QStringList &lockDirectories)
{
    SerialLine line;
    return line.open(device, TrackerLineSettings, lockDirectories);
}
