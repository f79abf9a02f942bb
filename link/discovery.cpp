#include "link/discovery.h"

#include "link/comname.h"
#include "link/serialline.h"

#include <QThread>

#include <memory>
#include <vector>

QList<ProbedPort> discoverPorts(const PortMap &ports) { return discoverPorts(ports, probeDevice); }

QList<ProbedPort> discoverPorts(const PortMap &ports, const Probe &probe)
{
    QList<ProbedPort> probed;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int n = 1; n <= ProbedPorts; ++n) {
        if (ports.contains(n))
            probed.append({n, PortStatus()});
    }
    // One port alone costs no thread (about a millisecond to start).
    if (probed.size() == 1) {
        probed.first().status = probe(ports.entry(probed.first().comNumber).device);
        return probed;
    }
    // A QThread, not a bare one: the serial line's notifiers need its event dispatcher.
    for (ProbedPort &port : probed) {
        threads.push_back(std::unique_ptr<QThread>(QThread::create(
            [&port, &probe, device = ports.entry(port.comNumber).device] { port.status = probe(device); })));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        thread->wait();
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

PortStatus probeDevice(const QString &device)
{
    SerialLine line;
    return line.open(device, TrackerLineSettings);
}
