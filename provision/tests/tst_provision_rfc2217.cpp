// velmora-provision on ports served over the network: a real ser2net on
// 127.0.0.1 with the simulated tracker behind it, mixed with local ports in
// one run, watched, and the names it refuses before anything is sent.
#include "link/networkport.h"
#include "simtracker/simtracker.h"
#include "tests/ser2net.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A watch: a run that goes on until the test stops it by its PID, its output
// collected as it comes.
struct Watch
{
    QProcess process;
    QByteArray out;
    QByteArray err;
};

// A simulated tracker plugged in behind ser2net, and how many connections
// the relay in front of ser2net had seen when its line came.
struct Plugged
{
    std::unique_ptr<SimTracker> tracker;
    int connectionsAtLine = -1;
};

// A relay on 127.0.0.1 in front of a server, which counts the connections
// made through it: a session kept is one connection.
class Relay : public QObject
{
public:
    bool listen(const QString &serverPort)
    {
        to_ = serverPort.toUShort();
        connect(&listener_, &QTcpServer::newConnection, this, &Relay::onConnection);
        return listener_.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(listener_.serverPort()); }
    int connections = 0;

private:
    void onConnection()
    {
        while (QTcpSocket *in = listener_.nextPendingConnection()) {
            ++connections;
            // Written before it is connected, bytes wait in its buffer.
            auto *out = new QTcpSocket(in);
            connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
            connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
            connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
            connect(in, &QTcpSocket::disconnected, this, [in, out] {
                out->disconnectFromHost();
                in->deleteLater();
            });
            out->connectToHost(QHostAddress::LocalHost, to_);
        }
    }

    QTcpServer listener_;
    quint16 to_ = 0;
};

// What a second client of ser2net hears before it is closed: a server whose
// one session is held says "Port already in use".
QByteArray secondClientHears(const QString &port)
{
    QTcpSocket client;
    QSignalSpy ended(&client, &QTcpSocket::disconnected);
    client.connectToHost(QHostAddress::LocalHost, port.toUShort());
    QByteArray heard;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] { heard += client.readAll(); });
    if (!ended.wait(10000))
        qWarning("ser2net kept the second client");
    return heard + client.readAll();
}

}  // namespace

class TestProvisionRfc2217 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void networkPortBesideLocalOnes();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void clearTextWarnedOncePerRun_data();
    void clearTextWarnedOncePerRun();
    void caFileReachesTheLine_data();
    void caFileReachesTheLine();
    void watchConfiguresEachTrackerOnce_data();
    void watchConfiguresEachTrackerOnce();
    void watchTriesAgainEverySecond_data();
    void watchTriesAgainEverySecond();
    void watchWaitsForItsServer_data();
    void watchWaitsForItsServer();
    void watchBesideALocalPort();
    void watchOverTls_data();
    void watchOverTls();
    void watchStopped_data();
    void watchStopped();

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir->path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        // The lock files of the local ports go to the test's own folder.
        env.insert(QStringLiteral("VELMORA_LOCK_DIRS"), dir->filePath(QStringLiteral("locks")));
        return env;
    }
    // Starts a watch with the defaults and a log in the test's directory, and
    // waits until it says it waits.
    void startWatch(Watch &w, const QStringList &arguments)
    {
        connect(&w.process, &QProcess::readyReadStandardOutput, this,
                [&w] { w.out += w.process.readAllStandardOutput(); });
        connect(&w.process, &QProcess::readyReadStandardError, this,
                [&w] { w.err += w.process.readAllStandardError(); });
        w.process.setProcessEnvironment(environment());
        w.process.setWorkingDirectory(dir->path());
        w.process.start(QStringLiteral(VELMORA_PROVISION),
                        QStringList{QStringLiteral("--defaults"), QStringLiteral("--watch"),
                                    QStringLiteral("--settle"), QStringLiteral("200"),
                                    QStringLiteral("--log"), QStringLiteral("fleet.csv")}
                            + arguments);
        QVERIFY(w.process.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(w.err.contains("Ожидание трекера"), 10000);
    }
    // Stops a watch by its PID; its status, -1 when it did not end by itself.
    int stopWatch(Watch &w, int signalNumber = SIGTERM)
    {
        QSignalSpy finished(&w.process, &QProcess::finished);
        ::kill(pid_t(w.process.processId()), signalNumber);
        if (w.process.state() != QProcess::NotRunning && !finished.wait(10000))
            return -1;
        w.out += w.process.readAllStandardOutput();
        w.err += w.process.readAllStandardError();
        return w.process.exitStatus() == QProcess::NormalExit ? w.process.exitCode() : -1;
    }
    QString link() const { return dir->filePath(QStringLiteral("tracker")); }
    // A new simulated tracker, its device at the link ser2net is given (or at);
    // null when none could be made.
    Plugged *plug(const QByteArray &imei, int delayMs = 0, const QString &at = QString(),
                  const Relay *relay = nullptr)
    {
        auto plugged = std::make_unique<Plugged>();
        plugged->tracker = std::make_unique<SimTracker>();
        SimTracker *t = plugged->tracker.get();
        SimTracker::Options options;
        options.imei = imei;
        options.delayMs = delayMs;
        t->setOptions(options);
        Plugged *p = plugged.get();
        if (relay)
            connect(t, &SimTracker::lineReceived, this,
                    [p, relay] { p->connectionsAtLine = relay->connections; });
        QString error;
        if (!t->openPty(&error) || !t->linkAs(at.isEmpty() ? link() : at, &error)) {
            qWarning("cannot plug in a simulated tracker: %s", qPrintable(error));
            return nullptr;
        }
        plugged_.push_back(std::move(plugged));
        return p;
    }
    // The device goes, and its link with it, as a pulled adapter's does.
    static void unplug(Plugged *p) { p->tracker->vanish(); }
    // The log's rows after its header, split at commas (the defaults hold none).
    QList<QList<QByteArray>> logRows() const
    {
        QFile log(dir->filePath(QStringLiteral("fleet.csv")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QList<QList<QByteArray>> rows;
        const QList<QByteArray> lines = log.readAll().split('\n');
        for (const QByteArray &line : lines.mid(1)) {
            if (!line.isEmpty())
                rows << line.trimmed().split(',');
        }
        return rows;
    }

    std::vector<std::unique_ptr<Plugged>> plugged_;
    // Runs the program in the test's directory; the tracker answers from this event loop meanwhile.
    Run run(const QStringList &arguments)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(dir->path());
        QSignalSpy ended(&p, &QProcess::finished);
        p.start(QStringLiteral(VELMORA_PROVISION), arguments);
        Run r;
        if (!p.waitForStarted(10000) || !ended.wait(60000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestProvisionRfc2217::init()
{
    plugged_.clear();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("locks")));
}

void TestProvisionRfc2217::networkPortBesideLocalOnes()
{
    // One network port that answers, one whose device is missing at its
    // server, one local port that is missing: each has its row, named as given.
    SimTracker tracker;
    QVERIFY(tracker.openPty());
    Ser2net server;
    QVERIFY(server.start(tracker.ptyPath()));
    Ser2net missing;
    QVERIFY(missing.start(dir->filePath(QStringLiteral("absent"))));
    const QString local = dir->filePath(QStringLiteral("ttyUSB9"));
    const Run r = run({QStringLiteral("--defaults"), QStringLiteral("--log"), QStringLiteral("fleet.csv"),
                       server.url(), missing.url(), local});
    QVERIFY2(r.status == 2, r.err.constData());
    QCOMPARE(r.out, QByteArray("356938035643809\t") + server.url().toUtf8() + '\n');
    QVERIFY2(r.err.contains(missing.url().toUtf8()
                            + ": устройство не найдено (сервер ответил: «Device open failure"),
             r.err.constData());
    QCOMPARE(tracker.lines().size(), 1);

    QFile log(dir->filePath(QStringLiteral("fleet.csv")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = log.readAll().split('\n');
    QStringList ports;
    for (const QByteArray &row : rows.mid(1)) {
        if (!row.isEmpty())
            ports << QString::fromUtf8(row.split(',').value(1));
    }
    ports.sort();
    QStringList expected{server.url(), missing.url(), local};
    expected.sort();
    QCOMPARE(ports, expected);
}

void TestProvisionRfc2217::refusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("port 0") << QStringList{"rfc2217://127.0.0.1:0"} << "порт — число от 1 до 65535";
    QTest::newRow("pyserial's options")
        << QStringList{"rfc2217://127.0.0.1:4001?ign_set_control"} << "после порта ничего не указывается";
    QTest::newRow("named twice, plain and TLS")
        << QStringList{"rfc2217://127.0.0.1:4001", "rfc2217s://127.0.0.1:4001"} << "одно устройство";
    // The dry run checks as the run does.
    QTest::newRow("port 0, dry run") << QStringList{"--dry-run", "rfc2217://127.0.0.1:0"}
                                     << "порт — число от 1 до 65535";
    QTest::newRow("--cacert in a watch without a TLS port")
        << QStringList{"--watch", "--cacert", "ca.pem", "rfc2217://127.0.0.1:4001"}
        << "--cacert — только для портов rfc2217s://";
    QTest::newRow("--cacert without a TLS port")
        << QStringList{"--cacert", "ca.pem", "rfc2217://127.0.0.1:4001", "/dev/ttyS0"}
        << "--cacert — только для портов rfc2217s://";
    QTest::newRow("a CA file without certificates, dry run")
        << QStringList{"--dry-run", "--cacert", "none.pem", "rfc2217s://127.0.0.1:4001"}
        << "--cacert: в файле «none.pem» нет сертификатов";
}

void TestProvisionRfc2217::refusedBeforeAnythingIsSent()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const Run r = run(QStringList{"--defaults"} + arguments);
    QCOMPARE(r.status, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

void TestProvisionRfc2217::clearTextWarnedOncePerRun_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("warnings");
    QTest::newRow("two other hosts") << QStringList{"rfc2217://192.0.2.1:4001", "rfc2217://192.0.2.2:4001"}
                                     << 1;
    QTest::newRow("loopback") << QStringList{"rfc2217://127.0.0.1:4001", "rfc2217://localhost:4002"} << 0;
    QTest::newRow("TLS") << QStringList{"rfc2217s://192.0.2.1:4001"} << 0;
}

void TestProvisionRfc2217::clearTextWarnedOncePerRun()
{
    QFETCH(QStringList, ports);
    QFETCH(int, warnings);
    const Run r = run(QStringList{"--dry-run", "--defaults"} + ports);
    QCOMPARE(r.status, 0);
    QCOMPARE(QString::fromUtf8(r.err).count(NetworkPort::inClearWarning()), warnings);
}

void TestProvisionRfc2217::caFileReachesTheLine_data()
{
    QTest::addColumn<QString>("ca");  // made by makeTlsKeys(), or an empty file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");  // on stderr
    QTest::newRow("the server's CA") << "ca.pem" << 0 << "";
    QTest::newRow("another CA") << "other.pem" << 2 << "сертификат сервера не прошёл проверку";
    // Refused before anything is sent, not at the port's open.
    QTest::newRow("no certificate in it") << "empty.pem" << 2 << "--cacert: в файле «%1» нет сертификатов";
}

void TestProvisionRfc2217::caFileReachesTheLine()
{
    QFETCH(QString, ca);
    QFETCH(int, status);
    QFETCH(QString, said);
    QVERIFY(makeTlsKeys(dir->path()));
    QFile empty(dir->filePath(QStringLiteral("empty.pem")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    SimTracker tracker;
    QVERIFY(tracker.openPty());
    Ser2net server;
    QVERIFY(server.start(tracker.ptyPath(), tlsLayers(dir->path())));
    const QString caFile = dir->filePath(ca);
    const Run r = run({QStringLiteral("--defaults"), QStringLiteral("--cacert"), caFile,
                       server.url(QStringLiteral("rfc2217s"))});
    QCOMPARE(r.status, status);
    QVERIFY2(QString::fromUtf8(r.err).contains(QString(said).replace(QStringLiteral("%1"), caFile)),
             r.err.constData());
    QCOMPARE(r.out, status == 0 ? QByteArray("356938035643809\n") : QByteArray());
    QCOMPARE(tracker.lines().size(), status == 0 ? 1 : 0);
}

void TestProvisionRfc2217::watchConfiguresEachTrackerOnce_data()
{
    // What the test does and waits for, in turn: start (the watch), plug N (a
    // tracker with IMEI …80N at the link ser2net serves), configured N (its
    // IMEI on stdout), held (the session it was configured on is kept: a
    // second client is told the port is in use, and the run has made no
    // connection since the line), unplug (the tracker in hand), seen gone
    // (the run says so), missing (the run says the device is not there yet).
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("there at the start, and stays") << QStringList{"plug 1", "start", "configured 1", "held"};
    QTest::newRow("unplugged, then the next") << QStringList{
        "start", "plug 1", "configured 1", "held", "unplug", "seen gone", "plug 2", "configured 2", "held"};
    // The next one is there before the server has ended the session of the first.
    QTest::newRow("swapped at once") << QStringList{"start",  "plug 1",       "configured 1", "unplug",
                                                    "plug 2", "configured 2", "held"};
    QTest::newRow("missing at the start, plugged later")
        << QStringList{"start", "missing", "plug 1", "configured 1", "held"};
}

// A watched network port: each tracker that comes is configured once, on the
// session that found it, which is held until the server ends it.
void TestProvisionRfc2217::watchConfiguresEachTrackerOnce()
{
    QFETCH(QStringList, steps);
    Ser2net server;
    QVERIFY(server.start(link()));
    Relay relay;
    QVERIFY(relay.listen(server.port));
    Watch w;
    QByteArray expectedOut;
    QList<Plugged *> trackers;
    int configured = 0;
    for (const QString &step : steps) {
        const QString word = step == QLatin1String("seen gone") ? step : step.section(QLatin1Char(' '), 0, 0);
        const int n = step.section(QLatin1Char(' '), 1).toInt();
        const QByteArray imei = "35693803564380" + QByteArray::number(n);
        if (word == QLatin1String("start")) {
            startWatch(w, {relay.url()});
            if (QTest::currentTestFailed())
                return;
        } else if (word == QLatin1String("plug")) {
            trackers << plug(imei, 0, QString(), &relay);
            QVERIFY(trackers.last());
        } else if (word == QLatin1String("configured")) {
            expectedOut += imei + '\n';
            ++configured;
            QTRY_COMPARE_WITH_TIMEOUT(w.out, expectedOut, 10000);
        } else if (word == QLatin1String("held")) {
            QVERIFY2(secondClientHears(server.port).contains("Port already in use"), w.err.constData());
            QCOMPARE(relay.connections, trackers.last()->connectionsAtLine);
        } else if (word == QLatin1String("unplug")) {
            unplug(trackers.last());
        } else if (word == QLatin1String("seen gone")) {
            QTRY_VERIFY_WITH_TIMEOUT(w.err.contains("Трекер отключён"), 10000);
        } else if (word == QLatin1String("missing")) {
            QTRY_VERIFY_WITH_TIMEOUT(w.err.contains(relay.url().toUtf8() + ": устройство не найдено"), 10000);
        } else {
            QFAIL(qPrintable(step));
        }
    }
    QCOMPARE(stopWatch(w), 0);
    QVERIFY2(w.err.contains(QStringLiteral("Итого: настроено %1, не настроено 0.").arg(configured).toUtf8()),
             w.err.constData());
    for (const Plugged *p : std::as_const(trackers))
        QCOMPARE(p->tracker->lines().size(), 1);
    const auto rows = logRows();
    QCOMPARE(rows.size(), configured);
    for (const QList<QByteArray> &row : rows) {
        QCOMPARE(row.value(1), relay.url().toUtf8());
        QCOMPARE(row.value(4), QByteArray("ok"));
    }
}

void TestProvisionRfc2217::watchTriesAgainEverySecond_data()
{
    QTest::addColumn<QByteArray>("answer");  // what the server says before it closes
    QTest::addColumn<QString>("told");       // what the run says of it, once
    QTest::newRow("device missing at the server")
        << QByteArray("Device open failure: Value or file not found\r\n") << "устройство не найдено";
    QTest::newRow("port held by another client") << QByteArray("Port already in use\r\n") << "занят";
    QTest::newRow("closed without a word")
        << QByteArray() << "сетевой порт недоступен (сервер закрыл соединение";
}

// While the device or the server is not there, the port is connected again
// about once a second: never in a busy loop, never given up, and told once.
void TestProvisionRfc2217::watchTriesAgainEverySecond()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, told);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> connections;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            connections << clock.elapsed();
            client->write(answer);
            client->disconnectFromHost();
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    const QString port = QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.serverPort());
    Watch w;
    startWatch(w, {port});
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(connections.size() >= 4, 20000);
    for (int i = 1; i < connections.size(); ++i) {
        const qint64 gap = connections.at(i) - connections.at(i - 1);
        QVERIFY2(gap >= 800 && gap <= 3000, qPrintable(QStringLiteral("%1 ms between tries").arg(gap)));
    }
    QCOMPARE(stopWatch(w), 0);
    QCOMPARE(QString::fromUtf8(w.err).count(QStringLiteral("%1: ").arg(port) + told), 1);
    QVERIFY2(w.err.contains("Итого: настроено 0, не настроено 0."), w.err.constData());
    QCOMPARE(logRows().size(), 0);
}

void TestProvisionRfc2217::watchWaitsForItsServer_data()
{
    QTest::addColumn<bool>("startedFirst");  // the server was there when the run began
    QTest::newRow("not started yet") << false;
    // While it was away, the tracker was swapped: the one found when it is back is configured.
    QTest::newRow("stopped while a tracker was held") << true;
}

// A server that is not there (nothing listens) is connected to again until
// it is, with one message for the whole time.
void TestProvisionRfc2217::watchWaitsForItsServer()
{
    QFETCH(bool, startedFirst);
    Ser2net server;
    QByteArray expectedOut;
    Watch w;
    Plugged *first = nullptr;
    if (startedFirst) {
        first = plug("356938035643801");
        QVERIFY(first);
        QVERIFY(server.start(link()));
        startWatch(w, {server.url()});
        if (QTest::currentTestFailed())
            return;
        expectedOut = "356938035643801\n";
        QTRY_COMPARE_WITH_TIMEOUT(w.out, expectedOut, 10000);
        server.stop();
        unplug(first);
    } else {
        const QString port = freePort();
        startWatch(w, {QStringLiteral("rfc2217://127.0.0.1:%1").arg(port)});
        if (QTest::currentTestFailed())
            return;
        server.port = port;
    }
    // Refused, or (a server on its way out still takes the look that follows a
    // session it ended) gone after the tracker was seen to go.
    const QByteArray told = server.url().toUtf8() + ": сетевой порт недоступен";
    QTRY_VERIFY2_WITH_TIMEOUT(w.err.contains(told), w.err.constData(), 10000);
    Plugged *next = plug("356938035643802");
    QVERIFY(next);
    QVERIFY(server.start(link(), QString(), server.port));
    expectedOut += "356938035643802\n";
    QTRY_COMPARE_WITH_TIMEOUT(w.out, expectedOut, 15000);
    QCOMPARE(stopWatch(w), 0);
    QVERIFY2(w.err.count(told) == 1, w.err.constData());
    QCOMPARE(next->tracker->lines().size(), 1);
    if (first)
        QCOMPARE(first->tracker->lines().size(), 1);
    QCOMPARE(logRows().size(), startedFirst ? 2 : 1);
}

// A network port and a local one in one watch, as several local ones are.
void TestProvisionRfc2217::watchBesideALocalPort()
{
    Ser2net server;
    QVERIFY(server.start(link()));
    const QString local = dir->filePath(QStringLiteral("local"));
    Watch w;
    startWatch(w, {server.url(), local});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(plug("356938035643801"));
    QVERIFY(plug("356938035643802", 0, local));
    QTRY_COMPARE_WITH_TIMEOUT(w.out.count('\n'), 2, 10000);
    QVERIFY2(w.out.contains("356938035643801\t" + server.url().toUtf8() + '\n'), w.out.constData());
    QVERIFY2(w.out.contains("356938035643802\t" + local.toUtf8() + '\n'), w.out.constData());
    QCOMPARE(stopWatch(w, SIGINT), 0);
    QVERIFY2(w.err.contains("Итого: настроено 2, не настроено 0."), w.err.constData());
    QCOMPARE(logRows().size(), 2);
}

void TestProvisionRfc2217::watchOverTls_data()
{
    QTest::addColumn<QString>("ca");
    QTest::addColumn<int>("status");
    QTest::newRow("the server's CA") << "ca.pem" << 0;
    // A port that fails is a row, once, however often it is tried again.
    QTest::newRow("another CA") << "other.pem" << 2;
}

void TestProvisionRfc2217::watchOverTls()
{
    QFETCH(QString, ca);
    QFETCH(int, status);
    QVERIFY(makeTlsKeys(dir->path()));
    Plugged *p = plug("356938035643801");
    QVERIFY(p);
    Ser2net server;
    QVERIFY(server.start(link(), tlsLayers(dir->path())));
    Watch w;
    startWatch(w, {QStringLiteral("--cacert"), dir->filePath(ca), server.url(QStringLiteral("rfc2217s"))});
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(w.err.contains("[1] "), 10000);
    QCOMPARE(stopWatch(w), status);
    QCOMPARE(w.out, status == 0 ? QByteArray("356938035643801\n") : QByteArray());
    QCOMPARE(p->tracker->lines().size(), status == 0 ? 1 : 0);
    const auto rows = logRows();
    QCOMPARE(rows.size(), 1);
    // A reason with a comma is quoted: only what it holds is looked at.
    QVERIFY2(rows.at(0).value(4).contains(status == 0 ? "ok" : "port-error: сетевой порт недоступен"),
             rows.at(0).value(4).constData());
    if (status != 0)
        QVERIFY2(w.err.contains("Итого: настроено 0, не настроено 1."), w.err.constData());
}

void TestProvisionRfc2217::watchStopped_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("configured");
    QTest::newRow("waiting for the device, SIGTERM") << "device missing" << int(SIGTERM) << 0;
    QTest::newRow("waiting for the device, SIGINT") << "device missing" << int(SIGINT) << 0;
    QTest::newRow("waiting for the device, SIGHUP") << "device missing" << int(SIGHUP) << 0;
    QTest::newRow("waiting for the server, SIGTERM") << "server missing" << int(SIGTERM) << 0;
    QTest::newRow("a tracker held, SIGHUP") << "held" << int(SIGHUP) << 1;
    // The tracker sent the line is judged and logged first.
    QTest::newRow("a tracker in hand, SIGINT") << "in hand" << int(SIGINT) << 1;
}

// A stop ends a network watch as it ends a local one: at once while it
// waits, after the tracker in hand, with the summary.
void TestProvisionRfc2217::watchStopped()
{
    QFETCH(QString, when);
    QFETCH(int, signalNumber);
    QFETCH(int, configured);
    Ser2net server;
    Plugged *p = nullptr;
    if (when == QLatin1String("held") || when == QLatin1String("in hand")) {
        p = plug("356938035643801", when == QLatin1String("in hand") ? 300 : 0);
        QVERIFY(p);
    }
    Watch w;
    if (when == QLatin1String("server missing")) {
        startWatch(w, {QStringLiteral("rfc2217://127.0.0.1:%1").arg(freePort())});
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(w.err.contains("никто не принимает соединений"), 10000);
    } else {
        QVERIFY(server.start(link()));
        startWatch(w, {server.url()});
        if (QTest::currentTestFailed())
            return;
    }
    if (when == QLatin1String("device missing"))
        QTRY_VERIFY_WITH_TIMEOUT(w.err.contains("устройство не найдено"), 10000);
    if (when == QLatin1String("held"))
        QTRY_COMPARE_WITH_TIMEOUT(w.out, QByteArray("356938035643801\n"), 10000);
    if (when == QLatin1String("in hand")) {
        QSignalSpy line(p->tracker.get(), &SimTracker::lineReceived);
        QVERIFY(line.wait(10000));
    }
    QCOMPARE(stopWatch(w, signalNumber), 0);
    QVERIFY2(w.err.contains(QStringLiteral("Итого: настроено %1, не настроено 0.").arg(configured).toUtf8()),
             w.err.constData());
    QCOMPARE(w.out, configured ? QByteArray("356938035643801\n") : QByteArray());
    QCOMPARE(logRows().size(), configured);
    if (p)
        QCOMPARE(p->tracker->lines().size(), 1);
}

QTEST_GUILESS_MAIN(TestProvisionRfc2217)
#include "tst_provision_rfc2217.moc"
