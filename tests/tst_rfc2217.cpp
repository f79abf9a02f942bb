#include "link/networkline.h"
#include "link/networkport.h"
#include "link/trackerline.h"
#include "link/trackersave.h"
#include "settings/bytetext.h"
#include "simtracker/simtracker.h"

#include "ptybench.h"
#include "ser2net.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The network line against a real ser2net on 127.0.0.1, with the simulated
// tracker on a pseudo-terminal behind it: the tracker checks the speed and
// framing ser2net set on the tty when it was asked over RFC 2217.
namespace {

TrackerSettings values(const QString &password = QStringLiteral("pass"))
{
    TrackerSettings v = TrackerSettings::defaults();
    v.password = password;
    return v;
}

SaveOutcome saveOn(TrackerSave &save, const QString &port, const TrackerSettings &settings = values())
{
    QSignalSpy finished(&save, &TrackerSave::finished);
    save.start(port, settings);
    if (finished.isEmpty() && !finished.wait(20000))
        return {};
    return finished.at(0).at(0).value<SaveOutcome>();
}

// The tracker's line after ser2net's device was closed: the tracker puts its
// pseudo-terminal back to the system's defaults then.
bool waitUntilPortClosed(SimTracker &tracker)
{
    QSignalSpy closed(&tracker, &SimTracker::portClosed);
    return closed.wait(5000);
}

// One file of several: a CA file that names more than one CA.
bool joinFiles(const QStringList &parts, const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QString &part : parts) {
        QFile in(part);
        if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) < 0)
            return false;
    }
    return true;
}

}  // namespace

class TestRfc2217 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void imeiComesBack();
    void iacPassesOnceEachWay();
    void openFails_data();
    void openFails();
    void sessionEnds_data();
    void sessionEnds();
    void reasonKeptThroughReset();
    void frozenServerGetsNoLateLine();
    void silentServerSessionClosedBeforeOutcome();
    void listenedAfterWindowOnlyWhenServerPassedBytes_data();
    void listenedAfterWindowOnlyWhenServerPassedBytes();
    void sameBytesAsPyserial();
    void acknowledgedAsAskedOrNothingSent_data();
    void acknowledgedAsAskedOrNothingSent();
    void tls_data();
    void tls();
    void caFileNarrowsTrust_data();
    void caFileNarrowsTrust();
    void callersLineKept_data();
    void callersLineKept();

private:
    std::unique_ptr<SimTracker> tracker;
    std::unique_ptr<Ser2net> server;
};

void TestRfc2217::init()
{
    tracker = std::make_unique<SimTracker>();
    QVERIFY(tracker->openPty());
    server = std::make_unique<Ser2net>();
}

void TestRfc2217::cleanup()
{
    server.reset();
    if (tracker)
        checkLineSettings(*tracker);
    tracker.reset();
}

void TestRfc2217::imeiComesBack()
{
    QVERIFY(server->start(tracker->ptyPath()));
    QVERIFY(waitUntilPortClosed(*tracker));  // after the fixture's own look
    TrackerSave save;
    const SaveOutcome outcome = saveOn(save, server->url());
    QCOMPARE(int(outcome.kind), int(SaveOutcome::Kind::Configured));
    QCOMPARE(outcome.reply, QByteArray("356938035643809"));
    QCOMPARE(tracker->lines(), QList<QByteArray>{TrackerLine::line(values())});
    QVERIFY(tracker->received().at(0).settingsKnown);
    QCOMPARE(tracker->received().at(0).settings.describe(), QStringLiteral("115200 8N1 raw"));
    QVERIFY(!save.isPortOpen());
}

void TestRfc2217::iacPassesOnceEachWay()
{
    // A password with telnet's IAC byte in it goes to the tracker once, and
    // the tracker's echo of it comes back once.
    QVERIFY(server->start(tracker->ptyPath()));
    QVERIFY(waitUntilPortClosed(*tracker));
    SimTracker::Options options;
    options.reply = SimTracker::Reply::Echo;
    tracker->setOptions(options);
    const TrackerSettings withIac = values(ByteText::decode("p\xff\xffw\xff"));
    const QByteArray line = TrackerLine::line(withIac);
    QCOMPARE(line.count('\xff'), 3);
    TrackerSave save;
    const SaveOutcome outcome = saveOn(save, server->url(), withIac);
    QCOMPARE(tracker->lines(), QList<QByteArray>{line});
    QCOMPARE(outcome.reply, line);
    QCOMPARE(int(outcome.kind), int(SaveOutcome::Kind::WrongLength));
}

void TestRfc2217::openFails_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("words");  // part of what the operator reads

    QTest::newRow("nothing listening")
        << "nothing" << int(PortStatus::Kind::Unreachable) << int(LineFault::Kind::ConnectionRefused)
        << "никто не принимает соединений";
    QTest::newRow("host unknown") << "host" << int(PortStatus::Kind::Unreachable)
                                  << int(LineFault::Kind::HostNotFound)
                                  << "адрес no-such-host.invalid не найден";
    QTest::newRow("device missing at the server")
        << "missing" << int(PortStatus::Kind::Missing) << int(LineFault::Kind::ServerSaid)
        << "устройство не найдено (сервер ответил: «Device open failure: Value or file not found»)";
    QTest::newRow("port in use") << "in use" << int(PortStatus::Kind::InUse)
                                 << int(LineFault::Kind::ServerSaid)
                                 << "занят другой программой (сервер ответил: «Port already in use»)";
}

void TestRfc2217::openFails()
{
    QFETCH(QString, how);
    QFETCH(int, status);
    QFETCH(int, fault);
    QFETCH(QString, words);

    QString port;
    QTcpSocket holder;
    if (how == "nothing") {
        port = QStringLiteral("rfc2217://127.0.0.1:%1").arg(freePort());
    } else if (how == "host") {
        port = QStringLiteral("rfc2217://no-such-host.invalid:2217");
    } else if (how == "missing") {
        QVERIFY(server->start(server->dir.filePath(QStringLiteral("absent"))));
        port = server->url();
    } else {
        QVERIFY(server->start(tracker->ptyPath()));
        QVERIFY(waitUntilPortClosed(*tracker));
        holder.connectToHost(QHostAddress::LocalHost, server->port.toUShort());
        QVERIFY(holder.waitForConnected(5000));
        QVERIFY(holder.waitForReadyRead(5000));  // ser2net has the device open for it
        port = server->url();
    }
    TrackerSave save;
    const SaveOutcome outcome = saveOn(save, port);
    QCOMPARE(int(outcome.kind), int(SaveOutcome::Kind::PortFailed));
    QCOMPARE(int(outcome.status.kind), status);
    QCOMPARE(int(outcome.status.fault.kind), fault);
    QCOMPARE(outcome.status.device, port);
    QVERIFY2(outcome.status.describe().contains(words), qPrintable(outcome.status.describe()));
    QCOMPARE(outcome.bytesSent, 0);
    QVERIFY(!save.isPortOpen());
    QVERIFY(tracker->lines().isEmpty());
}

void TestRfc2217::sessionEnds_data()
{
    QTest::addColumn<bool>("serverGoes");
    QTest::addColumn<int>("fault");
    QTest::newRow("device gone") << false << int(LineFault::Kind::DeviceGone);
    QTest::newRow("server gone") << true << int(LineFault::Kind::ServerGone);
}

void TestRfc2217::sessionEnds()
{
    // The session ends within the reply window: no answer, and why.
    QFETCH(bool, serverGoes);
    QFETCH(int, fault);
    QVERIFY(server->start(tracker->ptyPath()));
    QVERIFY(waitUntilPortClosed(*tracker));
    SimTracker::Options options;
    options.reply = SimTracker::Reply::Silence;
    tracker->setOptions(options);
    connect(tracker.get(), &SimTracker::lineReceived, this, [&] {
        if (serverGoes)
            server->stop();
        else
            tracker->vanish();
    });
    TrackerSave save;
    const SaveOutcome outcome = saveOn(save, server->url());
    QCOMPARE(tracker->lines().size(), 1);
    QCOMPARE(int(outcome.kind), int(SaveOutcome::Kind::NoAnswer));
    QCOMPARE(int(outcome.failure.kind), fault);
    QVERIFY(!outcome.failure.words().isEmpty());
    QVERIFY(!save.isPortOpen());
}

void TestRfc2217::reasonKeptThroughReset()
{
    // ser2net says why and closes at once, with this side's first turns
    // still unread there: the close is a reset, right behind the words. An
    // answer written to the offers then fails; the words already received
    // must still be the reason. A server of the test's own makes the order
    // certain: words and reset are both here before the line reads anything.
    // Nor may Qt's complaint about reading a socket it closed reach the
    // operator's console.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0);
    QVERIFY(::listen(listener, 1) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);

    NetworkLine line;
    QSignalSpy opened(&line, &Line::opened);
    line.openPort(QStringLiteral("rfc2217://127.0.0.1:%1").arg(ntohs(address.sin_port)), TrackerLineSettings);
    int peer = -1;
    const auto accepted = [&] {
        if (peer < 0)
            peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return peer >= 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(accepted(), 10000);
    char first[16];
    QTRY_VERIFY_WITH_TIMEOUT(::recv(peer, first, sizeof first, MSG_PEEK | MSG_DONTWAIT) >= 9, 10000);
    const QByteArray offers("\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01\xff\xfe\x01\xff\xfd\x00\xff\xfb\x00\xff\xfd,", 21);
    const QByteArray said = offers + "Device open failure: Value or file not found\r\n";
    QCOMPARE(::send(peer, said.constData(), size_t(said.size()), MSG_NOSIGNAL), ssize_t(said.size()));
    ::close(peer);

    QVERIFY(opened.wait(10000));
    const PortStatus got = opened.at(0).at(0).value<PortStatus>();
    QCOMPARE(int(got.kind), int(PortStatus::Kind::Missing));
    QCOMPARE(int(got.fault.kind), int(LineFault::Kind::ServerSaid));
    QVERIFY2(got.words().contains(QStringLiteral("«Device open failure: Value or file not found»")),
             qPrintable(got.words()));
    QVERIFY(!line.isOpen());
}

void TestRfc2217::frozenServerGetsNoLateLine()
{
    // A server that has gone silent (a box or a network that hangs) accepts
    // the connection in its system's queue and answers nothing: nothing is
    // sent, and once it resumes no line of that Save reaches the tracker.
    QVERIFY(server->start(tracker->ptyPath()));
    QVERIFY(waitUntilPortClosed(*tracker));
    server->freeze();
    TrackerSave save;
    const SaveOutcome frozen = saveOn(save, server->url());
    QCOMPARE(int(frozen.kind), int(SaveOutcome::Kind::PortFailed));
    QCOMPARE(int(frozen.status.fault.kind), int(LineFault::Kind::NegotiationTimedOut));
    QCOMPARE(frozen.bytesSent, 0);
    QVERIFY(!save.isPortOpen());
    QSignalSpy portClosed(tracker.get(), &SimTracker::portClosed);
    server->thaw();
    // ser2net takes its connections in order: it opens the device for the
    // Save that gave up, finds it gone and closes the device again; a late
    // line would have come then.
    QVERIFY(portClosed.wait(5000));
    const SaveOutcome next = saveOn(save, server->url());
    QCOMPARE(next.reply, QByteArray("356938035643809"));
    QCOMPARE(int(next.kind), int(SaveOutcome::Kind::Configured));
    QCOMPARE(tracker->lines().size(), 1);
}

void TestRfc2217::silentServerSessionClosedBeforeOutcome()
{
    // The server freezes once the line has reached the tracker, which stays
    // silent: the session is closed when the reply window ends, before the
    // outcome is shown (a message may stay up for long), not after.
    QVERIFY(server->start(tracker->ptyPath()));
    QVERIFY(waitUntilPortClosed(*tracker));
    SimTracker::Options options;
    options.reply = SimTracker::Reply::Silence;
    tracker->setOptions(options);
    const QMetaObject::Connection freezes =
        connect(tracker.get(), &SimTracker::lineReceived, this, [&] { server->freeze(); });
    TrackerSave save;
    bool openWhenShown = true;
    connect(&save, &TrackerSave::finished, this, [&] { openWhenShown = save.isPortOpen(); });
    const SaveOutcome outcome = saveOn(save, server->url());
    QCOMPARE(int(outcome.kind), int(SaveOutcome::Kind::NoAnswer));
    QVERIFY(!openWhenShown);
    disconnect(freezes);
    QSignalSpy portClosed(tracker.get(), &SimTracker::portClosed);
    server->thaw();
    QVERIFY(portClosed.wait(5000));  // ser2net has ended that session
    tracker->setOptions({});
    QCOMPARE(int(saveOn(save, server->url()).kind), int(SaveOutcome::Kind::Configured));
    QCOMPARE(tracker->lines().size(), 2);
}

void TestRfc2217::listenedAfterWindowOnlyWhenServerPassedBytes_data()
{
    QTest::addColumn<int>("delayMs");  // from the line to the answer's first byte
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("listenedLate");
    // Nothing in the window: a server that has stopped would look the same,
    // and may still hold the line; the session ends with the window, and the
    // tracker's answer finds no one.
    QTest::newRow("nothing in the window") << 1500 << 1 << 0 << int(SaveOutcome::Kind::NoAnswer) << false;
    // Bytes came: the server passes them on, and the rest of the IMEI is
    // listened for after the window as on a local port.
    QTest::newRow("IMEI cut by the window's end")
        << 300 << 2 << 1500 << int(SaveOutcome::Kind::WrongLength) << true;
}

void TestRfc2217::listenedAfterWindowOnlyWhenServerPassedBytes()
{
    QFETCH(int, delayMs);
    QFETCH(int, pieces);
    QFETCH(int, pauseMs);
    QFETCH(int, kind);
    QFETCH(bool, listenedLate);
    QVERIFY(server->start(tracker->ptyPath()));
    QVERIFY(waitUntilPortClosed(*tracker));
    SimTracker::Options options;
    options.delayMs = delayMs;
    options.pieces = pieces;
    options.pauseMs = pauseMs;
    tracker->setOptions(options);
    QSignalSpy answered(tracker.get(), &SimTracker::answered);
    QSignalSpy lost(tracker.get(), &SimTracker::answerLost);
    TrackerSave save;
    save.setReplyWindowMs(1000);
    save.setLateListenMs(2000);
    bool answeredWhenShown = true;
    connect(&save, &TrackerSave::finished, this, [&] { answeredWhenShown = !answered.isEmpty(); });
    const SaveOutcome outcome = saveOn(save, server->url());
    QCOMPARE(int(outcome.kind), kind);
    QVERIFY(!save.isPortOpen());
    if (listenedLate) {
        QCOMPARE(outcome.afterWindowMs, 2000);
        QCOMPARE(outcome.lateImei, QByteArray("356938035643809"));
        QVERIFY(outcome.lateMs > 1000);
        return;
    }
    QCOMPARE(outcome.afterWindowMs, 0);
    QVERIFY(outcome.lateImei.isEmpty());
    QVERIFY(!answeredWhenShown);
    QVERIFY(lost.wait(10000));  // ser2net had let the device go
    QCOMPARE(tracker->lines().size(), 1);
}

void TestRfc2217::sameBytesAsPyserial()
{
    // pyserial's rfc2217:// on the same server: the tracker sees the same
    // bytes from both, 0xFF included. (It asks DTR and RTS of the port unless
    // told not to, which a pseudo-terminal does not answer.)
    const QString python =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QVERIFY2(!python.isEmpty(), "no /usr/bin/python3");
    QVERIFY(server->start(tracker->ptyPath()));
    QVERIFY(waitUntilPortClosed(*tracker));
    const TrackerSettings settings = values(ByteText::decode("p\xffw"));
    const QByteArray line = TrackerLine::line(settings);

    QProcess pyserial;
    QSignalSpy ended(&pyserial, &QProcess::finished);  // the tracker answers from this event loop
    QSignalSpy portClosed(tracker.get(), &SimTracker::portClosed);
    pyserial.start(python,
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys, serial\n"
                                   "s = serial.serial_for_url(sys.argv[1], baudrate=115200, timeout=5)\n"
                                   "s.write(bytes.fromhex(sys.argv[2]))\n"
                                   "sys.stdout.write(s.read(15).decode('ascii'))\n"
                                   "s.close()\n"),
                    server->url() + QStringLiteral("?ign_set_control"), QString::fromLatin1(line.toHex())});
    QVERIFY(ended.wait(30000));
    QVERIFY2(pyserial.exitCode() == 0, pyserial.readAllStandardError().constData());
    QCOMPARE(pyserial.readAllStandardOutput(), QByteArray("356938035643809"));
    QVERIFY(!portClosed.isEmpty() || portClosed.wait(5000));

    TrackerSave save;
    const SaveOutcome outcome = saveOn(save, server->url(), settings);
    QCOMPARE(int(outcome.kind), int(SaveOutcome::Kind::Configured));
    QCOMPARE(tracker->lines().size(), 2);
    QCOMPARE(tracker->lines().at(1), tracker->lines().at(0));
    QCOMPARE(tracker->lines().at(0), line);
    QCOMPARE(tracker->received().at(1).settings.describe(), tracker->received().at(0).settings.describe());
}

void TestRfc2217::acknowledgedAsAskedOrNothingSent_data()
{
    // A server of the test's own that answers the com port requests its way
    // (ser2net always acknowledges as asked).
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("words");

    QTest::newRow("as asked") << "as asked" << int(PortStatus::Kind::Free) << int(LineFault::Kind::None)
                              << "";
    QTest::newRow("another speed") << "9600" << int(PortStatus::Kind::Refused)
                                   << int(LineFault::Kind::SettingsKept) << "скорость 9600 бод вместо 115200";
    QTest::newRow("flow control kept") << "hardware flow" << int(PortStatus::Kind::Refused)
                                       << int(LineFault::Kind::FlowControlKept) << "управление потоком";
    QTest::newRow("no com port option")
        << "dont" << int(PortStatus::Kind::Unreachable) << int(LineFault::Kind::NotRfc2217) << "RFC 2217";
    QTest::newRow("one setting unacknowledged")
        << "no control" << int(PortStatus::Kind::Unreachable) << int(LineFault::Kind::NegotiationTimedOut)
        << "не подтвердил параметры линии";
}

void TestRfc2217::acknowledgedAsAskedOrNothingSent()
{
    QFETCH(QString, server);
    QFETCH(int, status);
    QFETCH(int, fault);
    QFETCH(QString, words);

    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    QByteArray fromClient;
    QList<QByteArray> requests;  // the com port requests: code and value, IAC undoubled
    QTcpSocket *peer = nullptr;
    connect(&listener, &QTcpServer::newConnection, this, [&] {
        peer = listener.nextPendingConnection();
        // ser2net's offer, then as the case has it.
        peer->write(server == "dont" ? QByteArray("\xff\xfe,", 3) : QByteArray("\xff\xfb\x03\xff\xfd,", 6));
        connect(peer, &QTcpSocket::readyRead, this, [&] {
            fromClient += peer->readAll();
            qsizetype at;
            while ((at = fromClient.indexOf(QByteArray("\xff\xfa,", 3))) >= 0) {
                const qsizetype end = fromClient.indexOf(QByteArray("\xff\xf0", 2), at);
                if (end < 0)
                    return;
                QByteArray request = fromClient.mid(at + 3, end - at - 3).replace("\xff\xff", "\xff");
                fromClient.remove(at, end + 2 - at);
                requests << request;
                if (request.at(0) == 1 && server == "9600")
                    request = QByteArray("\x01\x00\x00\x25\x80", 5);
                if (request.at(0) == 5 && server == "hardware flow")
                    request = QByteArray("\x05\x03", 2);
                if (request.at(0) == 5 && server == "no control")
                    continue;
                request[0] = char(request.at(0) + 100);
                peer->write(QByteArray("\xff\xfa,", 3) + request + QByteArray("\xff\xf0", 2));
            }
        });
    });
    NetworkLine line;
    QSignalSpy opened(&line, &Line::opened);
    line.openPort(QStringLiteral("rfc2217://127.0.0.1:%1").arg(listener.serverPort()), TrackerLineSettings);
    QVERIFY(opened.wait(10000));
    const PortStatus got = opened.at(0).at(0).value<PortStatus>();
    QCOMPARE(int(got.kind), status);
    QCOMPARE(int(got.fault.kind), fault);
    QVERIFY2(got.words().contains(words), qPrintable(got.words()));
    QCOMPARE(line.isOpen(), status == int(PortStatus::Kind::Free));
    if (server == "dont")
        return;
    // The settings asked, and nothing else: no DTR, RTS or break requests.
    const QList<QByteArray> asked{QByteArray("\x01\x00\x01\xc2\x00", 5), QByteArray("\x02\x08", 2),
                                  QByteArray("\x03\x01", 2), QByteArray("\x04\x01", 2),
                                  QByteArray("\x05\x01", 2)};
    QCOMPARE(requests, asked);
    // Only telnet's own bytes went: no line before the acknowledgements.
    QVERIFY2(!fromClient.contains('!'), fromClient.toHex(' ').constData());
}

void TestRfc2217::tls_data()
{
    QTest::addColumn<QString>("ca");  // the certificates the line trusts
    QTest::addColumn<bool>("configured");
    QTest::newRow("the server's CA") << "ca.pem" << true;
    QTest::newRow("the server's CA after another in one file") << "both.pem" << true;
    QTest::newRow("another CA") << "other.pem" << false;
    QTest::newRow("the system's store") << "" << false;
}

void TestRfc2217::tls()
{
    QFETCH(QString, ca);
    QFETCH(bool, configured);
    QTemporaryDir keys;
    QVERIFY(keys.isValid());
    QVERIFY(makeTlsKeys(keys.path()));
    QVERIFY(joinFiles({keys.filePath(QStringLiteral("other.pem")), keys.filePath(QStringLiteral("ca.pem"))},
                      keys.filePath(QStringLiteral("both.pem"))));
    QVERIFY(server->start(tracker->ptyPath(), tlsLayers(keys.path())));
    TrackerSave save;
    if (!ca.isEmpty())
        save.setCaFile(keys.filePath(ca));
    const SaveOutcome outcome = saveOn(save, server->url(QStringLiteral("rfc2217s")));
    if (configured) {
        QCOMPARE(int(outcome.kind), int(SaveOutcome::Kind::Configured));
        QCOMPARE(tracker->lines(), QList<QByteArray>{TrackerLine::line(values())});
        return;
    }
    QCOMPARE(int(outcome.kind), int(SaveOutcome::Kind::PortFailed));
    QCOMPARE(int(outcome.status.fault.kind), int(LineFault::Kind::TlsRefused));
    QVERIFY2(outcome.status.describe().contains(QStringLiteral("сертификат сервера не прошёл проверку")),
             qPrintable(outcome.status.describe()));
    QCOMPARE(outcome.bytesSent, 0);
    QVERIFY(tracker->lines().isEmpty());
}

void TestRfc2217::caFileNarrowsTrust_data()
{
    // The chain as a TLS backend reports it once verified: OpenSSL gives the
    // certificates the server sent (ser2net sends its own alone), Schannel
    // the chain it built, down to a root of the system's store when one fits.
    QTest::addColumn<QStringList>("chain");        // the server's first
    QTest::addColumn<QStringList>("authorities");  // what --cacert names
    QTest::addColumn<bool>("leads");

    const auto row = [](const char *name, const char *chain, const char *authorities, bool leads) {
        const auto files = [](const char *names) {
            return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        QTest::newRow(name) << files(chain) << files(authorities) << leads;
    };
    row("the server's alone, issued by the CA named", "server.pem", "ca.pem", true);
    row("down to the CA named", "server.pem ca.pem", "ca.pem", true);
    row("issued by one of the CAs named", "server.pem", "other.pem ca.pem", true);
    row("down to one of the CAs named", "server.pem ca.pem", "other.pem ca.pem", true);
    row("a self-signed server named itself", "other.pem", "other.pem", true);
    row("down to a root not named", "server.pem ca.pem", "other.pem", false);
    row("issued by a CA not named", "server.pem", "other.pem", false);
    row("a self-signed server not named", "other.pem", "ca.pem", false);
    row("no certificate", "", "ca.pem", false);
}

// --cacert names the only CAs a TLS server may lead to, whatever else the
// system trusts (Windows' own store stays in Schannel's verification).
void TestRfc2217::caFileNarrowsTrust()
{
    QFETCH(QStringList, chain);
    QFETCH(QStringList, authorities);
    QFETCH(bool, leads);
    static QTemporaryDir keys;  // one set of keys for every row
    static const bool made = keys.isValid() && makeTlsKeys(keys.path());
    QVERIFY(made);
    const auto load = [](const QStringList &names) {
        QList<QSslCertificate> certificates;
        for (const QString &name : names)
            certificates += QSslCertificate::fromPath(keys.filePath(name), QSsl::Pem);
        return certificates;
    };
    const QList<QSslCertificate> chainCertificates = load(chain);
    const QList<QSslCertificate> authorityCertificates = load(authorities);
    QCOMPARE(chainCertificates.size(), chain.size());
    QCOMPARE(authorityCertificates.size(), authorities.size());
    QCOMPARE(NetworkLine::chainLeadsTo(chainCertificates, authorityCertificates), leads);
}

void TestRfc2217::callersLineKept_data()
{
    QTest::addColumn<int>("reply");  // the tracker's to the first Save
    QTest::addColumn<bool>("kept");  // the session stays for the next
    QTest::newRow("IMEI") << int(SimTracker::Reply::Imei) << true;
    QTest::newRow("no IMEI, but something") << int(SimTracker::Reply::Garbage) << true;
    // Nothing at all may be a frozen server that still holds the line: the session ends.
    QTest::newRow("silence") << int(SimTracker::Reply::Silence) << false;
}

// A line the caller keeps (a watched port's session) stays open from one
// Save to the next, unless a window that brought nothing ends it; the next
// Save goes on the same session, or opens one.
void TestRfc2217::callersLineKept()
{
    QFETCH(int, reply);
    QFETCH(bool, kept);
    QVERIFY(server->start(tracker->ptyPath()));
    QVERIFY(waitUntilPortClosed(*tracker));
    SimTracker::Options options;
    options.reply = SimTracker::Reply(reply);
    tracker->setOptions(options);
    NetworkLine line;
    TrackerSave save;
    QSignalSpy finished(&save, &TrackerSave::finished);
    save.start(&line, server->url(), values());
    QVERIFY(finished.wait(20000));
    QCOMPARE(line.isOpen(), kept);
    if (!kept)
        QVERIFY(waitUntilPortClosed(*tracker));
    QSignalSpy portClosed(tracker.get(), &SimTracker::portClosed);
    tracker->setOptions({});
    save.start(&line, server->url(), values());
    QVERIFY(finished.wait(20000));
    QCOMPARE(int(finished.at(1).at(0).value<SaveOutcome>().kind), int(SaveOutcome::Kind::Configured));
    QCOMPARE(finished.at(1).at(0).value<SaveOutcome>().reply, QByteArray("356938035643809"));
    QCOMPARE(tracker->lines().size(), 2);
    QVERIFY(line.isOpen());
    QCOMPARE(portClosed.count(), 0);  // ser2net kept the device open: one session throughout
}

QTEST_GUILESS_MAIN(TestRfc2217)
#include "tst_rfc2217.moc"
