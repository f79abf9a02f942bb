#include "ptybench.h"

#include "link/mscomm.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

class TestMSComm : public QObject
{
    Q_OBJECT

private slots:
    void sendsAndReceives();
    void openFails_data();
    void openFails();
    void closedPortOperationsDoNoHarm();
    void portNumberFixedWhileOpen();
    void vanishedDeviceClosesThePort();
    void naturalOrder();
};

static void prepare(MSComm &comm, int port)
{
    comm.clearError();
    comm.setSettings(QStringLiteral("115200,N,8,1"));
    comm.setCommPort(port);
    comm.setRThreshold(1);
    comm.setInBufferSize(16);
    comm.setInputLen(0);
}

void TestMSComm::sendsAndReceives()
{
    Bench bench;
    SimTracker *tracker = bench.add(1);
    MSComm comm(bench.ports);
    prepare(comm, 1);
    comm.setPortOpen(true);
    QVERIFY2(!comm.hasFailed(), qPrintable(comm.failure()));
    QVERIFY(comm.portOpen());

    QSignalSpy lines(tracker, &SimTracker::lineReceived);
    QByteArray received;
    connect(&comm, &MSComm::onComm, this, [&] { received += comm.input(); });
    comm.setOutput("!a,");
    comm.setOutput("b\r\n");
    QVERIFY(lines.wait(5000));
    QCOMPARE(lines.at(0).at(0).toByteArray(), QByteArray("!a,b\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("356938035643809"), 5000);

    comm.setPortOpen(false);
    QVERIFY(!comm.portOpen());
    QVERIFY(!comm.hasFailed());
}

void TestMSComm::openFails_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("COM0 names no port") << "port0";
    QTest::newRow("no such COM number") << "unmapped";
    QTest::newRow("device gone") << "gone";
    QTest::newRow("held by another program") << "held";
    QTest::newRow("line parameters refused") << "settings";
}

void TestMSComm::openFails()
{
    QFETCH(QString, how);
    Bench bench;
    SimTracker *tracker = bench.add(2);
    MSComm comm(bench.ports);
    prepare(comm, 2);
    QSerialPort other;
    if (how == "port0") {
        comm.setCommPort(0);
    } else if (how == "unmapped") {
        comm.setCommPort(3);
    } else if (how == "gone") {
        tracker->vanish();
    } else if (how == "held") {
        other.setPortName(tracker->devicePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
    } else if (how == "settings") {
        comm.setSettings(QStringLiteral("115200,Q,8,1"));
        QVERIFY(comm.hasFailed());
        QCOMPARE(comm.settings(), QStringLiteral("115200,N,8,1"));
        return;
    }
    comm.setPortOpen(true);
    QVERIFY(comm.hasFailed());
    QVERIFY(!comm.failure().isEmpty());
    QVERIFY(!comm.portOpen());

    // The failure stays recorded until cleared, and the component stays usable.
    comm.clearError();
    QVERIFY(!comm.hasFailed());
    if (how == "held") {
        other.close();
        comm.setPortOpen(true);
        QVERIFY2(!comm.hasFailed(), qPrintable(comm.failure()));
        QVERIFY(comm.portOpen());
    }
}

void TestMSComm::closedPortOperationsDoNoHarm()
{
    MSComm comm{PortMap()};
    comm.setInBufferCount(0);
    comm.setInputLen(0);
    QCOMPARE(comm.inBufferCount(), 0);
    QCOMPARE(comm.input(), QByteArray());
    comm.setPortOpen(false);
    QVERIFY(!comm.hasFailed());
    comm.setOutput("x");
    QVERIFY(comm.hasFailed());  // nothing is sent on a closed port
}

void TestMSComm::portNumberFixedWhileOpen()
{
    Bench bench;
    bench.add(1);
    bench.add(2);
    MSComm comm(bench.ports);
    prepare(comm, 1);
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    comm.setCommPort(2);
    QVERIFY(comm.hasFailed());
    QCOMPARE(comm.commPort(), 1);
    comm.clearError();
    comm.setInBufferSize(64);
    QVERIFY(comm.hasFailed());
    QCOMPARE(comm.inBufferSize(), 16);
}

void TestMSComm::vanishedDeviceClosesThePort()
{
    Bench bench;
    SimTracker *tracker = bench.add(1);
    MSComm comm(bench.ports);
    prepare(comm, 1);
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    int notifications = 0;
    connect(&comm, &MSComm::onComm, this, [&] { ++notifications; comm.input(); });
    tracker->vanish();
    QTRY_VERIFY_WITH_TIMEOUT(!comm.portOpen(), 5000);
    QVERIFY(comm.hasFailed());
    // Nothing more comes from a closed port.
    QTest::qWait(50);
    QCOMPARE(notifications, 0);
}

void TestMSComm::naturalOrder()
{
    QStringList names{"ttyUSB10", "ttyS0", "ttyUSB2", "ttyACM1", "ttyUSB0", "ttyACM0"};
    std::sort(names.begin(), names.end(), PortMap::naturalLess);
    QCOMPARE(names, (QStringList{"ttyACM0", "ttyACM1", "ttyS0", "ttyUSB0", "ttyUSB2", "ttyUSB10"}));
    QVERIFY(!PortMap::naturalLess("ttyS1", "ttyS1"));
    QVERIFY(PortMap::naturalLess("ttyS01", "ttyS2"));
}

QTEST_GUILESS_MAIN(TestMSComm)
#include "tst_mscomm.moc"
