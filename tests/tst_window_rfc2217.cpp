#include "fixture.h"

#include "app/commandline.h"
#include "link/networkport.h"
#include "link/trackerline.h"
#include "ser2net.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

// The window's Save to a network port typed into its port selector, against a
// real ser2net on 127.0.0.1 with a simulated tracker behind it: the same
// Save, judgement and messages as on a COM port, the open not blocking the
// window, TLS verified against the CA named by --cacert, and the one warning
// of a password that would cross the network in the clear.
class TestWindowRfc2217 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveOnNetworkPort_data();
    void saveOnNetworkPort();
    void malformedNetworkNameSendsNothing_data();
    void malformedNetworkNameSendsNothing();
    void inClearWarnedOnceBeforeSending();

private:
    QComboBox *selector() { return form->findChild<QComboBox *>(QStringLiteral("portSelector")); }
    QPushButton *saveButton() { return form->findChild<QPushButton *>(QStringLiteral("saveButton")); }
    QString imeiShown() { return form->findChild<QLineEdit *>(QStringLiteral("imeiBox"))->text(); }
    // Types the name into the selector as the operator does.
    void type(const QString &port)
    {
        QLineEdit *edit = selector()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, port);
        QCOMPARE(selector()->currentText(), port);
    }
    // Waits for the Save's end: the button usable again.
    bool saveEnded() { return QTest::qWaitFor([this] { return saveButton()->isEnabled(); }, 20000); }

    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<Bench> bench;
    std::unique_ptr<SimTracker> tracker;  // behind ser2net
    std::unique_ptr<Ser2net> server;
    std::unique_ptr<MessageCatcher> messages;
    std::unique_ptr<MainWindow> form;
};

void TestWindowRfc2217::initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

void TestWindowRfc2217::init()
{
    dir = std::make_unique<WorkDir>();
    // A tracker on COM2 as well: "rfc2217…" has a 2 where the selector's rule reads a COM number.
    bench = std::make_unique<Bench>();
    QVERIFY(bench->add(2));
    tracker = std::make_unique<SimTracker>();
    QVERIFY(tracker->openPty());
    server = std::make_unique<Ser2net>();
    messages = std::make_unique<MessageCatcher>();
}

void TestWindowRfc2217::cleanup()
{
    form.reset();
    messages.reset();
    server.reset();
    if (tracker)
        checkLineSettings(*tracker);
    tracker.reset();
    if (bench)
        QVERIFY(bench->at(2)->lines().isEmpty());
    bench.reset();
    dir.reset();
}

void TestWindowRfc2217::saveOnNetworkPort_data()
{
    QTest::addColumn<QString>("server");  // plain, tls, or none (nothing listening)
    QTest::addColumn<QString>("cacert");  // the CA file named on the command line
    QTest::addColumn<QString>("says");    // the message, empty: the IMEI shown and no message

    QTest::newRow("plain") << "plain" << "" << "";
    QTest::newRow("TLS, the server's CA by --cacert") << "tls" << "ca.pem" << "";
    QTest::newRow("TLS, another CA by --cacert")
        << "tls" << "other.pem"
        << "Не удалось открыть порт %1: сетевой порт недоступен (сертификат сервера не прошёл проверку";
    QTest::newRow("TLS, the system's store") << "tls" << ""
                                             << "сертификат сервера не прошёл проверку, соединение разорвано";
    QTest::newRow("nothing listening")
        << "none" << ""
        << "Не удалось открыть порт %1: сетевой порт недоступен (по адресу 127.0.0.1:%2 никто не принимает "
           "соединений";
}

void TestWindowRfc2217::saveOnNetworkPort()
{
    QFETCH(QString, server);
    QFETCH(QString, cacert);
    QFETCH(QString, says);

    QTemporaryDir keys;
    QString port;
    if (server == QLatin1String("none")) {
        const QString free = freePort();
        port = QStringLiteral("rfc2217://127.0.0.1:%1").arg(free);
        says = says.arg(port, free);
    } else if (server == QLatin1String("plain")) {
        QVERIFY(this->server->start(tracker->ptyPath()));
        port = this->server->url();
    } else {
        QVERIFY(keys.isValid());
        QVERIFY(makeTlsKeys(keys.path()));
        QVERIFY(this->server->start(tracker->ptyPath(), tlsLayers(keys.path())));
        port = this->server->url(QStringLiteral("rfc2217s"));
    }
    if (says.contains(QLatin1String("%1")))
        says = says.arg(port);

    // The CA file as the program's command line names it.
    QStringList arguments{QStringLiteral("velmora")};
    if (!cacert.isEmpty())
        arguments << QStringLiteral("--cacert") << keys.filePath(cacert);
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(int(line.action), int(CommandLine::Action::Window));
    form = std::make_unique<MainWindow>(bench->ports);
    form->setCaFile(line.caFile);

    type(port);
    const QString imeiBefore = imeiShown();
    QSignalSpy judged(form.get(), &MainWindow::replyJudged);
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // The open goes on while the window runs its events: the click has
    // returned with the Save in hand and the button off, so that a second
    // click starts nothing.
    QVERIFY(form->waitingForReply());
    QVERIFY(!saveButton()->isEnabled());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QVERIFY(saveEnded());
    QVERIFY(!form->waitingForReply());
    QVERIFY(!form->save().isPortOpen());

    if (says.isEmpty()) {
        QCOMPARE(judged.size(), 1);
        QCOMPARE(judged.at(0).at(0).toBool(), true);
        QCOMPARE(imeiShown(), QStringLiteral("356938035643809"));
        QCOMPARE(tracker->lines(), QList<QByteArray>{TrackerLine::line(form->workingValues())});
        QCOMPARE(messages->seen.size(), 0);
        return;
    }
    QCOMPARE(messages->seen.size(), 1);
    QVERIFY2(messages->seen.at(0).text.contains(says), qPrintable(messages->seen.at(0).text));
    QVERIFY2(messages->seen.at(0).text.endsWith(QStringLiteral("Ничего не отправлено.")),
             qPrintable(messages->seen.at(0).text));
    QCOMPARE(judged.size(), 0);  // nothing was judged: the IMEI box keeps what it showed
    QCOMPARE(imeiShown(), imeiBefore);
    QVERIFY(tracker->lines().isEmpty());
}

void TestWindowRfc2217::malformedNetworkNameSendsNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("says");
    QTest::newRow("no port") << "rfc2217://127.0.0.1" << "порт — число от 1 до 65535";
    QTest::newRow("TLS, port 0") << "rfc2217s://127.0.0.1:0" << "порт — число от 1 до 65535";
    QTest::newRow("a path after the port") << "RFC2217://127.0.0.1:4001/x" << "после порта ничего не указывается";
}

// A name meant as a network port but unreadable is refused with the reason:
// it never falls to the selector's COM rule, which reads its 2.
void TestWindowRfc2217::malformedNetworkNameSendsNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, says);
    form = std::make_unique<MainWindow>(bench->ports);
    type(typed);
    QSignalSpy sent(form.get(), &MainWindow::lineSent);
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(messages->seen.size(), 1);
    const QString text = messages->seen.at(0).text;
    QVERIFY2(text.startsWith(typed + QStringLiteral(" — не имя сетевого порта: ") + says), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("ничего не отправлено.")), qPrintable(text));
    QVERIFY(saveButton()->isEnabled());
    QVERIFY(!form->waitingForReply());
    QCOMPARE(sent.size(), 0);
}

// A plain network port on another host: one notice a run, shown before the
// Save starts, a notice and not a question (the Save goes on after it).
// Hosts that cannot be found stand in for another computer: nothing leaves
// this one.
void TestWindowRfc2217::inClearWarnedOnceBeforeSending()
{
    form = std::make_unique<MainWindow>(bench->ports);
    bool savingWhenWarned = true;
    messages->beforeClosing = [&] {
        if (messages->seen.last().text == NetworkPort::inClearWarning())
            savingWhenWarned = form->waitingForReply();
    };

    // Loopback and TLS: no warning.
    for (const QString &port : {QStringLiteral("rfc2217://127.0.0.1:%1").arg(freePort()),
                                QStringLiteral("rfc2217s://no-such-host.invalid:2217")}) {
        type(port);
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(saveEnded());
        QCOMPARE(messages->seen.size(), 1);
        QVERIFY2(messages->seen.at(0).text.startsWith(QStringLiteral("Не удалось открыть порт ") + port),
                 qPrintable(messages->seen.at(0).text));
        messages->seen.clear();
    }

    for (const QString &port :
         {QStringLiteral("rfc2217://no-such-host.invalid:2217"), QStringLiteral("rfc2217://another.invalid:4001")}) {
        type(port);
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(saveEnded());
    }
    QCOMPARE(messages->seen.size(), 3);
    QCOMPARE(messages->seen.at(0).text, NetworkPort::inClearWarning());
    QCOMPARE(messages->seen.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!savingWhenWarned);
    // The Save went on after the notice: the host was looked up.
    QVERIFY2(messages->seen.at(1).text.contains(QStringLiteral("адрес no-such-host.invalid не найден")),
             qPrintable(messages->seen.at(1).text));
    QVERIFY2(messages->seen.at(2).text.contains(QStringLiteral("адрес another.invalid не найден")),
             qPrintable(messages->seen.at(2).text));
}

QTEST_MAIN(TestWindowRfc2217)
#include "tst_window_rfc2217.moc"
