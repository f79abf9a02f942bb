// The Windows serial line on real COM ports: run by tools/windows/test.sh
// under Wine, with COM1 bound to a simulated tracker on a pseudo-terminal, or
// on Windows with a tracker. The harness names the ports in the environment:
//   VELMORA_TRACKER_PORT   a port a tracker answers, with VELMORA_TRACKER_IMEI
//   VELMORA_SILENT_PORT    a port a tracker never answers on
//   VELMORA_GARBLING_PORT  a port a tracker answers something else than an IMEI on
//   VELMORA_NOSERIAL_PORT  a port whose device is no serial line
//   VELMORA_MISSING_PORT   a port name with no device (under Wine, COM1 to COM9
//                          always have one, mapped or not)
//   VELMORA_LATER_PORT     a port (COM1 to COM9) a tracker answers on, taken as
//                          plugged in after the window started
// and, for the window's Save on ports served over the network:
//   VELMORA_NETWORK_PORT      rfc2217://… of a tracker behind a server, answering VELMORA_TRACKER_IMEI
//   VELMORA_NETWORK_TLS_PORT  rfc2217s://… of another, whose server's CA the system trusts
//   VELMORA_NETWORK_CA        that CA's certificate (PEM)
//   VELMORA_NETWORK_OTHER_CA  a CA that signed nothing of it (PEM)
#include "app/commandline.h"
#include "app/mainwindow.h"
#include "link/comname.h"
#include "link/discovery.h"
#include "link/portwatcher.h"
#include "link/serialline.h"
#include "link/trackerline.h"
#include "tests/support/messagecatcher.h"
#include "workdir.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestComPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineAt115200_8N1();
    void portsThatCannotServe_data();
    void portsThatCannotServe();
    void saveJudgesTheAnswer_data();
    void saveJudgesTheAnswer();
    void portPluggedInWhileRunning();
    void saveOnNetworkPort_data();
    void saveOnNetworkPort();

private:
    static QString port(const char *variable)
    {
        const QString name = qEnvironmentVariable(variable);
        if (name.isEmpty())
            qWarning("%s is not set", variable);
        return name;
    }
    QString trackerPort;
    QByteArray imei;
};

void TestComPort::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    trackerPort = port("VELMORA_TRACKER_PORT");
    imei = qgetenv("VELMORA_TRACKER_IMEI");
    if (trackerPort.isEmpty() || imei.isEmpty())
        QSKIP("no tracker port named (tools/windows/test.sh names one)");
}

void TestComPort::lineAt115200_8N1()
{
    SerialLine line;
    const PortStatus status = line.open(trackerPort, TrackerLineSettings);
    QVERIFY2(status.kind == PortStatus::Kind::Free, qPrintable(status.describe()));
    QCOMPARE(line.currentSettings().value_or(LineSettings{0}).describe(), TrackerLineSettings.describe());

    QSignalSpy received(&line, &SerialLine::received);
    TrackerSettings values;
    const SerialLine::WriteResult written = line.write(TrackerLine::line(values), 2000);
    QVERIFY2(written.ok, qPrintable(written.failure.words()));
    QByteArray reply;
    QTRY_VERIFY_WITH_TIMEOUT((reply += line.readAll()).size() >= imei.size(), 5000);
    QCOMPARE(reply, imei);
    QVERIFY(received.size() >= 1);
}

void TestComPort::portsThatCannotServe_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("kind");
    QTest::newRow("no serial line behind it")
        << port("VELMORA_NOSERIAL_PORT") << int(PortStatus::Kind::Refused);
    QTest::newRow("no device") << port("VELMORA_MISSING_PORT") << int(PortStatus::Kind::Missing);
}

void TestComPort::portsThatCannotServe()
{
    QFETCH(QString, device);
    QFETCH(int, kind);
    if (device.isEmpty())
        QSKIP("the harness named no such port");
    QElapsedTimer clock;
    clock.start();
    const PortStatus status = probeDevice(device);
    QVERIFY2(int(status.kind) == kind, qPrintable(status.describe()));
    // Well inside the bound an open has.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
}

// Save through the window, as the operator presses it: the line goes out,
// the 500 ms reply window runs on Windows' timers and the answer is judged.
void TestComPort::saveJudgesTheAnswer_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("shown");  // in the IMEI box
    QTest::newRow("IMEI") << trackerPort << true << QString::fromLatin1(imei);
    QTest::newRow("no answer") << port("VELMORA_SILENT_PORT") << false
                               << QString::fromLatin1(TrackerLine::ImeiPlaceholder);
    QTest::newRow("no IMEI") << port("VELMORA_GARBLING_PORT") << false
                             << QString::fromLatin1(TrackerLine::ImeiPlaceholder);
}

void TestComPort::saveJudgesTheAnswer()
{
    QFETCH(QString, device);
    QFETCH(bool, configured);
    QFETCH(QString, shown);
    if (device.isEmpty())
        QSKIP("the harness named no such port");
    WorkDir dir;
    MessageCatcher messages;
    MainWindow window(PortMap::fromSystem());
    const int n = comNumber(device).value_or(0);
    QVERIFY(n > 0);
    auto *selector = window.findChild<QComboBox *>(QStringLiteral("portSelector"));
    const int index = selector->findText(comName(n));
    QVERIFY2(index >= 0, qPrintable(noPortReport(window.probedPorts())));
    selector->setCurrentIndex(index);

    QSignalSpy judged(&window, &MainWindow::replyJudged);
    window.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    QVERIFY(judged.wait(10000));
    QCOMPARE(judged.at(0).at(0).toBool(), configured);
    QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("imeiBox"))->text(), shown);
    QCOMPARE(window.lastPortNumber(), QString::number(n));
    if (configured) {
        QVERIFY(messages.seen.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(messages.seen.size(), 1, 5000);
        QCOMPARE(messages.seen.at(0).text, MainWindow::connectionMessage());
    }
}

// The window follows the system's ports as they come: one that was not there
// at the start is listed once the system lists it.
void TestComPort::portPluggedInWhileRunning()
{
    const QString later = port("VELMORA_LATER_PORT");
    if (later.isEmpty())
        QSKIP("the harness named no such port");
    const int n = comNumber(later).value_or(0);
    QVERIFY(n > 0);
    WorkDir dir;
    MessageCatcher messages;
    PortMap atStart = PortMap::fromSystem();
    QVERIFY(atStart.contains(n));
    atStart.unbind(n);  // as if it were plugged in after the start
    MainWindow window(atStart);
    auto *selector = window.findChild<QComboBox *>(QStringLiteral("portSelector"));
    QCOMPARE(selector->findText(comName(n)), -1);
    window.followPorts(PortSource::system());
    QTRY_VERIFY_WITH_TIMEOUT(selector->findText(comName(n)) >= 0, 10000);
}

// Save through the window on a port typed into its selector, served over
// the network; the CA file as velmora.exe's command line names it. Schannel
// trusts the system's store as well, which holds the server's CA: a CA file
// naming another still refuses the server, before anything is sent.
void TestComPort::saveOnNetworkPort_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("cacert");
    QTest::addColumn<bool>("configured");
    const QString tls = qEnvironmentVariable("VELMORA_NETWORK_TLS_PORT");
    QTest::newRow("plain") << qEnvironmentVariable("VELMORA_NETWORK_PORT") << QString() << true;
    QTest::newRow("TLS, the server's CA by --cacert") << tls << qEnvironmentVariable("VELMORA_NETWORK_CA") << true;
    QTest::newRow("TLS, another CA by --cacert")
        << tls << qEnvironmentVariable("VELMORA_NETWORK_OTHER_CA") << false;
}

void TestComPort::saveOnNetworkPort()
{
    QFETCH(QString, device);
    QFETCH(QString, cacert);
    QFETCH(bool, configured);
    if (device.isEmpty() || (device.startsWith(QLatin1String("rfc2217s:")) && cacert.isEmpty()))
        QSKIP("the harness named no such port");
    QStringList arguments{QStringLiteral("velmora")};
    if (!cacert.isEmpty())
        arguments << QStringLiteral("--cacert") << cacert;
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(int(line.action), int(CommandLine::Action::Window));
    WorkDir dir;
    MessageCatcher messages;
    MainWindow window(PortMap::fromSystem());
    window.setCaFile(line.caFile);
    auto *selector = window.findChild<QComboBox *>(QStringLiteral("portSelector"));
    selector->lineEdit()->selectAll();
    QTest::keyClicks(selector->lineEdit(), device);
    QCOMPARE(selector->currentText(), device);

    QSignalSpy sent(&window, &MainWindow::lineSent);
    QSignalSpy judged(&window, &MainWindow::replyJudged);
    auto *save = window.findChild<QPushButton *>(QStringLiteral("saveButton"));
    save->click();
    QVERIFY(window.waitingForReply());
    QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), 20000);
    QVERIFY(!window.save().isPortOpen());
    auto *imeiBox = window.findChild<QLineEdit *>(QStringLiteral("imeiBox"));
    if (configured) {
        QCOMPARE(sent.size(), 1);
        QCOMPARE(judged.size(), 1);
        QCOMPARE(judged.at(0).at(0).toBool(), true);
        QCOMPARE(imeiBox->text(), QString::fromLatin1(imei));
        QVERIFY(messages.seen.isEmpty());
        return;
    }
    QCOMPARE(messages.seen.size(), 1);
    const QString text = messages.seen.at(0).text;
    QVERIFY2(text.contains(QStringLiteral("сертификат сервера не прошёл проверку")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("Ничего не отправлено.")), qPrintable(text));
    QCOMPARE(sent.size(), 0);
    QCOMPARE(judged.size(), 0);
    QCOMPARE(imeiBox->text(), QString::fromLatin1(TrackerLine::ImeiPlaceholder));
}

QTEST_MAIN(TestComPort)
#include "tst_comport.moc"
