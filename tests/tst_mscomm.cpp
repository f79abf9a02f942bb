/*
 * Exercises MSComm, a serial component set up through properties (line settings, port number,
 * thresholds, open flag, output and input) that reports problems through hasFailed and failure
 * rather than by throwing, against simulated trackers that Bench puts on pseudo-terminals. The
 * tests cover a send-and-reply round trip, each way opening can fail, the lock other processes
 * see, how PortLock reads and clears lock files, device probing into PortStatus, the texts of
 * describe and noPortReport, and the natural order of PortMap names. Each test builds its own
 * Bench and MSComm. prepare runs before setPortOpen(true), because the port number and input
 * buffer size are refused once the port is open.
 */
#include "ptybench.h"
#include "workdir.h"

#include "link/exchange.h"
#include "link/mscomm.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

// Lets QTest data columns hold PortStatus values and lists of ProbedPort, as the describe and
// noPortReport rows need.
Q_DECLARE_METATYPE(PortStatus)
Q_DECLARE_METATYPE(ProbedPort)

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
    void openPortIsLockedAgainstOthers();
    void lockFiles_data();
    void lockFiles();
    void probeDevice_data();
    void probeDevice();
    void describe_data();
    void describe();
    void noPortReport_data();
    void noPortReport();
    void naturalOrder();
};

// Clears any earlier failure first, so that a later hasFailed check reflects only what follows.
// The receive threshold of 1 and an input length of 0 are what sendsAndReceives relies on: the
// reply comes in through onComm, and each input() call returns what is buffered.
static void prepare(MSComm &comm, int port)
{
    comm.clearError();
    comm.setSettings(QStringLiteral("115200,N,8,1"));
    comm.setCommPort(port);
    comm.setRThreshold(1);
    // portNumberFixedWhileOpen checks that this 16 survives a refused resize.
    comm.setInBufferSize(16);
    comm.setInputLen(0);
}

// Opens COM1 and writes one line in two setOutput calls. The tracker must report the two pieces
// joined as a single line. Its reply is then gathered by appending input() on every onComm.
void TestMSComm::sendsAndReceives()
{
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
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
    // The reply may arrive over several onComm calls, so the test polls until the appended bytes
    // match the whole reply.
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("356938035643809"), 5000);

    comm.setPortOpen(false);
    QVERIFY(!comm.portOpen());
    QVERIFY(!comm.hasFailed());
}

// Each row picks one way to make opening fail. "settings" fails earlier, at setSettings, and never
// reaches setPortOpen.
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
    QVERIFY(tracker);
    MSComm comm(bench.ports);
    prepare(comm, 2);
    // Declared outside the branches so that, in the "held" row, it keeps the device open until the
    // recovery step closes it.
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
        // Q is not a parity letter the component accepts. The refused string must leave the
        // earlier settings in place, so the row ends here without trying to open.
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
    // Shows recovery: once the other holder lets go, the same MSComm opens without being rebuilt.
    if (how == "held") {
        other.close();
        comm.setPortOpen(true);
        QVERIFY2(!comm.hasFailed(), qPrintable(comm.failure()));
        QVERIFY(comm.portOpen());
    }
}

void TestMSComm::closedPortOperationsDoNoHarm()
{
    // Built on an empty PortMap, so no port is ever opened. Reading the input and clearing the
    // buffer do not fail, and neither does closing a port that is already closed. Only setOutput
    // does.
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
    QVERIFY(bench.add(1));
    QVERIFY(bench.add(2));
    MSComm comm(bench.ports);
    prepare(comm, 1);
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    // While the port is open, setCommPort and setInBufferSize are refused. Each sets the failure
    // and keeps the old value (1 and 16). clearError in between makes the second failure come from
    // the resize alone.
    comm.setCommPort(2);
    QVERIFY(comm.hasFailed());
    QCOMPARE(comm.commPort(), 1);
    comm.clearError();
    comm.setInBufferSize(64);
    QVERIFY(comm.hasFailed());
    QCOMPARE(comm.inBufferSize(), 16);
}

// Pulling the device from under an open port must close it and record a failure. The handler
// counts notifications and drains the input, so the test can see that the loss itself raised no
// onComm.
void TestMSComm::vanishedDeviceClosesThePort()
{
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    MSComm comm(bench.ports);
    prepare(comm, 1);
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    int notifications = 0;
    connect(&comm, &MSComm::onComm, this, [&] { ++notifications; comm.input(); });
    tracker->vanish();
    QTRY_VERIFY_WITH_TIMEOUT(!comm.portOpen(), 5000);
    QVERIFY(comm.hasFailed());
    // Nothing more comes from a closed port, however many events are handled.
    QCoreApplication::processEvents();
    QCOMPARE(notifications, 0);
}

// Programs that lock the device (picocom) must see that we have it open.
void TestMSComm::openPortIsLockedAgainstOthers()
{
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    const QByteArray pty = tracker->ptyPath().toLocal8Bit();
    // 0: the child got the lock; 1: it was held; 2: no device.
    auto childTakesLock = [&pty] {
        // The child opens the pty on its own and tries a non-blocking exclusive flock, then
        // reports the result through its exit code. It uses _exit, so it runs none of the Qt or
        // test cleanup it inherited from the parent.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(pty.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd < 0)
                ::_exit(2);
            ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = -1;
        ::waitpid(pid, &status, 0);
        // A child that did not exit normally gives -1, which matches neither expected value.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    MSComm comm(bench.ports);
    prepare(comm, 1);
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    // The flock is refused while MSComm has the port open (1) and granted once it has closed it
    // (0), so closing releases the lock.
    QCOMPARE(childTakesLock(), 1);
    comm.setPortOpen(false);
    QCOMPARE(childTakesLock(), 0);
}

// The PID's raw bytes in native byte order, the form binary lock files take.
static QByteArray binaryPid(qint32 pid)
{
    return QByteArray(reinterpret_cast<const char *>(&pid), sizeof pid);
}

// Lock file contents as other programs leave them; PID 1 always lives.
void TestMSComm::lockFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("holder");  // empty: no hold
    // A lock that names this very process is not counted as another program's hold.
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    QTest::newRow("ASCII, live") << QByteArray("         1\n") << QStringLiteral("(PID 1)");
    QTest::newRow("binary, live") << binaryPid(1) << QStringLiteral("(PID 1)");
    QTest::newRow("Qt format, live") << QByteArray("1\nsome-program\n") + QSysInfo::machineHostName().toUtf8() + '\n'
                                     << QStringLiteral("some-program (PID 1)");
    // A PID on another host cannot be checked, so the lock counts as held, and the holder text
    // names that host.
    QTest::newRow("Qt format, another host") << QByteArray("99999999\nprog\nelsewhere.example\n")
                                             << QStringLiteral("prog (PID 99999999, elsewhere.example)");
    QTest::newRow("binary whose bytes read as text") << binaryPid(0x0A34) << QString();  // "4\n\0\0": PID 2612, not 4
    QTest::newRow("ASCII, no such process") << QByteArray("  99999999\n") << QString();
    QTest::newRow("this process") << self + '\n' << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("no number") << QByteArray("locked\n") << QString();
    QTest::newRow("PID 0") << QByteArray("0\n") << QString();
    QTest::newRow("negative") << QByteArray("-1\n") << QString();
}

void TestMSComm::lockFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, holder);
    // If a process with that PID exists here, kill with signal 0 succeeds, the binary lock would
    // read as live, and the row's expectation would no longer hold.
    if (QByteArray(QTest::currentDataTag()).startsWith("binary whose") && ::kill(0x0A34, 0) == 0)
        QSKIP("PID 2612 lives here");
    QTemporaryDir locks;
    const QString device = QStringLiteral("/dev/ttyS0");
    const QString path = locks.filePath(QStringLiteral("LCK..ttyS0"));
    writeFile(path, content);
    // Only the folder with LCK..ttyS0 is searched for /dev/ttyS0, so the lock name is formed from
    // the device's last path part.
    const std::optional<QString> found = PortLock::lockFileHolder(device, {locks.path()});
    // The found text can carry more in front, such as a program name, so only its end is compared.
    QCOMPARE(found.has_value(), !holder.isEmpty());
    if (found)
        QVERIFY2(found->endsWith(holder), qPrintable(*found));
    // A lock of a process that ended is recovered; a hold, or what does not
    // read as a lock at all, stays as it is.
    const bool dead = QByteArray(QTest::currentDataTag()).startsWith("binary whose")
                      || QByteArray(QTest::currentDataTag()).contains("no such process");
    PortLock::removeDeadLocks(device, {locks.path()});
    QCOMPARE(QFile::exists(path), !dead);
    if (!dead)
        QCOMPARE(readFile(path), content);
}

// Each row puts the device in one state: free, removed, flock-held by a helper process, or named
// in a lock file whose PID lives.
void TestMSComm::probeDevice_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("kind");
    QTest::newRow("free") << "free" << int(PortStatus::Kind::Free);
    QTest::newRow("gone") << "gone" << int(PortStatus::Kind::Missing);
    QTest::newRow("flock held by another process") << "flock" << int(PortStatus::Kind::InUse);
    QTest::newRow("lock file of a live process") << "lockfile" << int(PortStatus::Kind::InUse);
}

// One device probed now, as the companion program does; a held device is not opened.
void TestMSComm::probeDevice()
{
    QFETCH(QString, how);
    QFETCH(int, kind);
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    std::unique_ptr<OtherProcess> other;
    // The lock file is named after the device's COM1 name inside the bench's own lock folder.
    const QString lock = QDir(bench.lockDir()).filePath("LCK..COM1");
    if (how == "gone") {
        tracker->vanish();
    } else if (how == "flock") {
        other = std::make_unique<OtherProcess>(OtherProcess::Kind::Flocking, tracker->ptyPath());
        QVERIFY(other->running);
    } else if (how == "lockfile") {
        writeFile(lock, "         1\n");
    }
    const PortStatus status = ::probeDevice(tracker->devicePath(), {bench.lockDir()});
    QCOMPARE(int(status.kind), kind);
    QCOMPARE(status.device, tracker->devicePath());
    // A flock holder is named by its process: the helper's program name and its PID.
    if (how == "flock")
        QCOMPARE(status.holder, QStringLiteral("tst_mscomm (PID %1)").arg(other->pid));
    if (how == "lockfile") {
        QVERIFY2(status.holder.endsWith(QStringLiteral("(PID 1)")), qPrintable(status.holder));
        // Probing reports a live lock and does not remove or rewrite it.
        QCOMPARE(readFile(lock), QByteArray("         1\n"));
    }
}

void TestMSComm::describe_data()
{
    using K = PortStatus::Kind;
    QTest::addColumn<PortStatus>("status");
    QTest::addColumn<QString>("text");
    // Each Kind adds a fixed phrase after the device path. A system message is shown only for
    // Refused, in parentheses, and in Russian. Missing and NoPermission drop it, and a Refused
    // status with no message gets no parentheses.
    QTest::newRow("free") << PortStatus{K::Free, "/dev/ttyUSB0", {}, {}} << "/dev/ttyUSB0: свободен";
    QTest::newRow("missing") << PortStatus{K::Missing, "/dev/ttyUSB0", {}, "No such file or directory"}
                             << "/dev/ttyUSB0: устройство не найдено";
    QTest::newRow("no permission: names the fix")
        << PortStatus{K::NoPermission, "/dev/ttyUSB0", {}, "Permission denied"}
        << "/dev/ttyUSB0: нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите в систему заново";
    QTest::newRow("in use, holder known") << PortStatus{K::InUse, "/dev/ttyS0", "minicom (PID 1234)", {}}
                                          << "/dev/ttyS0: занят другой программой: minicom (PID 1234)";
    QTest::newRow("in use, holder unknown") << PortStatus{K::InUse, "/dev/ttyS0", {}, {}}
                                            << "/dev/ttyS0: занят другой программой";
    QTest::newRow("line parameters refused") << PortStatus{K::Refused, "/dev/ttyS1", {}, "Unsupported operation"}
                                             << "/dev/ttyS1: не принимает параметры линии (Unsupported operation)";
    // The system's words come in Russian, like the rest of the line.
    QTest::newRow("refused, system words") << PortStatus{K::Refused, "/dev/ttyS1", {}, "Input/output error"}
                                           << "/dev/ttyS1: не принимает параметры линии (ошибка ввода-вывода)";
    QTest::newRow("refused, no words") << PortStatus{K::Refused, "/dev/ttyS1", {}, {}}
                                       << "/dev/ttyS1: не принимает параметры линии";
}

void TestMSComm::describe()
{
    QFETCH(PortStatus, status);
    QFETCH(QString, text);
    QCOMPARE(status.describe(), text);
}

void TestMSComm::noPortReport_data()
{
    using K = PortStatus::Kind;
    QTest::addColumn<QList<ProbedPort>>("probed");
    QTest::addColumn<QString>("text");
    // Skipped ports are listed one per line as "COMn — description". The closing advice changes
    // depending on whether any free port was listed. Every variant ends by saying nothing was
    // sent.
    QTest::newRow("no serial device")
        << QList<ProbedPort>{}
        << "COM-порт не выбран: последовательные порты не найдены. Подключите трекер и запустите Velmora "
           "заново. Ничего не отправлено.";
    QTest::newRow("ports listed, none skipped")
        << QList<ProbedPort>{{1, {K::Free, "/dev/ttyS0", {}, {}}}, {2, {K::Free, "/dev/ttyS1", {}, {}}}}
        << "COM-порт не выбран: выберите порт от COM1 до COM9 в списке. Ничего не отправлено.";
    QTest::newRow("all skipped")
        << QList<ProbedPort>{{1, {K::NoPermission, "/dev/ttyUSB0", {}, "Permission denied"}},
                             {3, {K::InUse, "/dev/ttyS0", "picocom (PID 77)", {}}}}
        << "COM-порт не выбран. При запуске не открылись:\n"
           "COM1 — /dev/ttyUSB0: нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите в систему заново\n"
           "COM3 — /dev/ttyS0: занят другой программой: picocom (PID 77)\n\n"
           "Освободите порт или исправьте права и запустите Velmora заново. Ничего не отправлено.";
    QTest::newRow("one skipped, one listed")
        << QList<ProbedPort>{{1, {K::Missing, "/dev/ttyUSB0", {}, {}}}, {2, {K::Free, "/dev/ttyS1", {}, {}}}}
        << "COM-порт не выбран. При запуске не открылись:\n"
           "COM1 — /dev/ttyUSB0: устройство не найдено\n\n"
           "Или выберите порт от COM1 до COM9 в списке. Ничего не отправлено.";
}

void TestMSComm::noPortReport()
{
    QFETCH(QList<ProbedPort>, probed);
    QFETCH(QString, text);
    QCOMPARE(::noPortReport(probed), text);
}

// Digit runs compare by numeric value, so USB2 sorts before USB10, and ttyS01 before ttyS2 because
// 01 counts as 1. Equal names compare false, as std::sort requires of a strict ordering.
void TestMSComm::naturalOrder()
{
    QStringList names{"ttyUSB10", "ttyS0", "ttyUSB2", "ttyACM1", "ttyUSB0", "ttyACM0"};
    std::sort(names.begin(), names.end(), PortMap::naturalLess);
    QCOMPARE(names, (QStringList{"ttyACM0", "ttyACM1", "ttyS0", "ttyUSB0", "ttyUSB2", "ttyUSB10"}));
    QVERIFY(!PortMap::naturalLess("ttyS1", "ttyS1"));
    QVERIFY(PortMap::naturalLess("ttyS01", "ttyS2"));
}

// No widgets are needed here, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(TestMSComm)
#include "tst_mscomm.moc"
