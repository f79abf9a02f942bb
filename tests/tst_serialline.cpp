/*
 * Drives the serial link end to end against simulated trackers on pseudo-terminals that a bench
 * creates, links and numbers as COM ports. The tests open a SerialLine on a device, check the
 * termios the device really carries, and check the failures an open reports. They then run
 * TrackerSave through its synchronous failures and its asynchronous outcomes. Lock handling is
 * checked with other processes that hold a flock or leave lock files in several formats and under
 * link names. The last tests cover the wording of port reports and how PortMap and PortWatcher
 * keep COM numbers stable as devices come and go.
 */
#include "ptybench.h"
#include "workdir.h"

#include "link/comname.h"
#include "link/discovery.h"
#include "link/portwatcher.h"
#include "link/serialline.h"
#include "link/trackerline.h"
#include "link/trackersave.h"

#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <termios.h>

// Registering ProbedPort and LineSettings as metatypes lets QTest data columns and QFETCH carry
// them. DeviceOf gives the map tests a plain value to compare whole maps with.
Q_DECLARE_METATYPE(ProbedPort)
Q_DECLARE_METATYPE(LineSettings)
using DeviceOf = QMap<int, QString>;  // COM number → device

// The serial line (settings applied and read back on every open, failures
// returned, other programs' locks), the Save unit's outcomes, discovery and
// the texts that report a port.
class TestSerialLine : public QObject
{
    Q_OBJECT

private slots:
    // Each slot ending in _data only fills a table of rows. QTest then runs the slot of the same
    // name once for each row.
    void sendsAndReceives();
    void settingsAppliedOnEveryOpen_data();
    void settingsAppliedOnEveryOpen();
    void differences_data();
    void differences();
    void openFails_data();
    void openFails();
    void closedLineDoesNoHarm();
    void vanishedDeviceClosesTheLine();
    void saveOutcome_data();
    void saveOutcome();
    void saveOnPortThatFails_data();
    void saveOnPortThatFails();
    void saveStartedFromItsOutcome();
    void saveRefusesWhatCannotBeSent_data();
    void saveRefusesWhatCannotBeSent();
    void openPortIsLockedAgainstOthers();
    void lockFiles_data();
    void lockFiles();
    void lockUnderAnotherName_data();
    void lockUnderAnotherName();
    void deadOwnerThatCannotBeRemoved_data();
    void deadOwnerThatCannotBeRemoved();
    void probeDevice_data();
    void probeDevice();
    void describe_data();
    void describe();
    void noPermissionOutsideDialout();
    void leftoverNotice_data();
    void leftoverNotice();
    void noPortReport_data();
    void noPortReport();
    void naturalOrder();
    void mapUpdate_data();
    void mapUpdate();
    void mapUpdateWithSystemNumbers();
    void watcherFollowsDirectory();
    void watcherFollowsDirectoryThatGoes();
};

// The device's termios as another program would read it, not through the line.
static termios deviceTermios(const QString &pty)
{
    // Zero-initialised, so a failed open returns all-zero flags and speed, and every comparison
    // made on it then fails instead of reading garbage.
    termios t{};
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    // O_NONBLOCK keeps the open from waiting.
    const int fd = ::open(QFile::encodeName(pty).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // On a failed open the zeroed struct is returned unchanged, with no error raised here.
    if (fd >= 0) {
        ::tcgetattr(fd, &t);
        ::close(fd);
    }
    return t;
}

// One command line goes out and one reply comes back: the tracker must see the exact bytes
// written, and the reply must reach the line's reader.
void TestSerialLine::sendsAndReceives()
{
    Bench bench;
    // The bench makes the tracker that COM1 leads to. A null pointer means it could not be made,
    // and the test stops.
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    SerialLine line;
    // devicePath is the bench's link to the device, not the pseudo-terminal itself, so the open
    // goes through a link.
    const PortStatus status = line.open(tracker->devicePath(), TrackerLineSettings);
    // On failure, describe() puts the status in words into the test log.
    QVERIFY2(status.kind == PortStatus::Kind::Free, qPrintable(status.describe()));
    QVERIFY(line.isOpen());

    QSignalSpy lines(tracker, &SimTracker::lineReceived);
    QByteArray received;
    // The received signal carries no data. Each notification drains the line with readAll, so
    // replies that arrive in several reads are joined.
    connect(&line, &SerialLine::received, this, [&] { received += line.readAll(); });
    // The second argument bounds how long the write may take.
    const SerialLine::WriteResult written = line.write("!a,b\r\n", 5000);
    QVERIFY2(written.ok, qPrintable(written.failure.words()));
    // sent counts bytes: '!', 'a', ',', 'b', CR and LF make 6.
    QCOMPARE(written.sent, 6);
    QVERIFY(lines.wait(5000));
    QCOMPARE(lines.at(0).at(0).toByteArray(), QByteArray("!a,b\r\n"));
    // QTRY spins the event loop, which lets the received handler run. The simulated reply is 15
    // digits, the same length saveOutcome counts as an IMEI.
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("356938035643809"), 5000);

    line.close();
    QVERIFY(!line.isOpen());
}

// Whatever another program left on the port, an open puts the tracker's
// settings on the device itself. (A pseudo-terminal keeps 8 bits without
// parity whatever it is asked: data bits and parity are read back all the
// same, and differences() shows how they are reported.)
void TestSerialLine::settingsAppliedOnEveryOpen_data()
{
    // leftover selects a case in the switch below. Each row spoils one part of the device's
    // settings before the line opens it.
    QTest::addColumn<int>("leftover");
    QTest::newRow("9600 baud") << 0;
    QTest::newRow("two stop bits") << 2;
    QTest::newRow("canonical with echo") << 3;
    QTest::newRow("CR to LF, LF to CR LF") << 4;
    QTest::newRow("hardware flow control") << 5;
}

void TestSerialLine::settingsAppliedOnEveryOpen()
{
    QFETCH(int, leftover);
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);

    // The pseudo-terminal is opened directly, bypassing the line, to leave settings on it the way
    // another program would.
    const int fd = ::open(QFile::encodeName(tracker->ptyPath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    termios t{};
    QCOMPARE(::tcgetattr(fd, &t), 0);
    // Each case sets one thing the tracker's settings forbid. The checks in the loop then prove
    // the open undid it.
    switch (leftover) {
    case 0: ::cfsetspeed(&t, B9600); break;
    case 2: t.c_cflag |= CSTOPB; break;
    case 3: t.c_lflag |= ICANON | ECHO; break;
    case 4: t.c_iflag |= ICRNL; t.c_oflag |= OPOST | ONLCR; break;
    case 5: t.c_cflag |= CRTSCTS; break;
    }
    // TCSANOW applies the settings at once. They stay on the device after the close, for the next
    // opener to meet.
    QCOMPARE(::tcsetattr(fd, TCSANOW, &t), 0);
    ::close(fd);

    // The test's own opens stay out of the way: two opens in a row, the first closed.
    for (int open = 0; open < 2; ++open) {
        // The line is destroyed at the end of each pass, which closes it. The second pass
        // therefore checks an open that follows the test's own close.
        SerialLine line;
        const PortStatus status = line.open(tracker->devicePath(), TrackerLineSettings);
        QVERIFY2(status.kind == PortStatus::Kind::Free, qPrintable(status.describe()));
        // currentSettings is empty on a closed line, so an empty result here means the open did
        // not really hold the device.
        const std::optional<LineSettings> read = line.currentSettings();
        QVERIFY(read);
        // The settings are compared through their described text. The two texts match only when
        // every reported setting agrees.
        QCOMPARE(read->describe(), TrackerLineSettings.describe());

        // A second descriptor reads what the device itself carries, independently of the line's
        // own view of it.
        const termios device = deviceTermios(tracker->ptyPath());
        QCOMPARE(::cfgetospeed(&device), speed_t(B115200));
        // The mask covers data size, parity, stop bits and RTS/CTS. Only CS8 may remain: 8 data
        // bits, no parity, one stop bit, no hardware flow control.
        QCOMPARE(int(device.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS)), int(CS8));
        // Raw mode has no line editing and no echo, no CR-to-LF translation on input, and no
        // output processing.
        QCOMPARE(int(device.c_lflag & (ICANON | ECHO)), 0);
        QCOMPARE(int(device.c_iflag & ICRNL), 0);
        QCOMPARE(int(device.c_oflag & OPOST), 0);
    }
}

// The fields are brace-initialised in order: baud, data bits, parity, stop bits, and whether the
// line is raw. A default LineSettings gives no differences, so it equals TrackerLineSettings in
// everything reported.
void TestSerialLine::differences_data()
{
    using P = LineSettings::Parity;
    using D = LineSettings::DataBits;
    using S = LineSettings::StopBits;
    QTest::addColumn<LineSettings>("found");
    QTest::addColumn<QString>("said");  // empty: none
    QTest::newRow("the same") << LineSettings{} << QString();
    QTest::newRow("9600") << LineSettings{9600, D::Eight, P::None, S::One, true} << "скорость 9600 бод вместо 115200";
    // A baud of 0 has no number to quote, so the text only says that the speed is not 115200.
    QTest::newRow("a speed without a number") << LineSettings{0, D::Eight, P::None, S::One, true} << "скорость не 115200 бод";
    // Several differences are joined with commas in a fixed order: data bits, parity, stop bits,
    // then the byte conversions of a line that is not raw.
    QTest::newRow("7E2, not raw") << LineSettings{115200, D::Seven, P::Even, S::Two, false}
                                  << "7 бит данных вместо 8, с контролем чётности, стоповых бит 2 вместо 1, "
                                     "система преобразует байты (эхо, CR и LF)";
}

void TestSerialLine::differences()
{
    QFETCH(LineSettings, found);
    QFETCH(QString, said);
    // The expected settings come first and the settings found second. An empty string means
    // nothing differs.
    QCOMPARE(LineSettings::differences(TrackerLineSettings, found), said);
}

void TestSerialLine::openFails_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("kind");
    // The kind is carried as an int, so the column needs no metatype for the enum.
    QTest::newRow("device gone") << "gone" << int(PortStatus::Kind::Missing);
    QTest::newRow("held by another program") << "held" << int(PortStatus::Kind::InUse);
    QTest::newRow("a file, not a terminal") << "file" << int(PortStatus::Kind::Refused);
}

void TestSerialLine::openFails()
{
    QFETCH(QString, how);
    QFETCH(int, kind);
    Bench bench;
    // COM2's tracker: any number the bench has will do here.
    SimTracker *tracker = bench.add(2);
    QVERIFY(tracker);
    QString device = tracker->devicePath();
    // Another holder of the device, with its flock and its lock file.
    SerialLine other;
    // vanish removes the device, so the path now leads nowhere.
    if (how == "gone") {
        tracker->vanish();
    } else if (how == "held") {
        // A second line in this same process takes the device first. Its flock and lock file must
        // make the next open report InUse.
        QCOMPARE(other.open(tracker->devicePath(), TrackerLineSettings).kind, PortStatus::Kind::Free);
    } else if (how == "file") {
        // A plain file in the bench directory opens but cannot take terminal settings, so the open
        // reports Refused.
        device = bench.dir.filePath(QStringLiteral("plain"));
        writeFile(device, "not a terminal");
    }
    SerialLine line;
    const PortStatus status = line.open(device, TrackerLineSettings);
    QCOMPARE(int(status.kind), kind);
    // The status names the path exactly as it was given, link or not.
    QCOMPARE(status.device, device);
    QVERIFY(!line.isOpen());

    // Nothing stays recorded: once the cause has gone, the next open succeeds.
    if (how == "held") {
        // The same line object that failed now opens. A failed open must leave nothing behind that
        // blocks a later one.
        other.close();
        QCOMPARE(line.open(device, TrackerLineSettings).kind, PortStatus::Kind::Free);
        QVERIFY(line.isOpen());
    }
}

// A line that was never opened must be harmless. readAll gives nothing, close does nothing, write
// reports Closed with 0 bytes sent, and there are no settings to read.
void TestSerialLine::closedLineDoesNoHarm()
{
    SerialLine line;
    QCOMPARE(line.readAll(), QByteArray());
    line.close();
    const SerialLine::WriteResult written = line.write("x", 1000);
    QVERIFY(!written.ok);  // nothing is sent on a closed line
    QCOMPARE(written.sent, 0);
    QCOMPARE(written.failure.kind, LineFault::Kind::Closed);
    QVERIFY(!line.currentSettings());
}

// A device that disappears while open must close the line and report it through the failed signal.
void TestSerialLine::vanishedDeviceClosesTheLine()
{
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    SerialLine line;
    QCOMPARE(line.open(tracker->devicePath(), TrackerLineSettings).kind, PortStatus::Kind::Free);
    int notifications = 0;
    // notifications counts every received signal. The test expects none, because the device's
    // disappearance must not be passed on as data.
    connect(&line, &SerialLine::received, this, [&] { ++notifications; line.readAll(); });
    QSignalSpy failed(&line, &SerialLine::failed);
    tracker->vanish();
    QVERIFY(failed.wait(5000));
    QVERIFY(!line.isOpen());
    // The first argument of failed is a LineFault wrapped in a QVariant. A device that is gone is
    // reported as NoResponse.
    QCOMPARE(failed.at(0).at(0).value<LineFault>().kind, LineFault::Kind::NoResponse);
    // Nothing more comes from a closed line, however many events are handled.
    QCoreApplication::processEvents();
    // After the event loop has run, still no data notification and no second failure have arrived.
    QCOMPARE(notifications, 0);
    QCOMPARE(failed.size(), 1);
}

// Each row sets how the simulated tracker answers and into how many pieces it splits the answer.
// It also gives the outcome expected and the number of reply bytes kept.
void TestSerialLine::saveOutcome_data()
{
    using R = SimTracker::Reply;
    using K = SaveOutcome::Kind;
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("replyBytes");
    // A 15-byte reply counts as a configured tracker. It still counts when it arrives in three
    // pieces, which the Save joins into one reply.
    QTest::newRow("IMEI") << int(R::Imei) << 1 << int(K::Configured) << 15;
    QTest::newRow("IMEI in three pieces") << int(R::Imei) << 3 << int(K::Configured) << 15;
    // 15 digits plus CR LF make 17 bytes. Nothing is trimmed, so the length is wrong.
    QTest::newRow("IMEI with CR LF") << int(R::ImeiCrLf) << 1 << int(K::WrongLength) << 17;
    // With no answer, the outcome is NoAnswer and the reply is empty.
    QTest::newRow("silence") << int(R::Silence) << 1 << int(K::NoAnswer) << 0;
    // A flood is cut at TrackerSave::ReplyCap bytes, and that length is also wrong.
    QTest::newRow("flood, capped") << int(R::Flood) << 1 << int(K::WrongLength) << int(TrackerSave::ReplyCap);
}

void TestSerialLine::saveOutcome()
{
    QFETCH(int, reply);
    QFETCH(int, pieces);
    QFETCH(int, kind);
    QFETCH(int, replyBytes);
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    SimTracker::Options options;
    options.reply = SimTracker::Reply(reply);
    options.pieces = pieces;
    options.pauseMs = 20;
    // The options take effect on the tracker before the Save starts, so the first reply already
    // follows them.
    tracker->setOptions(options);

    TrackerSave save;
    QSignalSpy sent(&save, &TrackerSave::lineSent);
    QSignalSpy finished(&save, &TrackerSave::finished);
    const TrackerSettings values = TrackerSettings::defaults();
    // start sends the line before it returns: lineSent has already fired once and the Save is
    // still running, waiting for the reply.
    save.start(bench.ports, 1, values);
    QCOMPARE(sent.size(), 1);
    QVERIFY(save.isRunning());
    // The outcome itself arrives later through the event loop, within the 10000 bound.
    QVERIFY(finished.wait(10000));
    const SaveOutcome outcome = finished.at(0).at(0).value<SaveOutcome>();
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.reply.size(), replyBytes);
    // bytesSent is the whole line TrackerLine builds from the values. The tracker received exactly
    // that line and no other.
    QCOMPARE(outcome.bytesSent, TrackerLine::line(values).size());
    QCOMPARE(tracker->lines(), QList<QByteArray>{TrackerLine::line(values)});
    // Once finished has fired, the Save is idle and its port is closed.
    QVERIFY(!save.isRunning());
    QVERIFY(!save.isPortOpen());
    // One Save, one outcome.
    QCoreApplication::processEvents();
    // Further event handling must not deliver a second outcome.
    QCOMPARE(finished.size(), 1);
}

void TestSerialLine::saveOnPortThatFails_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("kind");
    // The bench has only COM1, so COM4 maps to no device at all.
    QTest::newRow("COM number without a device") << "unmapped" << int(PortStatus::Kind::Missing);
    QTest::newRow("device gone") << "gone" << int(PortStatus::Kind::Missing);
    // The holder here is a separate process holding a flock on the pseudo-terminal, not a line in
    // this process.
    QTest::newRow("held by another program") << "held" << int(PortStatus::Kind::InUse);
}

// A port that fails is reported before start() returns, and nothing is sent.
void TestSerialLine::saveOnPortThatFails()
{
    QFETCH(QString, how);
    QFETCH(int, kind);
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    std::unique_ptr<OtherProcess> other;
    int comNumber = 1;
    if (how == "unmapped") {
        // A number without a device: the lookup itself fails.
        comNumber = 4;
    } else if (how == "gone") {
        tracker->vanish();
    } else {
        // running confirms the other process actually holds the flock before the Save tries the
        // device.
        other = std::make_unique<OtherProcess>(OtherProcess::Kind::Flocking, tracker->ptyPath());
        QVERIFY(other->running);
    }
    TrackerSave save;
    QSignalSpy sent(&save, &TrackerSave::lineSent);
    QSignalSpy finished(&save, &TrackerSave::finished);
    // No wait is needed. The failure must already have been emitted when start returns.
    save.start(bench.ports, comNumber, TrackerSettings::defaults());
    QCOMPARE(finished.size(), 1);
    const SaveOutcome outcome = finished.at(0).at(0).value<SaveOutcome>();
    // The port's own status travels inside the outcome, so a front end can tell a missing device
    // from a held one.
    QCOMPARE(outcome.kind, SaveOutcome::Kind::PortFailed);
    QCOMPARE(int(outcome.status.kind), kind);
    QCOMPARE(outcome.bytesSent, 0);
    QCOMPARE(sent.size(), 0);
    QVERIFY(!save.isRunning());
    QVERIFY(!save.isPortOpen());
    QVERIFY(tracker->lines().isEmpty());
}

// A front end may start the next Save from the outcome of the last: the
// closing of the first must not close the second.
void TestSerialLine::saveStartedFromItsOutcome()
{
    // The first outcome starts a second Save from inside the finished handler. The closing that
    // follows the first Save must leave the second one's port open.
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    TrackerSave save;
    QList<SaveOutcome> outcomes;
    connect(&save, &TrackerSave::finished, this, [&](const SaveOutcome &o) {
        outcomes << o;
        // Only the first outcome restarts the Save, so exactly two run.
        if (outcomes.size() == 1)
            save.start(bench.ports, 1, TrackerSettings::defaults());
    });
    save.start(bench.ports, 1, TrackerSettings::defaults());
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 10000);
    QCOMPARE(outcomes.at(1).kind, SaveOutcome::Kind::Configured);
    // Both Saves reached the tracker, one line each.
    QCOMPARE(tracker->lines().size(), 2);
}

void TestSerialLine::saveRefusesWhatCannotBeSent_data()
{
    // The field is an index into TrackerSettings::Fields, in file order: two phone numbers follow
    // the first, then the APN, address, port, login and password.
    QTest::addColumn<int>("field");  // in TrackerSettings::Fields
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("comNumber");
    // The index of each field that a row changes.
    const int phone2 = 1, apn = 3, port = 5, password = 7;
    // clang-format off
    QTest::newRow("comma in the APN") << apn << "inter,net" << 1;
    QTest::newRow("line feed in the password") << password << "p\nw" << 1;
    QTest::newRow("server port 0") << port << "0" << 1;
    QTest::newRow("server port 99999") << port << "99999" << 1;
    // 07777 is a valid number, but the window would send 7777. Because what is sent would differ
    // from what is stored, it is refused.
    QTest::newRow("server port the window would send as 7777") << port << "07777" << 1;
    // Leading blanks the window would drop are refused in the same way.
    QTest::newRow("number the window would send without its blanks") << phone2 << "  222" << 1;
    // Refused before the port is looked up: no word of a missing port.
    QTest::newRow("COM number without a device") << apn << "inter,net" << 4;
    // clang-format on
}

// Values that cannot go to the tracker as they are never reach the line,
// whichever front end (or none) has let them through: nothing is opened.
void TestSerialLine::saveRefusesWhatCannotBeSent()
{
    // The refusal here must not depend on a front end: TrackerSave checks the values itself.
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(int, comNumber);
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    TrackerSettings values = TrackerSettings::defaults();
    // Fields holds pointers to QString members, so .* assigns the one field the row names.
    values.*TrackerSettings::Fields.at(size_t(field)).value = value;
    // Two passes: the empty path starts by COM number through the bench's ports, the other starts
    // on the device path directly. Both entry points must refuse.
    for (const QString &port : {QString(), tracker->ptyPath()}) {
        TrackerSave save;
        QSignalSpy sent(&save, &TrackerSave::lineSent);
        QSignalSpy finished(&save, &TrackerSave::finished);
        if (port.isEmpty())
            save.start(bench.ports, comNumber, values);
        else
            save.start(port, values);
        // A refusal, like a failed port, is reported before start returns.
        QCOMPARE(finished.size(), 1);
        const SaveOutcome outcome = finished.at(0).at(0).value<SaveOutcome>();
        QCOMPARE(outcome.kind, SaveOutcome::Kind::Refused);
        // The refusal names the field by the same member pointer and keeps the value exactly as
        // given.
        QVERIFY(outcome.refusal.value == TrackerSettings::Fields.at(size_t(field)).value);
        QCOMPARE(outcome.refusal.stored, value);
        QCOMPARE(outcome.bytesSent, 0);
        QCOMPARE(sent.size(), 0);
        QVERIFY(!save.isRunning());
        QVERIFY(!save.isPortOpen());
    }
    // Neither pass got a line through to the tracker.
    QVERIFY(tracker->lines().isEmpty());
}

// Programs that lock the device (picocom) must see that we have it open.
void TestSerialLine::openPortIsLockedAgainstOthers()
{
    // The lock must be seen from another process and in a lock directory, and both must be
    // released on close.
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    // The path is taken as bytes before the fork. The child then only calls open, flock and _exit.
    const QByteArray pty = tracker->ptyPath().toLocal8Bit();
    // 0: the child got the lock; 1: it was held; 2: no device.
    auto childTakesLock = [&pty] {
        // The child tries a non-blocking exclusive flock and reports through its exit code, which
        // the parent reads back.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(pty.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd < 0)
                ::_exit(2);
            ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        // Starting at -1, a child that did not exit normally yields -1, which matches none of the
        // expected codes.
        int status = -1;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // A lock directory that is not there is passed over for the next.
    const LockDirectories locks({bench.dir.filePath(QStringLiteral("no-such-directory")), bench.lockDir()});
    SerialLine line;
    QCOMPARE(line.open(tracker->devicePath(), TrackerLineSettings).kind, PortStatus::Kind::Free);
    // While the line is open, another process's flock is refused, so the child exits with 1.
    QCOMPARE(childTakesLock(), 1);
    // The lock file that minicom and Qt programs look for, named for the
    // device the link leads to, with this process's PID on its first line.
    const QString lockFile = QDir(bench.lockDir())
                                 .filePath(QStringLiteral("LCK..") + tracker->ptyPath().mid(5).replace('/', '_'));
    // mid(5) drops "/dev/" and slashes become underscores, so /dev/pts/3 gives LCK..pts_3. The
    // file's first line is this process's PID in decimal.
    QCOMPARE(readFile(lockFile).split('\n').value(0), QByteArray::number(QCoreApplication::applicationPid()));
    line.close();
    // After close the flock is free again and the lock file is gone.
    QCOMPARE(childTakesLock(), 0);
    QVERIFY(!QFile::exists(lockFile));
}

static QByteArray binaryPid(qint32 pid)
{
    // The qint32's four bytes in host order, the binary form of a lock file.
    return QByteArray(reinterpret_cast<const char *>(&pid), sizeof pid);
}

// Lock file contents as other programs leave them; PID 1 always lives.
void TestSerialLine::lockFiles_data()
{
    // The holder is the text the found description must end with. An empty holder means the file
    // holds nothing.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("holder");  // empty: no hold
    // This process's own PID, which must not count as another program's hold.
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    // The ASCII form: the PID right-aligned in ten columns, then a newline.
    QTest::newRow("ASCII, live") << QByteArray("         1\n") << QStringLiteral("(PID 1)");
    QTest::newRow("binary, live") << binaryPid(1) << QStringLiteral("(PID 1)");
    // The three-line form: PID, program name and host. On this host the program name goes before
    // the PID.
    QTest::newRow("Qt format, live") << QByteArray("1\nsome-program\n") + QSysInfo::machineHostName().toUtf8() + '\n'
                                     << QStringLiteral("some-program (PID 1)");
    // A PID on another host cannot be checked here. It still counts as a hold, with the host
    // named, and removeDeadLocks keeps the file.
    QTest::newRow("Qt format, another host") << QByteArray("99999999\nprog\nelsewhere.example\n")
                                             << QStringLiteral("prog (PID 99999999, elsewhere.example)");
    QTest::newRow("binary whose bytes read as text") << binaryPid(0x0A34) << QString();  // "4\n\0\0": PID 2612, not 4
    // A PID that names no process holds nothing, and removeDeadLocks removes the file.
    QTest::newRow("ASCII, no such process") << QByteArray("  99999999\n") << QString();
    // The rows from here on hold nothing. None of them counts as a dead lock either, so each file
    // is left exactly as written.
    QTest::newRow("this process") << self + '\n' << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("no number") << QByteArray("locked\n") << QString();
    QTest::newRow("PID 0") << QByteArray("0\n") << QString();
    QTest::newRow("negative") << QByteArray("-1\n") << QString();
}

void TestSerialLine::lockFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, holder);
    // kill with signal 0 only tests whether the process exists. If a process 2612 lives, the row's
    // premise fails and the row is skipped.
    if (QByteArray(QTest::currentDataTag()).startsWith("binary whose") && ::kill(0x0A34, 0) == 0)
        QSKIP("PID 2612 lives here");
    // A fresh temporary directory is the only lock directory searched.
    QTemporaryDir locks;
    const QString device = QStringLiteral("/dev/ttyS0");
    const QString path = locks.filePath(QStringLiteral("LCK..ttyS0"));
    writeFile(path, content);
    // The lock name comes from the device: /dev/ttyS0 is looked up as LCK..ttyS0.
    const std::optional<QString> found = PortLock::lockFileHolder(device, {locks.path()});
    QCOMPARE(found.has_value(), !holder.isEmpty());
    if (found)
        QVERIFY2(found->endsWith(holder), qPrintable(*found));
    // A lock of a process that ended is recovered; a hold, or what does not
    // read as a lock at all, stays as it is.
    const bool dead = QByteArray(QTest::currentDataTag()).startsWith("binary whose")
                      || QByteArray(QTest::currentDataTag()).contains("no such process");
    // Files that are kept must stay byte for byte as written.
    PortLock::removeDeadLocks(device, {locks.path()});
    QCOMPARE(QFile::exists(path), !dead);
    if (!dead)
        QCOMPARE(readFile(path), content);
}

void TestSerialLine::lockUnderAnotherName_data()
{
    // Each row says which folder holds the link whose name the lock file bears, and whether that
    // link leads to the device opened.
    QTest::addColumn<QString>("folder");  // where the link whose name the lock has lives: by-id, by-path, bench
    QTest::addColumn<bool>("sameDevice");  // the link leads to the device opened, not to another
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("opened");  // what the line is given: pty (the device itself), link (the bench's COM1)

    QTest::newRow("minicom on a by-id link, the device opened") << "by-id" << true << true << "pty";
    QTest::newRow("minicom on a by-id link, a link opened") << "by-id" << true << true << "link";
    QTest::newRow("minicom on a by-path link") << "by-path" << true << true << "pty";
    QTest::newRow("minicom on another link beside the one given") << "bench" << true << true << "link";
    QTest::newRow("a by-id link of another device") << "by-id" << false << true << "pty";
    // The lock names the right device, but its owner has ended, so it holds nothing.
    QTest::newRow("an ended program's lock on a by-id link") << "by-id" << true << false << "pty";
}

// Another program holds the device through a link, its lock file named for
// the link as minicom names it (LCK.. and the link's own name, its ASCII PID):
// every name the device has is looked at, whatever the line is given.
void TestSerialLine::lockUnderAnotherName()
{
    QFETCH(QString, folder);
    QFETCH(bool, sameDevice);
    QFETCH(bool, live);
    QFETCH(QString, opened);
    Bench bench;
    SimTracker *tracker = bench.add(1);
    // A second tracker gives the link a device other than the one opened.
    SimTracker *other = bench.add(2);
    QVERIFY(tracker && other);
    const QString byId = bench.dir.filePath(QStringLiteral("by-id"));
    const QString byPath = bench.dir.filePath(QStringLiteral("by-path"));
    QVERIFY(QDir().mkpath(byId) && QDir().mkpath(byPath));
    // The by-id and by-path folders are given as the folders where links to devices are looked
    // for.
    const LinkDirectories links({byId, byPath});

    // Each folder gets a link name typical of it. The by-path name contains colons, which go into
    // the lock name unchanged.
    const QString linkName = folder == "bench" ? QStringLiteral("tracker")
                             : folder == "by-id" ? QStringLiteral("usb-Quorvel_Tracker_A50285BI-if00-port0")
                                                 : QStringLiteral("pci-0000:00:14.0-usb-0:2:1.0-port0");
    const QString linkDir = folder == "bench" ? bench.dir.path() : folder == "by-id" ? byId : byPath;
    // The link leads to the tracker that is opened, or to the other one.
    QVERIFY(QFile::link((sameDevice ? tracker : other)->ptyPath(), QDir(linkDir).filePath(linkName)));
    // The owner process supplies a PID that is either still alive or already ended.
    OtherProcess minicom(live ? OtherProcess::Kind::Live : OtherProcess::Kind::Dead);
    QVERIFY(minicom.pid > 0);
    const QString lockPath = QDir(bench.lockDir()).filePath(QStringLiteral("LCK..") + linkName);
    // Ten-column ASCII PID and a newline: PID 4242 becomes six blanks, "4242" and "\n".
    const QByteArray lock = QByteArray::number(minicom.pid).rightJustified(10, ' ') + '\n';
    writeFile(lockPath, lock);

    SerialLine line;
    // Either the pseudo-terminal itself or the bench's link to it is opened. The lock must be
    // found by either route.
    const PortStatus status =
        line.open(opened == "pty" ? tracker->ptyPath() : tracker->devicePath(), TrackerLineSettings);
    // The device is held only when the link leads to the opened device and its owner lives.
    if (sameDevice && live) {
        QCOMPARE(status.kind, PortStatus::Kind::InUse);
        // The owner is a run of this test program, so its name is the one reported.
        QCOMPARE(status.holder, QStringLiteral("tst_serialline (PID %1)").arg(minicom.pid));
        QVERIFY(!line.isOpen());
        // A live owner's lock file is never touched.
        QCOMPARE(readFile(lockPath), lock);  // present and unchanged
    } else {
        QCOMPARE(status.kind, PortStatus::Kind::Free);
        QVERIFY(line.isOpen());
        // A lock file under another device's link stays. One whose owner has ended is removed.
        QCOMPARE(QFile::exists(lockPath), live);  // another device's stays; an ended program's is recovered
    }
}

void TestSerialLine::deadOwnerThatCannotBeRemoved_data()
{
    // Sticky means the lock file belongs to another user in a sticky folder. Read-only means the
    // folder does not allow removal.
    QTest::addColumn<QString>("directory");  // sticky (another user's file), read-only
    QTest::addColumn<QString>("name");       // own: the name this program gives its lock; link: a by-id link's
    QTest::addColumn<bool>("live");
    QTest::newRow("a killed root run's lock in a sticky folder") << "sticky" << "own" << false;
    QTest::newRow("minicom's lock of a link in a sticky folder") << "sticky" << "link" << false;
    QTest::newRow("an ended program's lock in a read-only folder") << "read-only" << "own" << false;
    QTest::newRow("a live owner in a sticky folder") << "sticky" << "own" << true;
    QTest::newRow("a live owner in a read-only folder") << "read-only" << "own" << true;
}

// A lock of a process that has ended, which this user may not remove, holds
// nothing: the port opens (the flock and the exclusive mode guard it), is not
// called busy, and the leftover is named so that it can be removed by hand.
// A live owner is still respected. Root is made to meet the same refusal.
void TestSerialLine::deadOwnerThatCannotBeRemoved()
{
    QFETCH(QString, directory);
    QFETCH(QString, name);
    QFETCH(bool, live);
    // Making a file owned by another user needs root, so without root the sticky rows are skipped.
    if (directory == "sticky" && ::geteuid() != 0)
        QSKIP("another user's lock file needs root to be made");
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    const QString byId = bench.dir.filePath(QStringLiteral("by-id"));
    QVERIFY(QDir().mkpath(byId));
    const QString link = QStringLiteral("usb-Quorvel_Tracker_A50285BI-if00-port0");
    QVERIFY(QFile::link(tracker->ptyPath(), QDir(byId).filePath(link)));
    const LinkDirectories links({byId});

    OtherProcess owner(live ? OtherProcess::Kind::Live : OtherProcess::Kind::Dead);
    QVERIFY(owner.pid > 0);
    // The own name follows the pseudo-terminal path, as in openPortIsLockedAgainstOthers. The link
    // name is LCK.. followed by the by-id link's name.
    const QString lockName = name == "own" ? QStringLiteral("LCK..") + tracker->ptyPath().mid(5).replace('/', '_')
                                           : QStringLiteral("LCK..") + link;
    // The own form is the three-line format with this host. The link form is the ten-column ASCII
    // PID.
    const QByteArray lock = name == "own" ? QByteArray::number(owner.pid) + "\nvelmora-provision\n"
                                                + QSysInfo::machineHostName().toUtf8() + '\n'
                                          : QByteArray::number(owner.pid).rightJustified(10, ' ') + '\n';
    const QString locks = bench.dir.filePath(QStringLiteral("run-lock"));
    const QString lockPath = QDir(locks).filePath(lockName);
    // leave places the lock file where it cannot be removed. Only the sticky case may fail to be
    // set up here, and the test is then skipped.
    UnremovableLocks left(locks, directory);
    if (!left.leave(lockName, lock)) {
        QVERIFY2(directory == "sticky", "a read-only folder could not be made");
        QSKIP("the lock file cannot be given to another user here (a user namespace without that user)");
    }
    // While this object lives, the removal below is meant to fail even for root.
    const WithoutOverride asTechnician;
    // This proves the premise: the lock file cannot be removed.
    QVERIFY2(!QFile::remove(lockPath), "the test cannot make a lock file that stays");

    // Probed (the window's list, --list) and opened (Save) alike.
    auto runLock = std::make_unique<LockDirectories>(QStringList{locks});
    // probeDevice and the open both run while the run-lock folder is the lock directory.
    const PortStatus probed = ::probeDevice(tracker->ptyPath());
    SerialLine line;
    const PortStatus status = line.open(tracker->ptyPath(), TrackerLineSettings);
    // Dropping the lock directories before the checks. The file has to be unchanged either way.
    runLock.reset();
    QCOMPARE(readFile(lockPath), lock);
    // A live owner's lock is respected in this folder too: both probe and open report InUse.
    if (live) {
        QCOMPARE(probed.kind, PortStatus::Kind::InUse);
        QCOMPARE(status.kind, PortStatus::Kind::InUse);
        QVERIFY(!line.isOpen());
        return;
    }
    QCOMPARE(probed.kind, PortStatus::Kind::Free);
    QCOMPARE(status.kind, PortStatus::Kind::Free);
    QVERIFY(line.isOpen());
    // A Leftover pairs the lock file's path with the PID it names.
    const QList<PortStatus::Leftover> leftover{{lockPath, owner.pid}};
    QCOMPARE(probed.leftovers, leftover);
    QCOMPARE(status.leftovers, leftover);
    // The notice gives a sudo rm command for the exact path and names the PID. It never calls the
    // port busy.
    const QString notice = status.notice();
    QVERIFY2(notice.contains(QStringLiteral("sudo rm ") + lockPath), qPrintable(notice));
    QVERIFY2(notice.contains(QString::number(owner.pid)), qPrintable(notice));
    QVERIFY2(!notice.contains(QStringLiteral("занят")), qPrintable(notice));
    // Leftovers do not change the port's own description: it reads as free.
    QCOMPARE(status.describe(), tracker->ptyPath() + QStringLiteral(": свободен"));

    // Still guarded while open: a program that locks the device is refused.
    SerialLine second;
    // A second open of the same device, while the first is open, is refused through the flock and
    // exclusive mode, not through the lock file.
    QCOMPARE(second.open(tracker->ptyPath(), TrackerLineSettings).kind, PortStatus::Kind::InUse);
    line.close();
    // Closing does not remove the leftover either.
    QCOMPARE(readFile(lockPath), lock);
}

void TestSerialLine::probeDevice_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("kind");
    QTest::newRow("free") << "free" << int(PortStatus::Kind::Free);
    QTest::newRow("gone") << "gone" << int(PortStatus::Kind::Missing);
    QTest::newRow("flock held by another process") << "flock" << int(PortStatus::Kind::InUse);
    QTest::newRow("lock file of a live process") << "lockfile" << int(PortStatus::Kind::InUse);
}

// One device probed now, as the companion program does; a held device is not opened.
void TestSerialLine::probeDevice()
{
    QFETCH(QString, how);
    QFETCH(int, kind);
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    std::unique_ptr<OtherProcess> other;
    // The lock file is named for COM1, the name the bench's device path gives.
    const QString lock = QDir(bench.lockDir()).filePath("LCK..COM1");
    if (how == "gone") {
        tracker->vanish();
    } else if (how == "flock") {
        other = std::make_unique<OtherProcess>(OtherProcess::Kind::Flocking, tracker->ptyPath());
        QVERIFY(other->running);
    } else if (how == "lockfile") {
        // PID 1 in the ten-column ASCII form, a process that always lives.
        writeFile(lock, "         1\n");
    }
    const PortStatus status = ::probeDevice(tracker->devicePath());
    QCOMPARE(int(status.kind), kind);
    QCOMPARE(status.device, tracker->devicePath());
    // A flock holder is named by program and PID, here this test program run as the other process.
    if (how == "flock")
        QCOMPARE(status.holder, QStringLiteral("tst_serialline (PID %1)").arg(other->pid));
    if (how == "lockfile") {
        QVERIFY2(status.holder.endsWith(QStringLiteral("(PID 1)")), qPrintable(status.holder));
        // A probe only reads. It leaves the lock file exactly as it found it.
        QCOMPARE(readFile(lock), QByteArray("         1\n"));
    }
}

void TestSerialLine::describe_data()
{
    using K = PortStatus::Kind;
    QTest::addColumn<PortStatus>("status");
    QTest::addColumn<QString>("text");
    // A status is given as kind, device, holder text and fault, in that order.
    QTest::newRow("free") << PortStatus{K::Free, "/dev/ttyUSB0", {}, {}} << "/dev/ttyUSB0: свободен";
    QTest::newRow("missing") << PortStatus{K::Missing, "/dev/ttyUSB0", {}, LineFault::system(ENOENT, SystemError::When::Opening)}
                             << "/dev/ttyUSB0: устройство не найдено";
    // Permission refused on a path not shown to be outside dialout: the hint is to join that
    // group.
    QTest::newRow("no permission: names the fix")
        << PortStatus{K::NoPermission, "/dev/ttyUSB0", {}, LineFault::system(EACCES, SystemError::When::Opening)}
        << "/dev/ttyUSB0: нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите в систему заново";
    QTest::newRow("in use, holder known") << PortStatus{K::InUse, "/dev/ttyS0", "minicom (PID 1234)", {}}
                                          << "/dev/ttyS0: занят другой программой: minicom (PID 1234)";
    QTest::newRow("in use, holder unknown") << PortStatus{K::InUse, "/dev/ttyS0", {}, {}}
                                            << "/dev/ttyS0: занят другой программой";
    QTest::newRow("line parameters refused")
        << PortStatus{K::Refused, "/dev/ttyS1", {}, LineFault::system(EINVAL, SystemError::When::Opening)}
        << "/dev/ttyS1: не принимает параметры линии (недопустимый параметр)";
    // The system's code is worded in Russian, like the rest of the line.
    QTest::newRow("refused, system words")
        << PortStatus{K::Refused, "/dev/ttyS1", {}, LineFault::system(EIO, SystemError::When::Opening)}
        << "/dev/ttyS1: не принимает параметры линии (ошибка ввода-вывода)";
    // EPROTO has no wording of its own, so the text gives its number and the system's strerror
    // text.
    QTest::newRow("refused, an error number without words of its own")
        << PortStatus{K::Refused, "/dev/ttyS1", {}, LineFault::system(EPROTO, SystemError::When::Opening)}
        << QStringLiteral("/dev/ttyS1: не принимает параметры линии (системная ошибка %1 (%2))")
               .arg(EPROTO)
               .arg(QString::fromLocal8Bit(std::strerror(EPROTO)));
    // A SettingsKept fault carries the settings the device kept. Its words are the same as
    // differences() gives for 9600 found.
    QTest::newRow("refused, other settings kept")
        << PortStatus{K::Refused, "/dev/ttyS1", {}, [] {
                          LineFault f;
                          f.kind = LineFault::Kind::SettingsKept;
                          f.found.baud = 9600;
                          return f;
                      }()}
        << "/dev/ttyS1: не принимает параметры линии (скорость 9600 бод вместо 115200)";
    // With no fault there is nothing to put in parentheses.
    QTest::newRow("refused, no words") << PortStatus{K::Refused, "/dev/ttyS1", {}, {}}
                                       << "/dev/ttyS1: не принимает параметры линии";
}

void TestSerialLine::describe()
{
    QFETCH(PortStatus, status);
    QFETCH(QString, text);
    QCOMPARE(status.describe(), text);
}

// A device refused that is not the dialout group's (root:root 0600): joining
// dialout would not help, so the hint names the owner and the mode instead.
void TestSerialLine::noPermissionOutsideDialout()
{
    // A regular file in a temporary directory stands in for the device, so its owner and group are
    // those of whoever runs the test.
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB7"));
    QFile file(device);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Owner read and write only, which is mode 0600.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileInfo info(device);
    // The test needs a group other than dialout. It checks this before relying on it.
    QVERIFY(info.group() != QLatin1String("dialout"));
    const QString text =
        PortStatus{PortStatus::Kind::NoPermission, device, {}, LineFault::system(EACCES, SystemError::When::Opening)}.describe();
    // The hint begins with the owner, the group and the octal mode of the device.
    QVERIFY2(
        text.startsWith(QStringLiteral("%1: нет прав доступа. Устройство принадлежит %2:%3 с правами 0600")
                            .arg(device, info.owner(), info.group())),
        qPrintable(text));
    // Joining a group would not help here, so the adduser advice must not appear.
    QVERIFY2(!text.contains(QLatin1String("adduser")), qPrintable(text));
}

void TestSerialLine::leftoverNotice_data()
{
    QTest::addColumn<QList<PortStatus::Leftover>>("leftovers");
    QTest::addColumn<QString>("text");
    // No leftovers means no notice at all.
    QTest::newRow("none") << QList<PortStatus::Leftover>{} << QString();
    // A single leftover is worded in the singular, and the command removes just that file.
    QTest::newRow("one") << QList<PortStatus::Leftover>{{"/run/lock/LCK..ttyS0", 4242}}
                         << "файл блокировки /run/lock/LCK..ttyS0 (PID 4242) остался от программы, которая уже "
                            "завершилась, и порт не занимает; удалить его не хватает прав, удалите его командой: "
                            "sudo rm /run/lock/LCK..ttyS0";
    // The command is one to copy: a name the shell would split or expand is quoted.
    QTest::newRow("two, one that needs quoting")
        << QList<PortStatus::Leftover>{{"/run/lock/LCK..ttyS0", 7}, {"/tmp/LCK..my tracker's", 8}}
        << "файлы блокировки /run/lock/LCK..ttyS0 (PID 7), /tmp/LCK..my tracker's (PID 8) остались от программ, "
           "которые уже завершились, и порт не занимают; удалить их не хватает прав, удалите их командой: "
           "sudo rm /run/lock/LCK..ttyS0 '/tmp/LCK..my tracker'\\''s'";
}

// What is said of lock files left by ended processes: the file, the PID, and
// the command that removes them; never that the port is held.
void TestSerialLine::leftoverNotice()
{
    QFETCH(QList<PortStatus::Leftover>, leftovers);
    QFETCH(QString, text);
    // A free status. Its leftovers are set afterwards so that only they vary from row to row.
    PortStatus status(PortStatus::Kind::Free, QStringLiteral("/dev/ttyS0"));
    status.leftovers = leftovers;
    QCOMPARE(status.notice(), text);
    // However many leftovers there are, the port itself is still described as free.
    QCOMPARE(status.describe(), QStringLiteral("/dev/ttyS0: свободен"));
}

void TestSerialLine::noPortReport_data()
{
    using K = PortStatus::Kind;
    QTest::addColumn<QList<ProbedPort>>("probed");
    QTest::addColumn<QString>("text");
    // An empty probe list means no serial device was found at all.
    QTest::newRow("no serial device")
        << QList<ProbedPort>{}
        << "COM-порт не выбран. Последовательные порты не найдены. Подключите трекер кабелем USB; если он "
           "подключён, проверьте кабель и разъём (кабель только для зарядки не передаёт данные). Порт появится "
           "в списке сам, перезапускать Velmora не нужно. Ничего не отправлено.";
    // When every port probed is free, the report only asks for one to be chosen.
    QTest::newRow("ports listed, none skipped")
        << QList<ProbedPort>{{1, {K::Free, "/dev/ttyS0", {}, {}}}, {2, {K::Free, "/dev/ttyS1", {}, {}}}}
        << "COM-порт не выбран: выберите порт от COM1 до COM9 в списке. Ничего не отправлено.";
    // Each port that failed gets a line, "COMn — " followed by its describe() text. The advice
    // that follows is to free the port or fix the rights.
    QTest::newRow("all skipped")
        << QList<ProbedPort>{{1, {K::NoPermission, "/dev/ttyUSB0", {}, LineFault::system(EACCES, SystemError::When::Opening)}},
                             {3, {K::InUse, "/dev/ttyS0", "picocom (PID 77)", {}}}}
        << "COM-порт не выбран. Не открылись:\n"
           "COM1 — /dev/ttyUSB0: нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите в систему заново\n"
           "COM3 — /dev/ttyS0: занят другой программой: picocom (PID 77)\n\n"
           "Освободите порт или исправьте права и снова нажмите Save: порт, который откроется, появится в "
           "списке. Ничего не отправлено.";
    // Some ports failed and others are free: the failures are listed and a free port is offered
    // instead.
    QTest::newRow("one skipped, one listed")
        << QList<ProbedPort>{{1, {K::Missing, "/dev/ttyUSB0", {}, {}}}, {2, {K::Free, "/dev/ttyS1", {}, {}}}}
        << "COM-порт не выбран. Не открылись:\n"
           "COM1 — /dev/ttyUSB0: устройство не найдено\n\n"
           "Или выберите порт от COM1 до COM9 в списке. Ничего не отправлено.";
}

void TestSerialLine::noPortReport()
{
    QFETCH(QList<ProbedPort>, probed);
    QFETCH(QString, text);
    // The global noPortReport builds the whole text from the probe list.
    QCOMPARE(::noPortReport(probed), text);
}

void TestSerialLine::naturalOrder()
{
    // The prefixes are compared as text and the trailing digits as numbers, so ttyUSB2 comes
    // before ttyUSB10.
    QStringList names{"ttyUSB10", "ttyS0", "ttyUSB2", "ttyACM1", "ttyUSB0", "ttyACM0"};
    std::sort(names.begin(), names.end(), PortMap::naturalLess);
    QCOMPARE(names, (QStringList{"ttyACM0", "ttyACM1", "ttyS0", "ttyUSB0", "ttyUSB2", "ttyUSB10"}));
    // A name is not less than itself, as std::sort requires.
    QVERIFY(!PortMap::naturalLess("ttyS1", "ttyS1"));
    // 01 against 2 compares as 1 against 2, so the leading zero does not put ttyS01 after ttyS2.
    QVERIFY(PortMap::naturalLess("ttyS01", "ttyS2"));
}

// Devices come and go under a map taken earlier: no number ever moves to
// another device while its own is present.
void TestSerialLine::mapUpdate_data()
{
    QTest::addColumn<DeviceOf>("before");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<DeviceOf>("after");
    QTest::addColumn<QList<int>>("added");
    QTest::addColumn<QList<int>>("removed");
    QTest::newRow("nothing changed")
        << DeviceOf{{1, "ttyS0"}, {2, "ttyUSB0"}} << QStringList{"ttyS0", "ttyUSB0"}
        << DeviceOf{{1, "ttyS0"}, {2, "ttyUSB0"}} << QList<int>{} << QList<int>{};
    // A new device takes the next free number: 2.
    QTest::newRow("plugged in: the next number")
        << DeviceOf{{1, "ttyS0"}} << QStringList{"ttyS0", "ttyUSB0"}
        << DeviceOf{{1, "ttyS0"}, {2, "ttyUSB0"}} << QList<int>{2} << QList<int>{};
    // ttyACM0 sorts before ttyUSB0, yet it gets 2, and ttyUSB0 keeps 1.
    QTest::newRow("plugged in, sorting first: the others stay")
        << DeviceOf{{1, "ttyUSB0"}} << QStringList{"ttyACM0", "ttyUSB0"}
        << DeviceOf{{1, "ttyUSB0"}, {2, "ttyACM0"}} << QList<int>{2} << QList<int>{};
    // Number 2 is freed and ttyUSB1 keeps 3. Nothing is renumbered.
    QTest::newRow("pulled out: its number is freed, the others stay")
        << DeviceOf{{1, "ttyACM0"}, {2, "ttyUSB0"}, {3, "ttyUSB1"}} << QStringList{"ttyACM0", "ttyUSB1"}
        << DeviceOf{{1, "ttyACM0"}, {3, "ttyUSB1"}} << QList<int>{} << QList<int>{2};
    // The new devices in sorted order fill the lowest free numbers: ttyUSB7 takes 2, and ttyUSB8
    // takes 4 because 3 is taken.
    QTest::newRow("a new device takes the lowest free number")
        << DeviceOf{{1, "ttyACM0"}, {3, "ttyUSB1"}} << QStringList{"ttyACM0", "ttyUSB1", "ttyUSB7", "ttyUSB8"}
        << DeviceOf{{1, "ttyACM0"}, {2, "ttyUSB7"}, {3, "ttyUSB1"}, {4, "ttyUSB8"}} << QList<int>{2, 4}
        << QList<int>{};
    // The number of the device that left goes to the one that came, so 2 is both removed and
    // added.
    QTest::newRow("one out, another in at once")
        << DeviceOf{{1, "ttyS0"}, {2, "ttyUSB0"}} << QStringList{"ttyS0", "ttyUSB1"}
        << DeviceOf{{1, "ttyS0"}, {2, "ttyUSB1"}} << QList<int>{2} << QList<int>{2};
    // With no devices left, every number is removed and the map is empty.
    QTest::newRow("all gone") << DeviceOf{{1, "ttyS0"}} << QStringList{} << DeviceOf{} << QList<int>{}
                              << QList<int>{1};
}

void TestSerialLine::mapUpdate()
{
    QFETCH(DeviceOf, before);
    QFETCH(QStringList, present);
    QFETCH(DeviceOf, after);
    QFETCH(QList<int>, added);
    QFETCH(QList<int>, removed);
    PortMap map;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        map.bind(it.key(), {it.value(), QString()});
    QList<PortMap::Entry> entries;
    for (const QString &device : present)
        entries.append(PortMap::Entry(device, QStringLiteral("about ") + device));
    const PortMap::Change change = map.update(entries);
    DeviceOf now;
    // numbers() lists the numbers that are bound after the update.
    for (const int n : map.numbers()) {
        now.insert(n, map.entry(n).device);
        QCOMPARE(map.entry(n).description, QStringLiteral("about ") + map.entry(n).device);
    }
    QCOMPARE(now, after);
    QCOMPARE(change.added, added);
    QCOMPARE(change.removed, removed);
}

// Where the system numbers its ports (Windows), a new port takes its own
// COM number, and one whose number is taken the lowest free.
void TestSerialLine::mapUpdateWithSystemNumbers()
{
    // As Windows' port source reads a device.
    const auto systemNumber = [](const PortMap::Entry &e) { return comNumber(e.device).value_or(0); };
    // Each Entry here is built from the device alone.
    PortMap map;
    // COM3 is bound to 3 before the update.
    map.bind(3, {QStringLiteral("COM3")});
    // COM3 keeps 3 and COM7 takes its own 7. /dev/other has no system number (0), so it takes the
    // lowest free number, 1. The added list is {1, 7}.
    PortMap::Change change = map.update({{QStringLiteral("COM3")}, {QStringLiteral("COM7")}, {QStringLiteral("/dev/other")}}, systemNumber);
    QCOMPARE(change.added, (QList<int>{1, 7}));
    QCOMPARE(map.entry(7).device, QStringLiteral("COM7"));
    QCOMPARE(map.entry(1).device, QStringLiteral("/dev/other"));
    // All three earlier devices are gone, and COM5 takes its own number 5.
    change = map.update({{QStringLiteral("COM5")}}, systemNumber);
    QCOMPARE(change.removed, (QList<int>{1, 3, 7}));
    QCOMPARE(change.added, QList<int>{5});
}

// Links to pseudo-terminals made and removed in a directory of the test's
// own: each change is seen without polling, and the numbers hold.
void TestSerialLine::watcherFollowsDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString devices = dir.filePath(QStringLiteral("devices"));
    QVERIFY(QDir().mkpath(devices));
    const auto link = [&](const char *name) { return QDir(devices).filePath(QLatin1String(name)); };
    // Simulated trackers made without a bench: each opens its own pseudo-terminal and is linked in
    // by hand.
    SimTracker first, second, third;
    QVERIFY(first.openPty() && first.linkAs(link("ttyV1")));

    // Only names matching ttyV* in the directory count as ports.
    const PortSource source = PortSource::directory(devices, {QStringLiteral("ttyV*")});
    PortMap map;
    // The map is filled once before the watcher takes it, so ttyV1 starts as 1.
    map.update(source.list());
    // looked reports each look with the numbers added first and the numbers removed second.
    PortWatcher watcher(map, source);
    QSignalSpy looked(&watcher, &PortWatcher::looked);
    const auto deviceOf = [&watcher] {
        DeviceOf now;
        for (const int n : watcher.ports().numbers())
            now.insert(n, watcher.ports().entry(n).device);
        return now;
    };
    QCOMPARE(deviceOf(), (DeviceOf{{1, link("ttyV1")}}));

    // Sorts before the first: still takes the next number.
    QVERIFY(second.openPty() && second.linkAs(link("ttyV0")));
    // ttyV0 sorts before ttyV1 but still takes the next number, 2.
    QTRY_COMPARE_WITH_TIMEOUT(deviceOf(), (DeviceOf{{1, link("ttyV1")}, {2, link("ttyV0")}}), 10000);
    // The latest look reports 2 as added.
    QCOMPARE(looked.last().at(0).value<QList<int>>(), QList<int>{2});

    first.vanish();
    QTRY_COMPARE_WITH_TIMEOUT(deviceOf(), (DeviceOf{{2, link("ttyV0")}}), 10000);
    // The latest look reports 1 as removed, while ttyV0 keeps 2.
    QCOMPARE(looked.last().at(1).value<QList<int>>(), QList<int>{1});

    // A name the filter leaves out is not a port.
    QVERIFY(QFile::link(second.ptyPath(), QDir(devices).filePath(QStringLiteral("other"))));
    // ttyV9 takes the freed 1. The link named other does not match the filter and is ignored.
    QVERIFY(third.openPty() && third.linkAs(link("ttyV9")));
    QTRY_COMPARE_WITH_TIMEOUT(deviceOf(), (DeviceOf{{1, link("ttyV9")}, {2, link("ttyV0")}}), 10000);
}

// udev removes /dev/serial/by-id with the last USB device and makes it again
// with the next: the watcher follows it through its parent, and a link made
// again under the same name is another device.
void TestSerialLine::watcherFollowsDirectoryThatGoes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString byId = dir.filePath(QStringLiteral("serial/by-id"));
    const QString name = QDir(byId).filePath(QStringLiteral("usb-Tracker-if00"));
    // The watcher starts with an empty map and a directory that does not exist yet.
    PortWatcher watcher(PortMap(), PortSource::directory(byId));
    QSignalSpy looked(&watcher, &PortWatcher::looked);
    const auto devices = [&watcher] {
        QStringList now;
        for (const int n : watcher.ports().numbers())
            now << watcher.ports().entry(n).device;
        return now;
    };

    SimTracker first, second, third;
    // The directory is made only after the watcher exists, so the watcher must notice that it
    // appeared.
    QVERIFY(QDir().mkpath(byId));
    QVERIFY(first.openPty() && first.linkAs(name));
    QTRY_COMPARE_WITH_TIMEOUT(devices(), QStringList{name}, 10000);
    // An entry's serial is the link's own file name.
    QCOMPARE(watcher.ports().entry(1).serial, QStringLiteral("usb-Tracker-if00"));

    first.vanish();
    // The whole serial folder goes, as udev removes it with the last USB device.
    QVERIFY(QDir(dir.filePath(QStringLiteral("serial"))).removeRecursively());
    // The watcher must see that its directory is gone and drop the port.
    QTRY_COMPARE_WITH_TIMEOUT(devices(), QStringList{}, 10000);
    QVERIFY(QDir().mkpath(byId));
    QVERIFY(second.openPty() && second.linkAs(name));
    QTRY_COMPARE_WITH_TIMEOUT(devices(), QStringList{name}, 10000);

    // Replaced in one step: the name never goes, yet its device is another.
    looked.clear();
    QVERIFY(third.openPty());
    const QString aside = dir.filePath(QStringLiteral("aside"));
    // The new link is made under another name first, so that the rename can move it into place.
    QVERIFY(QFile::link(third.ptyPath(), aside));
    // rename replaces the old link in one step, so the name is never missing.
    QCOMPARE(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(name).constData()), 0);
    // One look reports 1 as removed and added again: the same name now leads to another device.
    QTRY_VERIFY_WITH_TIMEOUT(!looked.isEmpty() && looked.last().at(1).value<QList<int>>() == QList<int>{1}, 10000);
    QCOMPARE(looked.last().at(0).value<QList<int>>(), QList<int>{1});
    QCOMPARE(devices(), QStringList{name});
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSerialLine)
#include "tst_serialline.moc"
