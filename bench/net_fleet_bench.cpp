// velmora-net-fleet-bench: N simulated trackers (default 16) behind one
// ser2net on 127.0.0.1 (rfc2217://, one connection a tracker, chardelay off,
// tcp(nodelay) as in docs/ser2net.yaml unless --nagle),
// against N on local pseudo-terminals, interleaved, --runs times (default 10):
//   open         N lines opened at once in this process, until each is open
//                (local: the tty set; network: connect, telnet negotiation,
//                the four settings acknowledged), and the median line's open
//   one command  velmora-provision --settings F --log L PORT1..PORTN: wall
//                time (spawn to exit) and CPU time
// Prints min / median / max in milliseconds. Needs ser2net on PATH or in
// /usr/sbin; the trackers are served from this process's event loop.
#include "bench/runprogram.h"
#include "bench/stats.h"
#include "bench/waitfor.h"
#include "link/networkline.h"
#include "link/serialline.h"
#include "link/trackerline.h"
#include "simtracker/simtracker.h"
#include "tests/ser2net.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);

// Waits until each tracker's pseudo-terminal has been closed by the other end
// since started, so that the next open finds it at rest.
class ClosedCount
{
public:
    explicit ClosedCount(const std::vector<std::unique_ptr<SimTracker>> &trackers)
    {
        for (const auto &t : trackers)
            connections.push_back(QObject::connect(t.get(), &SimTracker::portClosed, [this] { ++closed; }));
    }
    ~ClosedCount()
    {
        for (const auto &c : connections)
            QObject::disconnect(c);
    }
    bool wait(int n) { return waitFor([&] { return closed >= n; }, 5000); }

private:
    int closed = 0;
    std::vector<QMetaObject::Connection> connections;
};

// N lines of one kind opened at once: the time until all are open, and each one's.
template <typename LineType>
bool openAll(const QStringList &ports, const std::vector<std::unique_ptr<SimTracker>> &trackers,
             QList<double> *all, QList<double> *each)
{
    std::vector<std::unique_ptr<LineType>> lines;
    QList<double> times;
    int free = 0, failed = 0;
    QElapsedTimer clock;
    clock.start();
    for (const QString &port : ports) {
        lines.push_back(std::make_unique<LineType>());
        QObject::connect(lines.back().get(), &Line::opened, [&](const PortStatus &s) {
            times << double(clock.nsecsElapsed()) / 1e6;
            ++(s.kind == PortStatus::Kind::Free ? free : failed);
        });
        lines.back()->openPort(port, TrackerLineSettings);
    }
    const int n = int(ports.size());
    waitFor([&] { return free + failed == n; }, 10000);
    const bool ok = free == n;
    if (ok) {
        *all << *std::max_element(times.begin(), times.end());
        *each << median(times);
    }
    ClosedCount closed(trackers);
    for (auto &line : lines)
        line->close();
    closed.wait(n);
    return ok;
}

// One ser2net serving each of devices on a port of its own, on 127.0.0.1
// alone, UUCP locking off, stopped by its PID (the fixture's process handling).
bool startServer(Ser2net &server, const QStringList &devices, bool nodelay, QStringList *ports)
{
    QString config;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        // Ports apart: the probes' listeners are gone before ser2net binds them.
        ports->append(freePort());
        config += QStringLiteral("connection: &t%1\n"
                                 "  accepter: telnet(rfc2217),%2,127.0.0.1,%3\n"
                                 "  connector: serialdev,%4,115200n81,local\n"
                                 "  options:\n"
                                 "    chardelay: false\n")
                      .arg(i)
                      .arg(nodelay ? QStringLiteral("tcp(nodelay)") : QStringLiteral("tcp"), ports->last(),
                           devices[i]);
    }
    const QString path = server.dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return false;
    file.close();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty())
        return false;
    server.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.process.start(program, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), path,
                                   QStringLiteral("-P"), server.dir.filePath(QStringLiteral("ser2net.pid"))});
    if (!server.process.waitForStarted(10000))
        return false;
    server.pid = pid_t(server.process.processId());
    for (const QString &port : *ports) {
        server.port = port;
        if (!server.waitUntilListening(true))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("N trackers behind one ser2net on loopback against N on local pseudo-terminals"));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each (default 10)."),
                                        QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption countOption(QStringLiteral("trackers"), QStringLiteral("N (default 16)."),
                                         QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption nagleOption(
        QStringLiteral("nagle"), QStringLiteral("ser2net's accepter without tcp(nodelay), as by default."));
    parser.addOptions({runsOption, countOption, nagleOption});
    parser.process(app);
    const int runs = qMax(1, parser.value(runsOption).toInt());
    const int n = qMax(1, parser.value(countOption).toInt());

    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary directory");
    {
        QFile settings(dir.filePath(QStringLiteral("Quorvel.ini")));
        if (!settings.open(QIODevice::WriteOnly)
            || settings.write("1,2,3,apn,10.0.0.9,9000,login,secret\r\n") < 0)
            qFatal("cannot write the settings file");
    }
    std::vector<std::unique_ptr<SimTracker>> local, served;
    QStringList localPorts, servedDevices;
    for (int i = 0; i < 2 * n; ++i) {
        auto t = std::make_unique<SimTracker>();
        SimTracker::Options o;
        o.imei = QByteArray::number(356938035600000LL + i);
        t->setOptions(o);
        QString error;
        if (!t->openPty(&error))
            qFatal("cannot make tracker %d: %s", i, qPrintable(error));
        (i < n ? localPorts : servedDevices) << t->ptyPath();
        (i < n ? local : served).push_back(std::move(t));
    }
    Ser2net server;
    QStringList tcpPorts;
    if (!startServer(server, servedDevices, !parser.isSet(nagleOption), &tcpPorts)) {
        out << "cannot start ser2net\n";
        return 1;
    }
    QStringList networkPorts;
    for (const QString &port : tcpPorts)
        networkPorts << QStringLiteral("rfc2217://127.0.0.1:%1").arg(port);
    // The probes' sessions end before the first run.
    {
        ClosedCount closed(served);
        closed.wait(n);
    }

    const QStringList common{QStringLiteral("--settings"), dir.filePath(QStringLiteral("Quorvel.ini")),
                             QStringLiteral("--log"), dir.filePath(QStringLiteral("fleet.csv"))};
    QList<double> openAllLocal, openEachLocal, openAllNet, openEachNet;
    QList<double> wallLocal, cpuLocal, wallNet, cpuNet;
    for (int r = 0; r < runs; ++r) {
        QString failure;
        if (!openAll<SerialLine>(localPorts, local, &openAllLocal, &openEachLocal)
            || !openAll<NetworkLine>(networkPorts, served, &openAllNet, &openEachNet)) {
            out << "run " << r << ": a line did not open\n";
            return 1;
        }
        const auto l = runProgram(dir.path(), common + localPorts, n, &failure);
        if (!l) {
            out << "run " << r << ", local: " << failure << '\n';
            return 1;
        }
        {
            ClosedCount closed(served);
            const auto t = runProgram(dir.path(), common + networkPorts, n, &failure);
            if (!t) {
                out << "run " << r << ", rfc2217://: " << failure << '\n';
                return 1;
            }
            // ser2net ends each session after the program has gone.
            closed.wait(n);
            wallNet << t->wallMs;
            cpuNet << t->cpuMs;
        }
        wallLocal << l->wallMs;
        cpuLocal << l->cpuMs;
    }

    out << n << " trackers, " << runs << " runs of each, interleaved; ms, min / median / max\n"
        << "local: pseudo-terminals; rfc2217://: the same trackers behind one ser2net on 127.0.0.1"
        << (parser.isSet(nagleOption) ? ", tcp" : ", tcp(nodelay)") << "\n\n";
    const auto row = [&](const QString &what, const QList<double> &a, const QList<double> &b, int precision) {
        out << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(26) << minMedianMax(a, precision)
            << qSetFieldWidth(0) << minMedianMax(b, precision) << '\n';
    };
    out << qSetFieldWidth(44) << Qt::left << "" << qSetFieldWidth(26) << "local" << qSetFieldWidth(0)
        << "rfc2217://\n";
    row(QStringLiteral("open, all %1 at once").arg(n), openAllLocal, openAllNet, 2);
    row(QStringLiteral("open, the median line of %1").arg(n), openEachLocal, openEachNet, 2);
    row(QStringLiteral("velmora-provision, %1 ports: wall").arg(n), wallLocal, wallNet, 1);
    row(QStringLiteral("velmora-provision, %1 ports: CPU").arg(n), cpuLocal, cpuNet, 1);
    out << QStringLiteral("\nvelmora-provision wall, rfc2217:// against local (medians): %1%\n")
               .arg((median(wallNet) / median(wallLocal) - 1) * 100, 0, 'f', 1);
    return 0;
}
