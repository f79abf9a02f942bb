// velmora-provision on ports served over the network: a real ser2net on
// 127.0.0.1 with the simulated tracker behind it, mixed with local ports in
// one run, and the names it refuses before anything is sent.
#include "link/networkport.h"
#include "simtracker/simtracker.h"
#include "tests/ser2net.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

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

private:
    // Runs the program in the test's directory; the tracker answers from this event loop meanwhile.
    Run run(const QStringList &arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir->path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        p.setProcessEnvironment(env);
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
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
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
    QTest::newRow("watched") << QStringList{"--watch", "rfc2217://127.0.0.1:4001"}
                             << "--watch для сетевых портов";
    QTest::newRow("named twice, plain and TLS")
        << QStringList{"rfc2217://127.0.0.1:4001", "rfc2217s://127.0.0.1:4001"} << "одно устройство";
    // The dry run checks as the run does.
    QTest::newRow("port 0, dry run") << QStringList{"--dry-run", "rfc2217://127.0.0.1:0"}
                                     << "порт — число от 1 до 65535";
    QTest::newRow("--cacert in a watch")
        << QStringList{"--watch", "--cacert", "ca.pem", "rfc2217s://127.0.0.1:4001"}
        << "--cacert не сочетается с --watch";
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

QTEST_GUILESS_MAIN(TestProvisionRfc2217)
#include "tst_provision_rfc2217.moc"
