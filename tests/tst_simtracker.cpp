#include "simtracker/simtracker.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The simulated tracker listens like a tracker's UART: the tests of the
// program trust it to refuse a line at the wrong settings and to hand out no
// settings of its own. Here the test itself plays the program on the
// pseudo-terminal and sets the line as a program would.
class TestSimTracker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void heardAtTheTrackersSettingsOnly_data();
    void heardAtTheTrackersSettingsOnly();
    void eachOpenStartsAtTheSystemsDefaults();
    void lateAnswerStaysOutOfTheNextLine_data();
    void lateAnswerStaysOutOfTheNextLine();
    void passwordHidden_data();
    void passwordHidden();
    // velmora-simtracker itself.
    void commandLineRefused_data();
    void commandLineRefused();
    void numbersAtTheirBoundsTaken();
    void deviceFailureNamesThePath_data();
    void deviceFailureNamesThePath();
    void printsInItsLanguageWithThePasswordHidden_data();
    void printsInItsLanguageWithThePasswordHidden();

private:
    int openProgramEnd(const QString &path = QString())
    {
        return ::open(QFile::encodeName(path.isEmpty() ? tracker->devicePath() : path).constData(),
                      O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // Puts the program's end at 115200 8N1 raw (or at another speed), as a program does.
    static bool setLine(int fd, speed_t speed = B115200)
    {
        termios t{};
        if (::tcgetattr(fd, &t) != 0)
            return false;
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, speed);
        return ::tcsetattr(fd, TCSANOW, &t) == 0;
    }
    struct Run
    {
        int status = -1;
        QString out, err;
    };
    // velmora-simtracker run to its end; a run that does not end is killed
    // (it serves until the line closes, so taking what it should refuse means
    // it never ends).
    static Run runProgram(const QStringList &arguments)
    {
        QProcess p;
        p.start(QStringLiteral(VELMORA_SIMTRACKER), arguments);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
            return {-1, QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("did not end")};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    std::unique_ptr<SimTracker> tracker;
};

void TestSimTracker::init()
{
    tracker = std::make_unique<SimTracker>();
    QVERIFY(tracker->openPty());
}

void TestSimTracker::cleanup() { tracker.reset(); }

void TestSimTracker::heardAtTheTrackersSettingsOnly_data()
{
    QTest::addColumn<int>("inSpeed");
    QTest::addColumn<int>("outSpeed");
    QTest::addColumn<int>("size");    // CS5 to CS8
    QTest::addColumn<int>("cflags");  // PARENB, PARODD, CSTOPB added
    QTest::addColumn<int>("lflags");  // left on, as a program that does not make the line raw
    QTest::addColumn<QString>("described");
    QTest::addColumn<QString>("notHeard");  // part of the reason; empty: heard and answered

    // clang-format off
    QTest::newRow("115200 8N1 raw") << int(B115200) << int(B115200) << int(CS8) << 0 << 0 << "115200 8N1 raw" << "";
    QTest::newRow("9600, QSerialPort's default") << int(B9600) << int(B9600) << int(CS8) << 0 << 0 << "9600 8N1 raw" << "передано на 9600 бод";
    QTest::newRow("38400, a pseudo-terminal's default") << int(B38400) << int(B38400) << int(CS8) << 0 << 0 << "38400 8N1 raw" << "передано на 38400 бод";
    // Linux keeps a pseudo-terminal at 8 data bits without parity whatever
    // is asked, so 7 bits or parity cannot be tried here; glibc sets one
    // speed for both directions, so neither can a split speed.
    QTest::newRow("7E1 asked: the pseudo-terminal keeps 8N1") << int(B115200) << int(B115200) << int(CS7) << int(PARENB) << 0 << "115200 8N1 raw" << "";
    // A receiver set for one stop bit takes the second for an idle line.
    QTest::newRow("two stop bits: heard") << int(B115200) << int(B115200) << int(CS8) << int(CSTOPB) << 0 << "115200 8N2 raw" << "";
    // Line editing harms the program's reading, not the tracker's.
    QTest::newRow("canonical with echo: heard") << int(B115200) << int(B115200) << int(CS8) << 0 << int(ICANON | ECHO | ISIG) << "115200 8N1 not raw" << "";
    // clang-format on
}

void TestSimTracker::heardAtTheTrackersSettingsOnly()
{
    QFETCH(int, inSpeed);
    QFETCH(int, outSpeed);
    QFETCH(int, size);
    QFETCH(int, cflags);
    QFETCH(int, lflags);
    QFETCH(QString, described);
    QFETCH(QString, notHeard);

    const int fd = openProgramEnd();
    QVERIFY(fd >= 0);
    termios t{};
    QCOMPARE(::tcgetattr(fd, &t), 0);
    ::cfmakeraw(&t);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB)) | tcflag_t(size) | tcflag_t(cflags);
    t.c_lflag |= tcflag_t(lflags);
    ::cfsetispeed(&t, speed_t(inSpeed));
    ::cfsetospeed(&t, speed_t(outSpeed));
    QCOMPARE(::tcsetattr(fd, TCSANOW, &t), 0);

    QSignalSpy garbled(tracker.get(), &SimTracker::lineGarbled);
    QSignalSpy answered(tracker.get(), &SimTracker::answered);
    QCOMPARE(::write(fd, "!1,2,3,a,b,7,c,d\r\n", 18), 18);
    // Then, as a sentinel, a line the tracker hears in any case.
    QTRY_COMPARE_WITH_TIMEOUT(tracker->received().size(), 1, 5000);
    ::cfmakeraw(&t);
    t.c_cflag &= ~(PARENB | CSTOPB);
    ::cfsetspeed(&t, B115200);
    QCOMPARE(::tcsetattr(fd, TCSANOW, &t), 0);
    QCOMPARE(::write(fd, "!sentinel\r\n", 11), 11);
    QTRY_COMPARE_WITH_TIMEOUT(tracker->received().size(), 2, 5000);
    // Both answers are the same IMEI: wait for their number, or the line's
    // answer alone would pass for the sentinel's.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), notHeard.isEmpty() ? 2 : 1, 5000);
    ::close(fd);

    const SimTracker::ReceivedLine line = tracker->received().at(0);
    QCOMPARE(line.bytes, QByteArray("!1,2,3,a,b,7,c,d\r\n"));
    QVERIFY(line.settingsKnown);
    QCOMPARE(line.settings.describe(), described);
    QVERIFY2(notHeard.isEmpty() ? line.notHeard.isEmpty() : line.notHeard.contains(notHeard),
             qPrintable(line.notHeard));
    QCOMPARE(garbled.size(), notHeard.isEmpty() ? 0 : 1);
    QCOMPARE(answered.size(), notHeard.isEmpty() ? 2 : 1);  // the sentinel's, and the line's when heard
    QCOMPARE(tracker->lines().size(), 2);                   // heard or not, every line is kept
}

// A port that another program left set up must not make a program look right:
// whatever one open set, the next one finds the system's defaults.
void TestSimTracker::eachOpenStartsAtTheSystemsDefaults()
{
    int fd = openProgramEnd();
    QVERIFY(fd >= 0);
    termios defaults{};
    QCOMPARE(::tcgetattr(fd, &defaults), 0);
    QVERIFY(::cfgetospeed(&defaults) != B115200);
    QVERIFY(defaults.c_lflag & ICANON);

    termios t = defaults;
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B115200);
    QCOMPARE(::tcsetattr(fd, TCSANOW, &t), 0);
    QSignalSpy closed(tracker.get(), &SimTracker::portClosed);
    ::close(fd);
    QVERIFY(closed.wait(5000));

    fd = openProgramEnd();
    QVERIFY(fd >= 0);
    termios again{};
    QCOMPARE(::tcgetattr(fd, &again), 0);
    ::close(fd);
    QCOMPARE(::cfgetospeed(&again), ::cfgetospeed(&defaults));
    QCOMPARE(again.c_lflag, defaults.c_lflag);
    QCOMPARE(again.c_iflag, defaults.c_iflag);
    QCOMPARE(again.c_oflag, defaults.c_oflag);
    QCOMPARE(again.c_cflag, defaults.c_cflag);
}

void TestSimTracker::lateAnswerStaysOutOfTheNextLine_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("closeAtOnce");  // else after the answer came, without reading it

    // The program's reply window is over and it has closed the line when the
    // answer comes: nobody hears it, as on a real port nobody has open.
    QTest::newRow("answered after the close") << 1000 << true;
    // The answer reached the line but the program closed it unread: a real
    // port drops what was not read when it is closed.
    QTest::newRow("answered before the close, not read") << 0 << false;
}

// A late answer is never heard back by the tracker in the next line, nor does
// it wait in the line for the next program; the next line is heard at the
// settings it was sent with.
void TestSimTracker::lateAnswerStaysOutOfTheNextLine()
{
    QFETCH(int, delayMs);
    QFETCH(bool, closeAtOnce);
    SimTracker::Options options;
    options.delayMs = delayMs;
    tracker->setOptions(options);
    const QByteArray line("!+79161234567,2,3,internet,10.0.0.1,5001,mts,TopSecret9\r\n");

    QSignalSpy answered(tracker.get(), &SimTracker::answered);
    QSignalSpy lost(tracker.get(), &SimTracker::answerLost);
    QSignalSpy closed(tracker.get(), &SimTracker::portClosed);
    int fd = openProgramEnd();
    QVERIFY(fd >= 0);
    QVERIFY(setLine(fd));
    QCOMPARE(::write(fd, line.constData(), size_t(line.size())), line.size());
    if (!closeAtOnce)
        QVERIFY(answered.wait(5000));
    // Received before the close, so that the close is the tracker's next event.
    QTRY_COMPARE_WITH_TIMEOUT(tracker->received().size(), 1, 5000);
    ::close(fd);
    QVERIFY(closed.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 5000);
    QCOMPARE(lost.size(), closeAtOnce ? 1 : 0);

    fd = openProgramEnd();
    QVERIFY(fd >= 0);
    QVERIFY(setLine(fd));
    // Nothing left over from the first open (read without waiting).
    QCOMPARE(::fcntl(fd, F_SETFL, O_NONBLOCK), 0);
    char stale[64];
    const ssize_t got = ::read(fd, stale, sizeof stale);
    const int readError = errno;
    QVERIFY2(got == -1, got > 0 ? QByteArray(stale, int(got)).constData() : "end of file");
    QCOMPARE(readError, EAGAIN);
    QCOMPARE(::write(fd, line.constData(), size_t(line.size())), line.size());
    QTRY_COMPARE_WITH_TIMEOUT(tracker->received().size(), 2, 5000);
    const SimTracker::ReceivedLine second = tracker->received().at(1);
    QCOMPARE(second.bytes, line);
    QCOMPARE(second.settings.describe(), QStringLiteral("115200 8N1 raw"));
    QVERIFY2(second.notHeard.isEmpty(), qPrintable(second.notHeard));
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 5000);
    ::close(fd);
    QCOMPARE(lost.size(), closeAtOnce ? 1 : 0);
}

void TestSimTracker::passwordHidden_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("a configuration line") << QByteArray("!+79161234567,2,3,internet,10.0.0.1,5001,mts,TopSecret9\r\n") << R"(!+79161234567,2,3,internet,10.0.0.1,5001,mts,***\r\n)";
    QTest::newRow("an empty password: its length not shown either") << QByteArray("!1,2,3,a,b,7,c,\r\n") << R"(!1,2,3,a,b,7,c,***\r\n)";
    QTest::newRow("a comma in the password: all after the seventh comma") << QByteArray("!1,2,3,a,b,7,c,pass,word\r\n") << R"(!1,2,3,a,b,7,c,***\r\n)";
    QTest::newRow("bytes before the mark: counted, more is hidden") << QByteArray("x,y!1,2,3,a,b,7,c,pw\r\n") << R"(x,y!1,2,3,a,b,7,***\r\n)";
    QTest::newRow("a value short: the last one") << QByteArray("!1,2,3,a,b,7,secret\r\n") << R"(!1,2,3,a,b,7,***\r\n)";
    QTest::newRow("a CR inside the password") << QByteArray("!1,2,3,a,b,7,c,p\rw\r\n") << R"(!1,2,3,a,b,7,c,***\r\n)";
    QTest::newRow("an 8-bit code page password") << QByteArray("!1,2,3,a,b,7,c,\xe0\xef\r\n") << R"(!1,2,3,a,b,7,c,***\r\n)";
    QTest::newRow("no line end (an echo cut short)") << QByteArray("!1,2,3,a,b,7,c,pw") << R"(!1,2,3,a,b,7,c,***)";
    QTest::newRow("no comma: nothing to hide") << QByteArray("!sentinel\r\n") << R"(!sentinel\r\n)";
    QTest::newRow("an IMEI") << QByteArray("356938035643809") << "356938035643809";
    QTest::newRow("bytes that are no IMEI") << QByteArray("\xff\x00\x13?", 4) << R"(\xff\x00\x13?)";
    // clang-format on
}

// What the simulated tracker prints of a line hides its password, as the
// companion does: people rehearse with their real settings file.
void TestSimTracker::passwordHidden()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(SimTracker::shown(bytes), shown);
}

void TestSimTracker::commandLineRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("said");  // parts of the one line on standard error

    // clang-format off
    QTest::newRow("letter O for zero") << QStringList{"--delay", "6OO"} << QStringList{"--delay", "«6OO»", "от 0 до 60000"};
    QTest::newRow("a negative delay") << QStringList{"--delay", "-5"} << QStringList{"--delay", "«-5»"};
    QTest::newRow("a delay past a minute") << QStringList{"--delay", "60001"} << QStringList{"--delay", "«60001»"};
    QTest::newRow("past what an int holds") << QStringList{"--delay=99999999999999999999"} << QStringList{"--delay", "«99999999999999999999»"};
    QTest::newRow("a word for pieces") << QStringList{"--split", "x"} << QStringList{"--split", "«x»", "от 1 до 256"};
    QTest::newRow("no pieces") << QStringList{"--split=0"} << QStringList{"--split", "«0»"};
    QTest::newRow("a unit after the pause") << QStringList{"--pause", "1s"} << QStringList{"--pause", "«1s»", "от 0 до 60000"};
    QTest::newRow("a number missing") << QStringList{"--delay"} << QStringList{"--delay", "не указано"};
    QTest::newRow("a number twice") << QStringList{"--delay", "1", "--delay", "2"} << QStringList{"--delay", "дважды"};
    QTest::newRow("an empty IMEI") << QStringList{"--imei", ""} << QStringList{"--imei", "--silent"};
    QTest::newRow("two answers") << QStringList{"--silent", "--echo"} << QStringList{"--silent", "--echo"};
    QTest::newRow("a value to a flag") << QStringList{"--crlf=yes"} << QStringList{"--crlf", "не принимает значения"};
    QTest::newRow("unknown, then --version") << QStringList{"--bogus", "--version"} << QStringList{"неизвестный параметр --bogus"};
    QTest::newRow("--version, then unknown") << QStringList{"--version", "--bogus"} << QStringList{"неизвестный параметр --bogus"};
    QTest::newRow("unknown, then --help") << QStringList{"-x", "--help"} << QStringList{"неизвестный параметр -x"};
    QTest::newRow("a word that is no option") << QStringList{"600"} << QStringList{"лишний аргумент «600»"};
    // clang-format on
}

// What cannot be read is refused before anything is served, naming the
// option and what was given: a technician rehearsing a slow tracker must not
// get a fast one.
void TestSimTracker::commandLineRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, said);
    const Run run = runProgram(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    const QString first = run.err.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(first.startsWith(QStringLiteral("velmora-simtracker: ")), qPrintable(run.err));
    for (const QString &part : said)
        QVERIFY2(first.contains(part), qPrintable(run.err));
}

void TestSimTracker::numbersAtTheirBoundsTaken()
{
    for (const QStringList &numbers : {QStringList{"--delay", "0", "--split", "1", "--pause", "0"},
                                       QStringList{"--delay=60000", "--split=256", "--pause=60000"}}) {
        const Run run = runProgram(numbers + QStringList{QStringLiteral("--version")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.out.startsWith(QStringLiteral("velmora-simtracker ")), qPrintable(run.out));
    }
}

void TestSimTracker::deviceFailureNamesThePath_data()
{
    QTest::addColumn<QString>("name");  // in the test's own directory
    QTest::addColumn<QString>("why");

    // clang-format off
    QTest::newRow("missing") << "nonexistent" << "нет такого файла или каталога";
    QTest::newRow("a plain file") << "file" << "это не последовательный порт";
    QTest::newRow("a directory") << "dir" << "это каталог";
    // clang-format on
}

void TestSimTracker::deviceFailureNamesThePath()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dir")));
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const QString path = dir.filePath(name);
    const Run run = runProgram({QStringLiteral("--device"), path});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QStringLiteral("velmora-simtracker: %1: %2\n").arg(path, why));
}

void TestSimTracker::printsInItsLanguageWithThePasswordHidden_data()
{
    QTest::addColumn<QStringList>("locale");  // "NAME=value" sets, "NAME=" unsets
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notHeard");

    const QString line = QStringLiteral(R"(!+79161234567,2,3,internet,10.0.0.1,5001,mts,***\r\n)");
    const QString ruNotHeard = QStringLiteral("не услышано: передано на 9600 бод, а трекер слушает на 115200");
    const QString enNotHeard = QStringLiteral("not heard: sent at 9600 baud, but the tracker listens at 115200");
    // clang-format off
    QTest::newRow("answering its IMEI") << QStringList{} << QStringList{} << "принято: "
                                        << "ответ: 356938035643809" << ruNotHeard;
    QTest::newRow("answering with the line") << QStringList{} << QStringList{"--echo"} << "принято: "
                                             << "ответ: " + line << ruNotHeard;
    QTest::newRow("English") << QStringList{"LANGUAGE=en", "LC_ALL=C.UTF-8"} << QStringList{} << "received: "
                             << "answer: 356938035643809" << enNotHeard;
    QTest::newRow("English locale") << QStringList{"LANGUAGE=", "LC_ALL=en_US.UTF-8"} << QStringList{} << "received: "
                                    << "answer: 356938035643809" << enNotHeard;
    QTest::newRow("Russian locale") << QStringList{"LANGUAGE=", "LC_ALL=ru_RU.UTF-8"} << QStringList{} << "принято: "
                                    << "ответ: 356938035643809" << ruNotHeard;
    // clang-format on
}

// The program as a technician sees it: its words in the locale's language
// (Russian under the suite's), the line with its password hidden, a line at
// the wrong speed not heard and why.
void TestSimTracker::printsInItsLanguageWithThePasswordHidden()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(QString, received);
    QFETCH(QString, answer);
    QFETCH(QString, notHeard);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &setting : locale) {
        if (setting.endsWith(QLatin1Char('=')))
            env.remove(setting.chopped(1));
        else
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMORA_SIMTRACKER), arguments);
    QVERIFY(p.waitForStarted());
    // Ended however the test ends; it serves until then.
    const auto end = qScopeGuard([&p] {
        p.terminate();
        if (!p.waitForFinished(10000))
            p.kill();
        p.waitForFinished();
    });
    QString out;
    const auto readOut = [&p, &out] {
        out += QString::fromUtf8(p.readAllStandardOutput());
        return out;
    };
    QTRY_VERIFY_WITH_TIMEOUT(readOut().contains(QLatin1Char('\n')), 10000);
    const QString path = out.section(QLatin1Char('\n'), 0, 0);

    const QByteArray line("!+79161234567,2,3,internet,10.0.0.1,5001,mts,TopSecret9\r\n");
    const int fd = openProgramEnd(path);
    QVERIFY2(fd >= 0, qPrintable(path));
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    QVERIFY(setLine(fd));
    QCOMPARE(::write(fd, line.constData(), size_t(line.size())), line.size());
    QTRY_VERIFY_WITH_TIMEOUT(readOut().contains(answer), 10000);
    QVERIFY(setLine(fd, B9600));
    QCOMPARE(::write(fd, line.constData(), size_t(line.size())), line.size());
    QTRY_VERIFY_WITH_TIMEOUT(readOut().contains(notHeard), 10000);

    const QString shown = QStringLiteral(R"(!+79161234567,2,3,internet,10.0.0.1,5001,mts,***\r\n)");
    QCOMPARE(out.split(QLatin1Char('\n')).mid(1, 4),
             (QStringList{received + shown, answer, received + shown, notHeard}));
    QVERIFY(!out.contains(QStringLiteral("TopSecret9")));
}

QTEST_GUILESS_MAIN(TestSimTracker)
#include "tst_simtracker.moc"
