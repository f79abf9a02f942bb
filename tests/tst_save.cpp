#include "fixture.h"

#include "link/trackersave.h"
#include "link/trackerline.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

// Save: the configuration line on the wire, the 500 ms answer window, the
// judgement, the selector rule; and Exit. The tracker is simulated on a
// pseudo-terminal bound to COM1.
class TestSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineOfEmptyValues();
    void lineOnTheWire_data();
    void lineOnTheWire();
    void lineAt115200_8N1();
    void judgement_data();
    void judgement();
    void echoedLineIsNoImei();
    void portFreeWhileMessageIsUp();
    void selectorTextChoosesPort();
    void typingIntoSelectorClosesPort();
    void choosingFromListDoesNotClosePort();
    void saveDisabledWhileWaiting();
    void deviceVanishesWhileWaiting();
    void unsendableValueRefused_data();
    void unsendableValueRefused();
    void nothingSentWithoutPort_data();
    void nothingSentWithoutPort();
    void otherProgramsHold_data();
    void otherProgramsHold();
    void leftoverLockIsNoHold_data();
    void leftoverLockIsNoHold();
    void spaceTwiceNeverPressesExit_data();
    void spaceTwiceNeverPressesExit();
    void typedPortNameIsNotCompleted();
    void longLineToSlowTracker();
    void lineTheDeviceDoesNotTake();
    void floodIsCapped();
    void lateAnswerIsNotTheNextSavesImei();
    void noPortNamesWhatStartupSaw_data();
    void noPortNamesWhatStartupSaw();
    void portsComeAndGo_data();
    void portsComeAndGo();
    void portFreedIsListedOnSave();

    void exitWritesTheValues();
    void exitWhileWaitingJudgesNothing();
    void exitWithUnwritableFile();
    void closeCommandWritesNothing();

private:
    QLineEdit *box(const char *name) { return form->findChild<QLineEdit *>(QLatin1String(name)); }
    QComboBox *selector() { return form->findChild<QComboBox *>(QStringLiteral("portSelector")); }
    QPushButton *saveButton() { return form->findChild<QPushButton *>(QStringLiteral("saveButton")); }
    void save() { saveButton()->click(); }
    // Waits for the one judgement of a Save.
    enum class Judgement { None, Imei, Message };
    Judgement judged()
    {
        QSignalSpy spy(form.get(), &MainWindow::replyJudged);
        if (!spy.wait(10000))
            return Judgement::None;
        return spy.at(0).at(0).toBool() ? Judgement::Imei : Judgement::Message;
    }
    QString imeiShown() { return box("imeiBox")->text(); }

    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<Bench> bench;
    SimTracker *tracker = nullptr;
    std::unique_ptr<MessageCatcher> messages;
    std::unique_ptr<MainWindow> form;
};

void TestSave::initTestCase()
{
    // Closing the window must not end the test's own event loops.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestSave::init()
{
    dir = std::make_unique<WorkDir>();
    bench = std::make_unique<Bench>();
    tracker = bench->add(1);
    QVERIFY(tracker);
    messages = std::make_unique<MessageCatcher>();
    form = std::make_unique<MainWindow>(bench->ports);
}

void TestSave::cleanup()
{
    form.reset();
    messages.reset();
    bench.reset();
    dir.reset();
}

void TestSave::lineOfEmptyValues()
{
    const TrackerSettings empty = TrackerSettings::fromList(QStringList(TrackerSettings::FieldCount, QString()));
    QCOMPARE(TrackerLine::firstWrite(empty) + TrackerLine::secondWrite(empty), QByteArray("!,,,,,,,\r\n"));
}

void TestSave::lineOnTheWire_data()
{
    QTest::addColumn<QStringList>("typed");  // box name, text, box name, text...
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("defaults") << QStringList{}
        << QByteArray("!111111111,222222222,333333333,internet,203.0.113.10,7777,kvtm,kvtm\r\n");
    QTest::newRow("all boxes but the port emptied")
        << QStringList{"phone1Box", "", "phone2Box", "", "phone3Box", "", "apnBox", "",
                       "serverAddressBox", "", "loginBox", "", "passwordBox", ""}
        << QByteArray("!,,,,,7777,,\r\n");
    QTest::newRow("leading blanks of APN, login and password are not sent")
        << QStringList{"apnBox", "  apn", "loginBox", " login", "passwordBox", "   pass word "}
        << QByteArray("!111111111,222222222,333333333,apn,203.0.113.10,7777,login,pass word \r\n");
    QTest::newRow("values in order") << QStringList{"phone1Box", "+380501", "phone2Box", "2", "phone3Box", "3",
                                                    "apnBox", "a", "serverAddressBox", "10.0.0.9", "serverPortBox", "9000",
                                                    "loginBox", "l", "passwordBox", "p"}
        << QByteArray("!+380501,2,3,a,10.0.0.9,9000,l,p\r\n");
    QTest::newRow("8-bit text") << QStringList{"loginBox", QStringLiteral("логин")}
        << QByteArray("!111111111,222222222,333333333,internet,203.0.113.10,7777,\xd0\xbb\xd0\xbe\xd0\xb3\xd0\xb8\xd0\xbd,kvtm\r\n");
}

void TestSave::lineOnTheWire()
{
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, line);
    for (int i = 0; i + 1 < typed.size(); i += 2) {
        QLineEdit *edit = box(qPrintable(typed.at(i)));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        const QString text = typed.at(i + 1);
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);  // QTest types ASCII only
    }
    QSignalSpy lines(tracker, &SimTracker::lineReceived);
    save();
    QVERIFY(lines.wait(5000));
    QCOMPARE(lines.at(0).at(0).toByteArray(), line);
    QCOMPARE(judged(), Judgement::Imei);
    QCOMPARE(tracker->lines().size(), 1);  // sent once, no repeat
    QCOMPARE(form->lastPortNumber(), QStringLiteral("1"));
}

// The tracker hears 115200 8N1 only, and its pseudo-terminal is back at the
// system's defaults after every close: each Save sets the line itself.
void TestSave::lineAt115200_8N1()
{
    for (int i = 0; i < 2; ++i) {
        save();
        QCOMPARE(judged(), Judgement::Imei);
    }
    QCOMPARE(tracker->received().size(), 2);
    for (const SimTracker::ReceivedLine &line : tracker->received())
        QCOMPARE(line.settings.describe(), QStringLiteral("115200 8N1 raw"));
}

void TestSave::judgement_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QByteArray>("imei");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QString>("shown");  // empty: the connection message, then the placeholder

    const int Imei = int(SimTracker::Reply::Imei);
    QTest::newRow("15 digits") << Imei << QByteArray("356938035643809") << 0 << 1 << 0 << "356938035643809";
    QTest::newRow("15 characters that are no digits") << Imei << QByteArray("ABCDEFGHIJKLMNO") << 0 << 1 << 0 << "ABCDEFGHIJKLMNO";
    QTest::newRow("in two pieces, 8 then 7") << Imei << QByteArray("356938035643809") << 50 << 2 << 100 << "356938035643809";
    QTest::newRow("in fifteen pieces") << Imei << QByteArray("356938035643809") << 0 << 15 << 10 << "356938035643809";
    // Late answers: some margin past the window, so that a busy test machine cannot make them early.
    QTest::newRow("late: starts 650 ms after Save") << Imei << QByteArray("356938035643809") << 650 << 1 << 0 << "";
    QTest::newRow("short") << Imei << QByteArray("35693803564380") << 0 << 1 << 0 << "";
    QTest::newRow("long") << Imei << QByteArray("3569380356438091") << 0 << 1 << 0 << "";
    QTest::newRow("15 digits and CR LF") << int(SimTracker::Reply::ImeiCrLf) << QByteArray("356938035643809") << 0 << 1 << 0 << "";
    QTest::newRow("echo of the line") << int(SimTracker::Reply::Echo) << QByteArray() << 0 << 1 << 0 << "";
    QTest::newRow("garbage") << int(SimTracker::Reply::Garbage) << QByteArray() << 0 << 1 << 0 << "";
    QTest::newRow("silence") << int(SimTracker::Reply::Silence) << QByteArray() << 0 << 1 << 0 << "";
    // One byte is one character: 15 bytes split inside a two-byte letter still count 15.
    QTest::newRow("15 bytes cut inside a letter") << Imei << QByteArray("1234567\xd0\x91\xd0\x91\xd0\x91" "12", 15) << 0 << 2 << 80 << QString::fromUtf8("1234567БББ12");
}

void TestSave::judgement()
{
    QFETCH(int, reply);
    QFETCH(QByteArray, imei);
    QFETCH(int, delayMs);
    QFETCH(int, pieces);
    QFETCH(int, pauseMs);
    QFETCH(QString, shown);

    SimTracker::Options options;
    options.reply = SimTracker::Reply(reply);
    if (!imei.isEmpty())
        options.imei = imei;
    options.delayMs = delayMs;
    options.pieces = pieces;
    options.pauseMs = pauseMs;
    tracker->setOptions(options);

    box("imeiBox")->setText(QStringLiteral("previous IMEI"));  // replaced either way
    save();
    QCOMPARE(judged(), shown.isEmpty() ? Judgement::Message : Judgement::Imei);
    if (shown.isEmpty()) {
        QCOMPARE(messages->seen.size(), 1);
        QCOMPARE(messages->seen.at(0).title, QStringLiteral("Velmora"));
        QCOMPARE(messages->seen.at(0).text, MainWindow::connectionMessage());
        QCOMPARE(messages->seen.at(0).icon, QMessageBox::NoIcon);
        QCOMPARE(messages->seen.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(imeiShown(), QStringLiteral("XXXXXXXXXXXXXXX"));
    } else {
        QVERIFY(messages->seen.isEmpty());
        QCOMPARE(imeiShown(), shown);
    }
    QVERIFY(!form->save().isPortOpen());
    QVERIFY(saveButton()->isEnabled());
}

// A device that echoes the line gives back 15 bytes when the line is 15
// bytes long: that is no IMEI, and the password in it is shown nowhere.
void TestSave::echoedLineIsNoImei()
{
    const QStringList typed{"phone1Box", "", "phone2Box", "", "phone3Box", "", "apnBox", "",
                            "serverAddressBox", "", "serverPortBox", "1", "loginBox", "", "passwordBox", "pass"};
    for (int i = 0; i + 1 < typed.size(); i += 2)
        box(qPrintable(typed.at(i)))->setText(typed.at(i + 1));
    SimTracker::Options options;
    options.reply = SimTracker::Reply::Echo;
    tracker->setOptions(options);
    save();
    QCOMPARE(judged(), Judgement::Message);
    QCOMPARE(tracker->lines(), QList<QByteArray>{"!,,,,,1,,pass\r\n"});
    QCOMPARE(tracker->lines().at(0).size(), 15);
    QCOMPARE(imeiShown(), QStringLiteral("XXXXXXXXXXXXXXX"));
    QCOMPARE(messages->seen.size(), 1);
    QCOMPARE(messages->seen.at(0).text, MainWindow::connectionMessage());
}

// The port is let go when the reply is judged, before the connection message
// comes up: while it is up, other programs can open the port, no lock file of
// ours is left, and an answer that comes meanwhile is not taken.
void TestSave::portFreeWhileMessageIsUp()
{
    SimTracker::Options options;
    options.delayMs = 700;
    tracker->setOptions(options);
    QSignalSpy answered(tracker, &SimTracker::answered);
    PortStatus otherOpen(PortStatus::Kind::Refused);
    QStringList locksLeft{QStringLiteral("not looked at")};
    messages->beforeClosing = [&] {
        locksLeft = QDir(bench->lockDir()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        SerialLine other;
        otherOpen = other.open(tracker->devicePath(), TrackerLineSettings);
        other.close();
        QVERIFY(answered.size() == 1 || answered.wait(5000));
    };
    save();
    QCOMPARE(judged(), Judgement::Message);
    QCOMPARE(messages->seen.size(), 1);
    QCOMPARE(otherOpen.kind, PortStatus::Kind::Free);
    QCOMPARE(locksLeft, QStringList());
    QCOMPARE(answered.size(), 1);
    QVERIFY(form->replyBuffer().isEmpty());
    QCOMPARE(imeiShown(), QStringLiteral("XXXXXXXXXXXXXXX"));
    QVERIFY(!form->save().isPortOpen());
}

void TestSave::selectorTextChoosesPort()
{
    SimTracker *other = bench->add(2);
    QVERIFY(other);
    form = std::make_unique<MainWindow>(bench->ports);
    QSignalSpy onCom1(tracker, &SimTracker::lineReceived);
    QSignalSpy onCom2(other, &SimTracker::lineReceived);

    selector()->setEditText(QStringLiteral("COM12"));  // the digit after COM: 1
    save();
    QCOMPARE(judged(), Judgement::Imei);
    QCOMPARE(onCom1.size(), 1);
    QCOMPARE(onCom2.size(), 0);
    QCOMPARE(form->lastPortNumber(), QStringLiteral("1"));

    selector()->setCurrentIndex(1);
    save();
    QCOMPARE(judged(), Judgement::Imei);
    QCOMPARE(onCom2.size(), 1);
    QCOMPARE(form->lastPortNumber(), QStringLiteral("2"));
}

void TestSave::typingIntoSelectorClosesPort()
{
    SimTracker::Options options;
    options.delayMs = 200;
    tracker->setOptions(options);
    QSignalSpy lines(tracker, &SimTracker::lineReceived);
    save();
    QVERIFY(lines.wait(5000));
    QVERIFY(form->save().isPortOpen());
    QTest::keyClick(selector()->lineEdit(), Qt::Key_End);
    QTest::keyClick(selector()->lineEdit(), Qt::Key_Backspace);
    QVERIFY(!form->save().isPortOpen());
    // The judgement still comes, on what arrived before the port was closed: nothing.
    QCOMPARE(judged(), Judgement::Message);
    QCOMPARE(messages->seen.size(), 1);
    QCOMPARE(imeiShown(), QStringLiteral("XXXXXXXXXXXXXXX"));
}

void TestSave::choosingFromListDoesNotClosePort()
{
    QVERIFY(bench->add(2));
    form = std::make_unique<MainWindow>(bench->ports);
    SimTracker::Options options;
    options.delayMs = 100;
    tracker->setOptions(options);
    save();
    selector()->setCurrentIndex(1);
    QVERIFY(form->save().isPortOpen());
    QCOMPARE(judged(), Judgement::Imei);
}

void TestSave::saveDisabledWhileWaiting()
{
    QSignalSpy sent(form.get(), &MainWindow::lineSent);
    save();
    QVERIFY(!saveButton()->isEnabled());
    save();  // a click on a disabled button does nothing
    QCOMPARE(judged(), Judgement::Imei);
    QVERIFY(saveButton()->isEnabled());
    QCOMPARE(sent.size(), 1);
    QVERIFY(!form->waitingForReply());
    QVERIFY(!form->save().isPortOpen());
}

void TestSave::deviceVanishesWhileWaiting()
{
    SimTracker::Options options;
    options.reply = SimTracker::Reply::Silence;
    tracker->setOptions(options);
    QSignalSpy lines(tracker, &SimTracker::lineReceived);
    save();
    QVERIFY(lines.wait(5000));
    tracker->vanish();
    QTRY_VERIFY_WITH_TIMEOUT(!form->save().isPortOpen(), 5000);
    QCOMPARE(judged(), Judgement::Message);
    QCOMPARE(messages->seen.size(), 1);
    QCOMPARE(messages->seen.at(0).text, MainWindow::connectionMessage());

    // Still usable: the next Save reports the port that will not open.
    save();
    QCOMPARE(messages->seen.size(), 2);
    QVERIFY(messages->seen.at(1).text.contains(QStringLiteral("COM1")));
    QVERIFY(saveButton()->isEnabled());
}

void TestSave::unsendableValueRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("named");
    QTest::newRow("comma in the APN") << QByteArray("1,2,3,\"a,b\",ip,80,log,pw\r\n") << "APN";
    QTest::newRow("comma in a number") << QByteArray("\"1,5\",2,3,apn,ip,80,log,pw\r\n") << "#1";
    QTest::newRow("line feed in the password") << QByteArray("1,2,3,apn,ip,80,log,\"p\nw\"\r\n") << "Password";
    QTest::newRow("CR in the login") << QByteArray("1,2,3,apn,ip,80,\"l\rg\",pw\r\n") << "Login";
    // No server listens on these; the port box's rule keeps what it reads below 65536.
    QTest::newRow("server port 0") << QByteArray("1,2,3,apn,ip,0,log,pw\r\n") << "port";
    QTest::newRow("negative server port") << QByteArray("1,2,3,apn,ip,-1,log,pw\r\n") << "port";
    QTest::newRow("server port with a fraction") << QByteArray("1,2,3,apn,ip,80.5,log,pw\r\n") << "port";
    QTest::newRow("empty server port") << QByteArray("1,2,3,apn,ip,,log,pw\r\n") << "port";
}

void TestSave::unsendableValueRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, named);
    writeFile(dir->file("Quorvel.ini"), file);
    form = std::make_unique<MainWindow>(bench->ports);
    save();
    QCOMPARE(messages->seen.size(), 1);
    QVERIFY2(messages->seen.at(0).text.contains(QStringLiteral("«%1»").arg(named)),
             qPrintable(messages->seen.at(0).text));
    QVERIFY(!form->save().isPortOpen());
    QVERIFY(saveButton()->isEnabled());
    QVERIFY(!form->waitingForReply());
    QVERIFY(tracker->lines().isEmpty());
}

void TestSave::nothingSentWithoutPort_data()
{
    QTest::addColumn<QString>("selectorText");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<QString>("says");
    QTest::newRow("selector shows COM") << "COM" << false << "не выбран";
    QTest::newRow("too short") << "CO" << false << "не выбран";
    QTest::newRow("letter in the fourth place") << "COMx" << false << "не выбран";
    QTest::newRow("no such port") << "COM7" << false << "COM7";
    // No port can have that number: said so, not "not found".
    QTest::newRow("COM0") << "COM0" << false << "«COM0» — не имя порта";
    QTest::newRow("held by another program") << "COM1" << true << "COM1";
}

void TestSave::nothingSentWithoutPort()
{
    QFETCH(QString, selectorText);
    QFETCH(bool, hold);
    QFETCH(QString, says);
    SerialLine holder;
    if (hold)
        QCOMPARE(holder.open(tracker->devicePath(), TrackerLineSettings).kind, PortStatus::Kind::Free);
    selector()->setEditText(selectorText);
    QSignalSpy sent(form.get(), &MainWindow::lineSent);
    save();
    QCOMPARE(messages->seen.size(), 1);
    QVERIFY2(messages->seen.at(0).text.contains(says), qPrintable(messages->seen.at(0).text));
    QVERIFY(saveButton()->isEnabled());
    QVERIFY(!form->save().isPortOpen());
    QVERIFY(!form->waitingForReply());  // no timer was started: no judgement follows
    QCOMPARE(sent.size(), 0);
    QVERIFY(tracker->lines().isEmpty());
}

// Another program's claim on the port: its lock file in any of the formats in
// use, or a flock on the device. A live one keeps the port from being listed
// and from being opened by Save, and its lock file stays exactly as it was; a
// dead one is recovered.
void TestSave::otherProgramsHold_data()
{
    QTest::addColumn<QString>("format");  // ascii, binary, qt, flock
    QTest::addColumn<QString>("name");    // which name the lock file has: base (of the device), qt, link, by-id
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("program");  // written into a Qt lock
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<QString>("holder");   // %1: the PID; empty: the port is free

    QTest::newRow("ASCII PID, live") << "ascii" << "base" << true << "" << 0 << "tst_save (PID %1)";
    QTest::newRow("ASCII PID of the link, live") << "ascii" << "link" << true << "" << 0 << "tst_save (PID %1)";
    QTest::newRow("ASCII PID of a by-id link, live") << "ascii" << "by-id" << true << "" << 0 << "tst_save (PID %1)";
    QTest::newRow("ASCII PID, dead") << "ascii" << "base" << false << "" << 0 << "";
    QTest::newRow("ASCII PID of a by-id link, dead") << "ascii" << "by-id" << false << "" << 0 << "";
    QTest::newRow("binary PID, live") << "binary" << "base" << true << "" << 0 << "tst_save (PID %1)";
    QTest::newRow("binary PID, dead") << "binary" << "base" << false << "" << 0 << "";
    QTest::newRow("Qt format, live, older than 30 s") << "qt" << "qt" << true << "velmora-provision" << 3600 << "velmora-provision (PID %1)";
    QTest::newRow("Qt format, dead") << "qt" << "qt" << false << "velmora-provision" << 0 << "";
    QTest::newRow("Qt format, live, another program's name") << "qt" << "qt" << true << "not-this-one" << 0 << "not-this-one (PID %1)";
    QTest::newRow("flock held by another process") << "flock" << "" << true << "" << 0 << "tst_save (PID %1)";
}

void TestSave::otherProgramsHold()
{
    QFETCH(QString, format);
    QFETCH(QString, name);
    QFETCH(bool, live);
    QFETCH(QString, program);
    QFETCH(int, ageSeconds);
    QFETCH(QString, holder);

    const QString pty = tracker->ptyPath();
    OtherProcess other(format == "flock" ? OtherProcess::Kind::Flocking
                       : live            ? OtherProcess::Kind::Live
                                         : OtherProcess::Kind::Dead,
                       pty);
    QVERIFY(other.pid > 0);
    QCOMPARE(other.running, live);

    // minicom given the device's by-id link names its lock for the link.
    const QString byId = bench->dir.filePath(QStringLiteral("by-id"));
    const QString byIdName = QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    QVERIFY(QDir().mkpath(byId));
    QVERIFY(QFile::link(pty, QDir(byId).filePath(byIdName)));
    const LinkDirectories links({byId});

    QString lockPath;
    QByteArray lock;
    if (format != "flock") {
        QString lockName = QFileInfo(pty).fileName();
        if (name == "qt")
            lockName = pty.mid(5).replace('/', '_');  // below /dev, "/" as "_"
        else if (name == "link")
            lockName = QFileInfo(tracker->devicePath()).fileName();
        else if (name == "by-id")
            lockName = byIdName;
        lockPath = QDir(bench->lockDir()).filePath("LCK.." + lockName);
        if (format == "ascii") {
            lock = QByteArray::number(other.pid).rightJustified(10, ' ') + '\n';
        } else if (format == "binary") {
            const qint32 pid = other.pid;
            lock = QByteArray(reinterpret_cast<const char *>(&pid), sizeof pid);
        } else {
            lock = QByteArray::number(other.pid) + '\n' + program.toUtf8() + '\n'
                   + QSysInfo::machineHostName().toUtf8() + '\n';
        }
        writeFile(lockPath, lock);
        if (ageSeconds > 0) {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        }
    }

    form = std::make_unique<MainWindow>(bench->ports);
    const bool held = !holder.isEmpty();
    QCOMPARE(selector()->count(), held ? 0 : 1);
    QCOMPARE(form->probedPorts().size(), 1);
    QCOMPARE(form->probedPorts().at(0).status.kind, held ? PortStatus::Kind::InUse : PortStatus::Kind::Free);

    selector()->setEditText(QStringLiteral("COM1"));
    save();
    if (held) {
        QCOMPARE(messages->seen.size(), 1);
        const QString text = messages->seen.at(0).text;
        QVERIFY2(text.contains(QStringLiteral("занят")) && text.contains(holder.arg(other.pid)), qPrintable(text));
        QVERIFY(!form->save().isPortOpen());
        QVERIFY(saveButton()->isEnabled());
        QVERIFY(tracker->lines().isEmpty());
        if (!lockPath.isEmpty())
            QCOMPARE(readFile(lockPath), lock);  // present and unchanged
    } else {
        QCOMPARE(judged(), Judgement::Imei);
        QCOMPARE(tracker->lines().size(), 1);
        QVERIFY(!QFile::exists(lockPath));  // the dead program's lock was recovered
    }
}

void TestSave::leftoverLockIsNoHold_data()
{
    QTest::addColumn<QString>("directory");  // sticky (another user's file), read-only
    QTest::newRow("a killed root run's lock in a sticky folder") << "sticky";
    QTest::newRow("an ended program's lock in a read-only folder") << "read-only";
}

// A lock of a process that has ended, which the operator may not remove:
// the port is listed and Save configures the tracker; beside the IMEI the
// window says once which file is left and how to remove it.
void TestSave::leftoverLockIsNoHold()
{
    QFETCH(QString, directory);
    if (directory == "sticky" && ::geteuid() != 0)
        QSKIP("another user's lock file needs root to be made");
    OtherProcess ended(OtherProcess::Kind::Dead);
    QVERIFY(ended.pid > 0);
    const QString lockName = QStringLiteral("LCK..") + tracker->ptyPath().mid(5).replace('/', '_');
    const QByteArray lock = QByteArray::number(ended.pid) + "\nvelmora-provision\n"
                            + QSysInfo::machineHostName().toUtf8() + '\n';
    const QString locks = bench->dir.filePath(QStringLiteral("run-lock"));
    const QString lockPath = QDir(locks).filePath(lockName);
    UnremovableLocks left(locks, directory);
    if (!left.leave(lockName, lock)) {
        QVERIFY2(directory == "sticky", "a read-only folder could not be made");
        QSKIP("the lock file cannot be given to another user here (a user namespace without that user)");
    }
    const LockDirectories runLock({locks});
    const WithoutOverride asTechnician;
    QVERIFY2(!QFile::remove(lockPath), "the test cannot make a lock file that stays");

    form = std::make_unique<MainWindow>(bench->ports);
    QCOMPARE(selector()->count(), 1);
    QCOMPARE(form->probedPorts().at(0).status.kind, PortStatus::Kind::Free);
    for (int i = 0; i < 2; ++i) {
        save();
        QCOMPARE(judged(), Judgement::Imei);
    }
    QCOMPARE(tracker->lines().size(), 2);
    QCOMPARE(messages->seen.size(), 1);  // once, not at every Save
    const QString text = messages->seen.at(0).text;
    QVERIFY2(text.contains(QStringLiteral("COM1")) && text.contains(QStringLiteral("sudo rm ") + lockPath)
                 && !text.contains(QStringLiteral("занят")),
             qPrintable(text));
    QCOMPARE(readFile(lockPath), lock);
}

void TestSave::spaceTwiceNeverPressesExit_data()
{
    QTest::addColumn<int>("reply");
    QTest::newRow("answered") << int(SimTracker::Reply::Imei);
    QTest::newRow("silent: the message comes up") << int(SimTracker::Reply::Silence);
}

// Save pressed by Space disables itself while it waits; a second Space must
// not land on Exit, and the focus comes back to Save with the judgement.
void TestSave::spaceTwiceNeverPressesExit()
{
    QFETCH(int, reply);
    SimTracker::Options options;
    options.reply = SimTracker::Reply(reply);
    tracker->setOptions(options);
    auto *exitButton = form->findChild<QPushButton *>(QStringLiteral("exitButton"));
    QSignalSpy exits(exitButton, &QPushButton::clicked);
    QSignalSpy sent(form.get(), &MainWindow::lineSent);
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    saveButton()->setFocus();
    QVERIFY(saveButton()->hasFocus());
    auto space = [this] {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : form.get(), Qt::Key_Space);
    };

    space();
    QCOMPARE(sent.size(), 1);
    QVERIFY(form->waitingForReply());
    space();
    QCOMPARE(exits.size(), 0);
    QVERIFY(form->isVisible());
    QCOMPARE(judged(), reply == int(SimTracker::Reply::Imei) ? Judgement::Imei : Judgement::Message);
    // The focus is Save's again; the window gets it back when it is active
    // again (after a message box that is up to the window manager).
    QCOMPARE(form->focusWidget(), static_cast<QWidget *>(saveButton()));
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(saveButton()->hasFocus());
    space();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(exits.size(), 0);
    QVERIFY(judged() != Judgement::None);
}

// The selector completes nothing: "COM" typed with COM1 listed names no port.
void TestSave::typedPortNameIsNotCompleted()
{
    QCOMPARE(selector()->count(), 1);
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QLineEdit *edit = selector()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QStringLiteral("COM"));
    QCOMPARE(selector()->currentText(), QStringLiteral("COM"));
    QSignalSpy sent(form.get(), &MainWindow::lineSent);
    save();
    QCOMPARE(messages->seen.size(), 1);
    QVERIFY2(messages->seen.at(0).text.contains(QStringLiteral("не выбран")), qPrintable(messages->seen.at(0).text));
    QCOMPARE(sent.size(), 0);
    QVERIFY(!form->waitingForReply());
    QVERIFY(tracker->lines().isEmpty());
}


// A line far longer than the system's buffer (20 KB for a pseudo-terminal
// here, less elsewhere) goes out whole to a tracker that reads slowly, and the
// answer window starts when it has gone: the tracker takes about a second for
// the line, the last buffer-full of it within the window.
void TestSave::longLineToSlowTracker()
{
    SimTracker::Options options;
    options.readChunk = 2048;
    options.readPauseMs = 20;
    TrackerThread slow(options);
    QVERIFY(slow.start(bench->dir.filePath(QStringLiteral("COM3"))));
    bench->ports.bind(3, {slow.tracker->devicePath(), QString()});
    QList<QByteArray> lines;
    connect(slow.tracker, &SimTracker::lineReceived, this, [&](const QByteArray &line) { lines << line; },
            Qt::QueuedConnection);
    form = std::make_unique<MainWindow>(bench->ports);
    // Three long values.
    for (const char *name : {"apnBox", "loginBox", "passwordBox"})
        box(name)->setText(QString(30000, QLatin1Char(name[4])));
    const TrackerSettings values = form->workingValues();
    const QByteArray line = TrackerLine::firstWrite(values) + TrackerLine::secondWrite(values);
    QVERIFY(line.size() > 90000);
    selector()->setEditText(QStringLiteral("COM3"));
    QSignalSpy judgements(form.get(), &MainWindow::replyJudged);
    save();
    QVERIFY2(messages->seen.isEmpty(), qPrintable(messages->seen.value(0).text));
    QVERIFY(judgements.wait(10000));
    QCOMPARE(judgements.at(0).at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 5000);
    QCOMPARE(lines.at(0), line);
}

// A device that takes no more: Save gives up after the bound, closes the port
// and says how much went out.
void TestSave::lineTheDeviceDoesNotTake()
{
    // The tracker shares the window's thread: while Save waits, it reads nothing.
    box("passwordBox")->setText(QString(30000, QLatin1Char('p')));
    const qint64 total = (TrackerLine::firstWrite(form->workingValues())
                          + TrackerLine::secondWrite(form->workingValues())).size();
    QSignalSpy sent(form.get(), &MainWindow::lineSent);
    save();
    QCOMPARE(messages->seen.size(), 1);
    const QString text = messages->seen.at(0).text;
    const QRegularExpression counts(QStringLiteral("передано (\\d+) из (\\d+) байт"));
    const QRegularExpressionMatch m = counts.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("COM1")), qPrintable(text));
    QCOMPARE(m.captured(2).toLongLong(), total);
    QVERIFY(m.captured(1).toLongLong() > 0);
    QVERIFY(m.captured(1).toLongLong() < total);
    QCOMPARE(sent.size(), 0);
    QVERIFY(!form->save().isPortOpen());
    QVERIFY(!form->waitingForReply());
    QVERIFY(saveButton()->isEnabled());
}

// A device that floods the reply window cannot grow the accumulator without
// bound.
void TestSave::floodIsCapped()
{
    SimTracker::Options options;
    options.reply = SimTracker::Reply::Flood;
    tracker->setOptions(options);
    save();
    QCOMPARE(judged(), Judgement::Message);
    QVERIFY(tracker->flooded() > 4 * TrackerSave::ReplyCap);
    QCOMPARE(form->replyBuffer().size(), TrackerSave::ReplyCap);
    QCOMPARE(imeiShown(), QStringLiteral("XXXXXXXXXXXXXXX"));
    QVERIFY(!form->save().isPortOpen());
}

// An answer that came after its Save was judged waits in the device; the next
// Save must not take it for its own.
void TestSave::lateAnswerIsNotTheNextSavesImei()
{
    SimTracker::Options options;
    options.delayMs = 700;
    tracker->setOptions(options);
    QSignalSpy answered(tracker, &SimTracker::answered);
    save();
    QCOMPARE(judged(), Judgement::Message);
    QVERIFY(answered.size() == 1 || answered.wait(5000));
    options.reply = SimTracker::Reply::Silence;
    tracker->setOptions(options);
    save();
    QCOMPARE(judged(), Judgement::Message);
    QCOMPARE(messages->seen.size(), 2);
    QCOMPARE(imeiShown(), QStringLiteral("XXXXXXXXXXXXXXX"));
    QVERIFY(form->replyBuffer().isEmpty());
}

void TestSave::noPortNamesWhatStartupSaw_data()
{
    QTest::addColumn<bool>("devices");
    QTest::newRow("no serial device") << false;
    QTest::newRow("each port held or gone") << true;
}

// Save with the selector at "COM" tells what start-up found. The ports are
// made unopenable in ways that hold for root too, who ignores file modes.
void TestSave::noPortNamesWhatStartupSaw()
{
    QFETCH(bool, devices);
    std::unique_ptr<OtherProcess> flocking;
    QStringList lines;
    if (!devices) {
        form = std::make_unique<MainWindow>(PortMap());
        lines << QStringLiteral("Последовательные порты не найдены")
              << QStringLiteral("перезапускать Velmora не нужно");
    } else {
        flocking = std::make_unique<OtherProcess>(OtherProcess::Kind::Flocking, tracker->ptyPath());
        QVERIFY(flocking->running);
        SimTracker *locked = bench->add(2);
        QVERIFY(locked);
        writeFile(QDir(bench->lockDir()).filePath("LCK.." + QFileInfo(locked->ptyPath()).fileName()),
                  "         1\n");  // PID 1 always lives
        bench->bindMissing(3);
        form = std::make_unique<MainWindow>(bench->ports);
        const QString init = PortLock::programOf(1);
        lines << QStringLiteral("COM1 — %1: занят другой программой: tst_save (PID %2)")
                     .arg(tracker->devicePath())
                     .arg(flocking->pid)
              << QStringLiteral("COM2 — %1: занят другой программой: %2")
                     .arg(locked->devicePath(), init.isEmpty() ? QStringLiteral("PID 1") : init + " (PID 1)")
              << QStringLiteral("COM3 — %1: устройство не найдено").arg(bench->ports.entry(3).device);
    }
    QCOMPARE(selector()->count(), 0);
    QCOMPARE(selector()->currentText(), QStringLiteral("COM"));
    QSignalSpy sent(form.get(), &MainWindow::lineSent);
    save();
    // The ports not listed are tried again first, off the window's thread.
    QTRY_COMPARE_WITH_TIMEOUT(messages->seen.size(), 1, 10000);
    const QString text = messages->seen.at(0).text;
    QVERIFY2(text.contains(QStringLiteral("COM-порт не выбран")), qPrintable(text));
    for (const QString &line : lines)
        QVERIFY2(text.contains(line), qPrintable(text + QStringLiteral("\n-- lacks: ") + line));
    QCOMPARE(sent.size(), 0);
    QVERIFY(!form->waitingForReply());
    QVERIFY(tracker->lines().isEmpty());
}

void TestSave::portsComeAndGo_data()
{
    QTest::addColumn<QString>("typed");  // what the operator typed into the selector; empty: COM1 chosen
    QTest::newRow("COM1 chosen") << QString();
    QTest::newRow("COM typed") << "COM";
    QTest::newRow("COM2 typed before it exists") << "COM2";
}

// Trackers plugged in and pulled out while the window is open, as links in
// the test's own directory: a new one is listed under a free number and can
// be configured, one that goes is taken off the list, and the selector's text
// never changes under the operator.
void TestSave::portsComeAndGo()
{
    QFETCH(QString, typed);
    const QString devices = bench->dir.filePath(QStringLiteral("devices"));
    QVERIFY(QDir().mkpath(devices));
    const auto link = [&](const char *name) { return QDir(devices).filePath(QLatin1String(name)); };
    SimTracker first, second;
    QVERIFY(first.openPty() && first.linkAs(link("ttyV1")));
    const PortSource source = PortSource::directory(devices, {QStringLiteral("ttyV*")});
    PortMap map;
    map.update(source.list());
    form = std::make_unique<MainWindow>(map);
    form->followPorts(source);
    QCOMPARE(selector()->count(), 1);
    QCOMPARE(selector()->currentText(), QStringLiteral("COM1"));
    QLineEdit *edit = selector()->lineEdit();
    if (!typed.isEmpty()) {
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        edit->setCursorPosition(1);
    }
    const QString text = selector()->currentText();
    const int caret = edit->cursorPosition();

    // Sorts before the first, and still takes the next number.
    QVERIFY(second.openPty() && second.linkAs(link("ttyV0")));
    QTRY_COMPARE_WITH_TIMEOUT(selector()->count(), 2, 10000);
    QCOMPARE(selector()->itemText(1), QStringLiteral("COM2"));
    QVERIFY(selector()->itemData(1, Qt::ToolTipRole).toString().startsWith(link("ttyV0")));
    QCOMPARE(form->ports().entry(1).device, link("ttyV1"));
    QCOMPARE(selector()->currentText(), text);
    QCOMPARE(edit->cursorPosition(), caret);

    first.vanish();
    QTRY_VERIFY_WITH_TIMEOUT(!form->ports().contains(1), 10000);
    QCOMPARE(selector()->currentText(), text);
    if (text == QLatin1String("COM1")) {
        // Still what the selector names, marked as gone; Save says the device has gone.
        QCOMPARE(selector()->count(), 2);
        QVERIFY(selector()->itemData(0, Qt::ToolTipRole).toString().startsWith(QStringLiteral("Отключён")));
        save();
        QCOMPARE(messages->seen.size(), 1);
        QVERIFY2(messages->seen.at(0).text.contains(QStringLiteral("COM1")), qPrintable(messages->seen.at(0).text));
        QVERIFY(first.lines().isEmpty());
    } else {
        QCOMPARE(selector()->count(), 1);
        QCOMPARE(selector()->itemText(0), QStringLiteral("COM2"));
    }

    // The tracker plugged in late is configured, under the number it was given.
    selector()->setEditText(QStringLiteral("COM2"));
    QSignalSpy answered(&second, &SimTracker::answered);
    save();
    QCOMPARE(judged(), Judgement::Imei);
    QCOMPARE(second.lines().size(), 1);
    checkLineSettings(second);
}

// A port that would not open is tried again when Save finds no port chosen.
void TestSave::portFreedIsListedOnSave()
{
    auto flocking = std::make_unique<OtherProcess>(OtherProcess::Kind::Flocking, tracker->ptyPath());
    QVERIFY(flocking->running);
    form = std::make_unique<MainWindow>(bench->ports);
    QCOMPARE(selector()->count(), 0);
    flocking.reset();
    save();
    QTRY_COMPARE_WITH_TIMEOUT(messages->seen.size(), 1, 10000);
    QVERIFY2(messages->seen.at(0).text.contains(QStringLiteral("выберите порт")), qPrintable(messages->seen.at(0).text));
    QVERIFY(saveButton()->isEnabled());
    QCOMPARE(selector()->count(), 1);
    QCOMPARE(selector()->currentText(), QStringLiteral("COM1"));
    QVERIFY(tracker->lines().isEmpty());
}

void TestSave::exitWritesTheValues()
{
    QVERIFY(!QFile::exists(dir->file("Quorvel.ini")));
    form->show();
    form->findChild<QPushButton *>(QStringLiteral("exitButton"))->click();
    QVERIFY(!form->isVisible());
    QCOMPARE(readFile(dir->file("Quorvel.ini")),
             QByteArray("111111111,222222222,333333333,internet,203.0.113.10,7777,kvtm,kvtm\r\n"));

    // What was typed comes back on the next start, leading blanks of the APN excepted.
    form = std::make_unique<MainWindow>(bench->ports);
    box("apnBox")->setText(QStringLiteral(" my.apn"));
    box("passwordBox")->setText(QStringLiteral("a,\"b\""));
    form->findChild<QPushButton *>(QStringLiteral("exitButton"))->click();
    form = std::make_unique<MainWindow>(bench->ports);
    QCOMPARE(box("apnBox")->text(), QStringLiteral("my.apn"));
    QCOMPARE(box("passwordBox")->text(), QStringLiteral("a,\"b\""));
    QVERIFY(messages->seen.isEmpty());
}

void TestSave::exitWhileWaitingJudgesNothing()
{
    form->show();
    QSignalSpy judgements(form.get(), &MainWindow::replyJudged);
    save();
    QVERIFY(form->save().isPortOpen());
    form->findChild<QPushButton *>(QStringLiteral("exitButton"))->click();
    QVERIFY(!form->save().isPortOpen());
    QVERIFY(!form->waitingForReply());
    QCOMPARE(judgements.size(), 0);
    QVERIFY(messages->seen.isEmpty());
    QVERIFY(QFile::exists(dir->file("Quorvel.ini")));
}

void TestSave::exitWithUnwritableFile()
{
    form->show();
    QVERIFY(QDir(dir->path()).mkdir("Quorvel.ini"));  // taken after start-up read nothing
    QSignalSpy lines(tracker, &SimTracker::lineReceived);
    save();
    // On the wire before Exit: the simulated tracker reads the line's settings
    // only when it takes the bytes, and the port is closed by then.
    QVERIFY(lines.wait(5000));
    form->findChild<QPushButton *>(QStringLiteral("exitButton"))->click();
    QCOMPARE(messages->seen.size(), 1);
    QVERIFY(messages->seen.at(0).text.contains(QStringLiteral("Quorvel.ini")));
    QVERIFY(!form->isVisible());
    QVERIFY(!form->save().isPortOpen());
    QVERIFY(QFileInfo(dir->file("Quorvel.ini")).isDir());
}

void TestSave::closeCommandWritesNothing()
{
    writeFile(dir->file("Quorvel.ini"), "1,2,3,apn,ip,80,log,pw\r\n");
    form = std::make_unique<MainWindow>(bench->ports);
    form->show();
    box("apnBox")->setText(QStringLiteral("changed"));
    save();
    form->close();
    QVERIFY(!form->save().isPortOpen());
    QVERIFY(!form->waitingForReply());
    QVERIFY(messages->seen.isEmpty());
    QCOMPARE(readFile(dir->file("Quorvel.ini")), QByteArray("1,2,3,apn,ip,80,log,pw\r\n"));
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
