/*
 * Drives an MSComm object for a tracker exchange and for port probes. send() configures and opens
 * the port, writes the two lines TrackerLine builds, and waits for them to drain within a bound
 * taken from their size. append() gathers reply bytes up to ReplyCap, and finish() closes the port
 * and clears its input. The discoverPorts, noPortReport and probeDevice here open ports through
 * MSComm.
 */
#include "link/exchange.h"

#include "link/trackerline.h"

namespace {

// What an attempt to open found. The open's own status, or Refused with the
// recorded failure when an operation around it failed (line parameters that
// the serial layer would not take, say) while the device itself was free.
PortStatus openOutcome(const MSComm &comm)
{
    PortStatus status = comm.openStatus();
    if (comm.hasFailed() && status.kind == PortStatus::Kind::Free) {
        status.kind = PortStatus::Kind::Refused;
        status.reason = comm.failure();
    }
    return status;
}

}  // namespace

namespace TrackerExchange {

int writeBoundMs(qint64 bytes)
{
    // Ten bits a byte on the line (start, eight data, stop); twice that time
    // and a second more.
    const qint64 lineMs = (bytes * 10 * 1000 + LineBaud - 1) / LineBaud;
    return int(qMin<qint64>(2 * lineMs + 1000, 10 * 60 * 1000));
}

SendResult send(MSComm &comm, int comNumber, const TrackerSettings &values)
{
    SendResult result;
    const QByteArray first = TrackerLine::firstWrite(values);
    const QByteArray second = TrackerLine::secondWrite(values);
    result.bytesTotal = first.size() + second.size();

    // Errors are cleared first, so hasFailed() below reflects only this exchange's own steps.
    comm.clearError();
    // Receive settings are applied before the port opens.
    comm.setRThreshold(1);
    comm.setCommPort(comNumber);
    comm.setInBufferSize(16);
    comm.setInputMode(MSComm::InputMode::Text);
    comm.setInputLen(0);
    comm.setInBufferCount(0);
    comm.setPortOpen(true);
    result.status = openOutcome(comm);
    // A failure around a port that did open still ends the exchange, and the port is closed again.
    if (comm.hasFailed() || !comm.portOpen()) {
        result.failure = comm.failure();
        if (comm.portOpen())
            comm.setPortOpen(false);
        return result;
    }

    comm.setOutput(first);
    comm.setOutput(second);
    // The drain is tried only when the writes recorded no failure.
    const bool drained = !comm.hasFailed() && comm.drainOutput(writeBoundMs(result.bytesTotal));
    // A port that closed under the writes tells nothing more of what went out.
    result.bytesSent = comm.portOpen() ? result.bytesTotal - comm.bytesToWrite() : 0;
    if (!drained || comm.hasFailed()) {
        // The reason prefers the recorded failure, then a timeout if the port stayed open, and
        // otherwise the port closing.
        result.failure =
            comm.hasFailed() ? comm.failure()
            : comm.portOpen()
                ? QStringLiteral("the device took no more within %1 ms").arg(writeBoundMs(result.bytesTotal))
                : QStringLiteral("the port closed");
        if (comm.portOpen())
            comm.setPortOpen(false);
        return result;
    }
    // The port stays open on success so that the reply can be read; finish() closes it.
    result.ok = true;
    return result;
}

void append(QByteArray &theData, const QByteArray &received)
{
    // Once the reply holds ReplyCap bytes, further data is dropped. With 10 bytes of room and 25
    // received, 10 are kept.
    const qsizetype room = ReplyCap - theData.size();
    if (room > 0)
        theData.append(received.constData(), qMin(room, received.size()));
}

void finish(MSComm &comm)
{
    if (comm.portOpen())
        comm.setPortOpen(false);
    comm.setInputLen(0);
    comm.setInBufferCount(0);
}

}  // namespace TrackerExchange

QList<ProbedPort> discoverPorts(MSComm &comm)
{
    QList<ProbedPort> probed;
    for (int n = 1; n <= TrackerExchange::ProbedPorts; ++n) {
        // Clearing the errors for each number keeps one port's failure from marking the next one
        // Refused.
        comm.clearError();
        comm.setSettings(QString::fromLatin1(TrackerExchange::LineParameters));
        comm.setCommPort(n);
        comm.setRThreshold(1);
        comm.setPortOpen(true);
        // Each number up to ProbedPorts is opened, but only those in the port map are reported.
        if (comm.portMap().contains(n))
            probed.append({n, openOutcome(comm)});
        comm.setPortOpen(false);
        comm.setRThreshold(0);
    }
    comm.clearError();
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
            skipped << MSComm::comName(port.comNumber) + QStringLiteral(" — ") + port.status.describe();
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
    // A one-entry map binds the device to number 1 with the given lock directories, so MSComm can
    // open it by that number.
    PortMap map;
    map.bind(1, {device, QString()});
    map.setLockDirectories(lockDirectories);
    MSComm comm(map);
    comm.setSettings(QString::fromLatin1(TrackerExchange::LineParameters));
    comm.setCommPort(1);
    comm.setPortOpen(true);
    const PortStatus status = openOutcome(comm);
    comm.setPortOpen(false);
    return status;
}
