#include "ports.h"
#include "report.h"
#include "simtracker/simtracker.h"

#include "link/discovery.h"
#include "link/portlock.h"
#include "options.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <termios.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// The program as the technician runs it: exit status, standard output and
// error, the log, and what the simulated tracker received. Each tracker sits
// on a pseudo-terminal reached through a link in the test's own directory.
class TestProvision : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneTracker_data();
    void oneTracker();
    void percentInThePortName_data();
    void percentInThePortName();
    void secondRunAppendsWithoutHeader();
    void settingsLookup_data();
    void settingsLookup();
    void lineAt115200_8N1();
    void refusedSettings_data();
    void refusedSettings();
    void refusalNamesTheFileAsItIs_data();
    void refusalNamesTheFileAsItIs();
    void failingFileOrPort_data();
    void failingFileOrPort();
    void portHeldByAnotherProgram();
    void lockFileInTheFolderGiven();
    void messagesInRussian_data();
    void messagesInRussian();
    void watch_data();
    void watch();
    void stopSignal_data();
    void stopSignal();
    void outputReaderGone_data();
    void outputReaderGone();
    void hangUp_data();
    void hangUp();
    void hangUpUnderNohup();
    void stopDuringRetryPause();
    void logThatIsNoLog_data();
    void logThatIsNoLog();
    void logOfACodePageFile_data();
    void logOfACodePageFile();
    void severalPorts_data();
    void severalPorts();
    void sameDeviceTwice_data();
    void sameDeviceTwice();
    void comNumberAndItsDevice_data();
    void comNumberAndItsDevice();
    void watchSeveralPorts_data();
    void watchSeveralPorts();
    void newDevices();
    void newDevicesAfterTheFirst_data();
    void newDevicesAfterTheFirst();
    void watchNextTracker_data();
    void watchNextTracker();
    void restartingTracker_data();
    void restartingTracker();
    void watchPortFailure();
    void passwordKeptOut_data();
    void passwordKeptOut();
    void portNames_data();
    void portNames();
    void trackerListeningLate_data();
    void trackerListeningLate();
    void listing();
    void newDevicesOption_data();
    void newDevicesOption();
    void version();
    void languageOfTheLocale_data();
    void languageOfTheLocale();
    void logWordsInEveryLanguage();
    void dryRun_data();
    void dryRun();
    void dryRunRefusesAsTheRunDoes_data();
    void dryRunRefusesAsTheRunDoes();
    void missingPath_data();
    void missingPath();
    void slowTracker_data();
    void slowTracker();
    void excelLogKeptAcrossRuns();

private:
    struct Run
    {
        int status = -1;
        QByteArray out, err;
    };
    QString path(const QString &name) const { return dir->filePath(name); }
    QString link() const { return path(QStringLiteral("tracker")); }
    // A new simulated tracker, plugged in at the link; null (with the reason
    // logged) when none could be made, for the test to fail on, not the suite.
    SimTracker *plug(const SimTracker::Options &options, const QString &at = QString())
    {
        trackers.push_back(std::make_unique<SimTracker>());
        SimTracker *t = trackers.back().get();
        t->setOptions(options);
        QString error;
        const QString where = at.isEmpty() ? link() : path(at);
        if (!t->openPty(&error)
            || ::symlink(QFile::encodeName(t->devicePath()).constData(), QFile::encodeName(where).constData()) != 0) {
            qWarning("cannot plug in a simulated tracker: %s", qPrintable(error.isEmpty() ? QStringLiteral("no link") : error));
            return nullptr;
        }
        return t;
    }
    void unplug(SimTracker *t, const QString &at = QString())
    {
        ::unlink(QFile::encodeName(at.isEmpty() ? link() : path(at)).constData());
        t->vanish();
    }
    // The locale the program is started in: LC_ALL alone, or LANGUAGE (which
    // Qt reads first) when language is given.
    void setLocale(const QString &locale, const QString &language = QString())
    {
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LC_ALL"), locale);
        if (!language.isEmpty())
            env.insert(QStringLiteral("LANGUAGE"), language);
    }
    void start(QProcess &p, const QStringList &arguments)
    {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir->path());
        p.setProgram(QStringLiteral(VELMORA_PROVISION));
        p.setArguments(arguments);
        p.start();
        QVERIFY(p.waitForStarted());
    }
    // Starts a watch with a log, collecting its output, and waits until it waits.
    void startWatch(QProcess &p, QByteArray &out, QByteArray &err)
    {
        connect(&p, &QProcess::readyReadStandardOutput, this, [&] { out += p.readAllStandardOutput(); });
        connect(&p, &QProcess::readyReadStandardError, this, [&] { err += p.readAllStandardError(); });
        writeSettings();
        start(p, {QStringLiteral("--watch"), QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
        QTRY_VERIFY_WITH_TIMEOUT(err.contains("Ожидание трекера"), 10000);
    }
    // Starts a run that goes on (a watch), collecting its output, and waits
    // until it says it waits.
    void startWith(QProcess &p, QByteArray &out, QByteArray &err, const QStringList &arguments)
    {
        connect(&p, &QProcess::readyReadStandardOutput, this, [&] { out += p.readAllStandardOutput(); });
        connect(&p, &QProcess::readyReadStandardError, this, [&] { err += p.readAllStandardError(); });
        writeSettings();
        start(p, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(err.contains("Ожидание"), 10000);
    }
    // Stops a run with SIGTERM; its status, all it said on standard error.
    int stopRun(QProcess &p, QByteArray &err)
    {
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        err += p.readAllStandardError();
        return p.exitCode();
    }
    // Runs to the end while the test's trackers keep serving.
    Run run(const QStringList &arguments)
    {
        QProcess p;
        start(p, arguments);
        QSignalSpy finished(&p, &QProcess::finished);
        if (!finished.wait(15000)) {
            p.kill();
            p.waitForFinished();
            qWarning("velmora-provision did not end");
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }
    // The log's rows, RFC 4180: a field in double quotes may hold commas and doubled quotes.
    QList<QList<QByteArray>> logRows(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray all = f.readAll();
        if (!all.isEmpty() && !all.endsWith("\r\n"))
            qWarning("log ends in the middle of a row");
        QList<QList<QByteArray>> rows;
        QList<QByteArray> row;
        QByteArray field;
        bool quoted = false;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const char c = all.at(i);
            if (quoted) {
                if (c == '"' && i + 1 < all.size() && all.at(i + 1) == '"')
                    field += all.at(++i);
                else if (c == '"')
                    quoted = false;
                else
                    field += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                row.append(field);
                field.clear();
            } else if (c == '\n') {
                if (field.endsWith('\r'))
                    field.chop(1);
                row.append(field);
                rows.append(row);
                row.clear();
                field.clear();
            } else {
                field += c;
            }
        }
        return rows;
    }
    void writeFile(const QString &name, const QByteArray &content)
    {
        QVERIFY(QDir(dir->path()).mkpath(QFileInfo(path(name)).path()));
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    }
    // ./Quorvel.ini for the runs whose values do not matter.
    void writeSettings() { writeFile(QStringLiteral("Quorvel.ini"), "1,2,3,apn,10.0.0.9,9000,login,secret\r\n"); }
    // The lines the tracker received from the program, once it has ended: a
    // sentinel line written at the program's end of the pseudo-terminal comes
    // after anything the program wrote, so when it has arrived, so has all else.
    QList<QByteArray> linesSent(SimTracker *tracker)
    {
        static const QByteArray sentinel = "sentinel\r\n";
        const int fd = ::open(QFile::encodeName(tracker->ptyPath()).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        // Raw, or the system's defaults on a fresh open would turn its LF into CR LF.
        termios t{};
        if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetspeed(&t, B115200);
            ::tcsetattr(fd, TCSANOW, &t);
        }
        if (fd < 0 || ::write(fd, sentinel.constData(), size_t(sentinel.size())) != sentinel.size()) {
            qWarning("cannot write the sentinel");
            if (fd >= 0)
                ::close(fd);
            return {"(no sentinel)"};
        }
        ::close(fd);
        if (!QTest::qWaitFor([&] { return !tracker->lines().isEmpty() && tracker->lines().last().endsWith(sentinel); }, 10000))
            qWarning("the sentinel did not arrive");
        QList<QByteArray> lines = tracker->lines();
        if (lines.isEmpty() || lines.last() != sentinel)
            return lines;  // the sentinel missing or joined to a piece of a line: the test sees it all
        lines.removeLast();
        return lines;
    }

    std::unique_ptr<QTemporaryDir> dir;
    // The program's environment: HOME in the test's own directory, so that
    // no settings file of the user's is found.
    QProcessEnvironment env;
    std::vector<std::unique_ptr<SimTracker>> trackers;
};

void TestProvision::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("home")));
    // The lock files of the ports this process opens itself go to the test's own folder.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("locks")));
    PortLock::setDirectories({path(QStringLiteral("locks"))});
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    // ... and so do the program's.
    env.insert(QStringLiteral("VELMORA_LOCK_DIRS"), path(QStringLiteral("locks")));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
}

void TestProvision::cleanup()
{
    trackers.clear();
    dir.reset();
}

void TestProvision::oneTracker_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QByteArray>("imei");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");   // on standard error
    QTest::addColumn<QByteArray>("result");  // in the log

    const int Imei = int(SimTracker::Reply::Imei);
    QTest::newRow("answering") << Imei << QByteArray("356938035643809") << 1 << 0 << QString() << QByteArray("ok");
    QTest::newRow("answering in three pieces") << Imei << QByteArray("356938035643809") << 3 << 0 << QString() << QByteArray("ok");
    QTest::newRow("silent") << int(SimTracker::Reply::Silence) << QByteArray() << 1 << 1
                            << QStringLiteral("нет ответа трекера за 500 мс") << QByteArray("no-answer");
    QTest::newRow("short") << Imei << QByteArray("35693803564380") << 1 << 1
                           << QStringLiteral("ответ длиной 14 вместо 15") << QByteArray("wrong-length:14 35693803564380");
    QTest::newRow("IMEI and CR LF") << int(SimTracker::Reply::ImeiCrLf) << QByteArray("356938035643809") << 1 << 1
                                    << QStringLiteral("ответ длиной 17 вместо 15") << QByteArray("wrong-length:17 356938035643809\\r\\n");
    // The line sent is 51 bytes.
    QTest::newRow("echoing") << int(SimTracker::Reply::Echo) << QByteArray() << 1 << 1
                             << QStringLiteral("ответ длиной 51 вместо 15")
                             << QByteArray("wrong-length:51 !+380501112233,2,3,apn,10.0.0.9,9000,login,***\\r\\n");
    // What came is shown escaped, cut short after 64 bytes.
    QTest::newRow("garbage") << int(SimTracker::Reply::Garbage) << QByteArray() << 1 << 1
                             << QStringLiteral("ответ длиной 7 вместо 15") << QByteArray("wrong-length:7 \\xff\\x00\\x13\\x7f\\xfe\\x80?");
}

void TestProvision::oneTracker()
{
    QFETCH(int, reply);
    QFETCH(QByteArray, imei);
    QFETCH(int, pieces);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QByteArray, result);

    SimTracker::Options options;
    options.reply = SimTracker::Reply(reply);
    if (!imei.isEmpty())
        options.imei = imei;
    options.pieces = pieces;
    options.pauseMs = 40;
    SimTracker *tracker = plug(options);
    QVERIFY(tracker);
    writeFile(QStringLiteral("Quorvel.ini"), "+380501112233,2,3,apn,10.0.0.9,9000,login,secret\r\n");
    // Three hours east of UTC, all year round: the time column carries the offset.
    env.insert(QStringLiteral("TZ"), QStringLiteral("VLM-3"));

    const Run r = run({QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
    QCOMPARE(r.status, status);
    QCOMPARE(tracker->lines(), QList<QByteArray>{"!+380501112233,2,3,apn,10.0.0.9,9000,login,secret\r\n"});
    // Standard error names the settings file, then gives the reason when there is one.
    const QByteArray used = "Файл настроек: " + QFile::encodeName(path(QStringLiteral("Quorvel.ini"))) + '\n';
    QVERIFY2(r.err.startsWith(used), r.err.constData());
    if (status == 0) {
        QCOMPARE(r.out, imei + '\n');
        QCOMPARE(r.err, used);
    } else {
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
        QCOMPARE(r.err.count('\n'), 2);  // one line of reason
    }
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).at(0), QByteArray("Время"));
    const QList<QByteArray> row = rows.at(1);
    QCOMPARE(row.size(), 13);
    QVERIFY(QDateTime::fromString(QString::fromLatin1(row.at(0)), Qt::ISODate).isValid());
    QVERIFY2(row.at(0).endsWith("+03:00"), row.at(0).constData());
    QCOMPARE(row.at(1), QFile::encodeName(link()));
    QCOMPARE(row.at(2), QFile::encodeName(tracker->devicePath()));
    QCOMPARE(row.at(3), status == 0 ? imei : QByteArray());
    QCOMPARE(row.at(4), result);
    QCOMPARE(row.mid(5), (QList<QByteArray>{"+380501112233", "2", "3", "apn", "10.0.0.9", "9000", "login", "***"}));
    // The password is nowhere, an echo of the line included.
    QVERIFY2(!r.err.contains("secret"), r.err.constData());
    QFile log(path(QStringLiteral("fleet.csv")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!log.readAll().contains("secret"));
}

void TestProvision::percentInThePortName_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("reason");
    QTest::newRow("silent") << int(SimTracker::Reply::Silence) << QStringLiteral("нет ответа трекера за 500 мс");
    QTest::newRow("short") << int(SimTracker::Reply::Imei)
                           << QStringLiteral("ответ длиной 14 вместо 15 символов — это не IMEI: 35693803564380");
}

// A port is named as it is, whatever its name holds: a "%1" in a link's
// name is no place for the message's next value.
void TestProvision::percentInThePortName()
{
    QFETCH(int, reply);
    QFETCH(QString, reason);
    SimTracker::Options options;
    options.reply = SimTracker::Reply(reply);
    options.imei = "35693803564380";
    const QString name = QStringLiteral("tracker%2%1");
    QVERIFY(plug(options, name));
    writeFile(QStringLiteral("Quorvel.ini"), "+380501112233,2,3,apn,10.0.0.9,9000,login,secret\r\n");
    const Run r = run({path(name)});
    QCOMPARE(r.status, 1);
    const QString expected = path(name) + QStringLiteral(": ") + reason;
    QVERIFY2(QString::fromUtf8(r.err).contains(expected), r.err.constData());
}

void TestProvision::secondRunAppendsWithoutHeader()
{
    SimTracker::Options options;
    QVERIFY(plug(options));
    writeSettings();
    QCOMPARE(run({QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()}).status, 0);
    const QByteArray first = [&] { QFile f(path(QStringLiteral("fleet.csv"))); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QCOMPARE(run({QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()}).status, 0);
    QFile f(path(QStringLiteral("fleet.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray both = f.readAll();
    QVERIFY(both.startsWith(first));
    QCOMPARE(both.count("Время,Порт,Устройство"), 1);
    QCOMPARE(logRows(path(QStringLiteral("fleet.csv"))).size(), 3);
}

// The tracker hears 115200 8N1 only, and the port is found at the system's
// defaults (as another program may leave a real one): the program sets the line.
void TestProvision::lineAt115200_8N1()
{
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    const Run r = run({QStringLiteral("--defaults"), link()});
    QCOMPARE(tracker->received().size(), 1);
    QCOMPARE(tracker->received().at(0).settings.describe(), QStringLiteral("115200 8N1 raw"));
    QCOMPARE(r.status, 0);
}

void TestProvision::refusedSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("named");  // what standard error names
    // Values are named as the window labels their boxes.
    QTest::newRow("quoted comma in the APN") << QByteArray("1,2,3,\"inter,net\",10.0.0.9,9000,l,p\r\n") << QStringLiteral("«APN»");
    QTest::newRow("quoted comma in number #2") << QByteArray("1,\"2,5\",3,apn,10.0.0.9,9000,l,p\r\n") << QStringLiteral("«#2» (номер 2)");
    QTest::newRow("quoted line break in the password") << QByteArray("1,2,3,apn,10.0.0.9,9000,l,\"p\r\nq\"\r\n") << QStringLiteral("«Password»");
    QTest::newRow("server port 99999") << QByteArray("1,2,3,apn,10.0.0.9,99999,l,p\r\n") << QStringLiteral("«port» (порт сервера)");
    QTest::newRow("server port 0") << QByteArray("1,2,3,apn,10.0.0.9,0,l,p\r\n") << QStringLiteral("«port» (порт сервера)");
    QTest::newRow("server port -1") << QByteArray("1,2,3,apn,10.0.0.9,-1,l,p\r\n") << QStringLiteral("«port» (порт сервера)");
    QTest::newRow("cut short: three values") << QByteArray("1,2,3\r\n") << QStringLiteral("3 из 8");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("0 из 8");
    QTest::newRow("nine values: a bare comma in the APN")
        << QByteArray("1,2,3,inter,net,10.0.0.9,9000,l,p\r\n") << QStringLiteral("больше 8 значений");
    QTest::newRow("saved as UTF-16") << QByteArray("\xFF\xFE"
                                                   "1\0,\0"
                                                   "2\0")
                                     << QStringLiteral("UTF-16");
}

void TestProvision::refusedSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    writeFile(QStringLiteral("fleet.ini"), content);
    const Run r = run({QStringLiteral("--settings"), QStringLiteral("fleet.ini"), QStringLiteral("--log"),
                       QStringLiteral("fleet.csv"), link()});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(QString::fromUtf8(r.err).contains(named), r.err.constData());
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("fleet.ini")));
    QCOMPARE(linesSent(tracker), QList<QByteArray>{});
    QVERIFY(!QFile::exists(path(QStringLiteral("fleet.csv"))));
}

// A file's name may hold what looks like a place in a message ("%2"): it is
// named as it is, and the message keeps its own numbers.
void TestProvision::refusalNamesTheFileAsItIs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("says");
    QTest::newRow("cut short") << QByteArray("1,2,3\r\n") << QStringLiteral("значений 3 из 8");
    QTest::newRow("nine values") << QByteArray("1,2,3,inter,net,10.0.0.9,9000,l,p\r\n")
                                 << QStringLiteral("больше 8 значений");
    QTest::newRow("server port 99999") << QByteArray("1,2,3,apn,10.0.0.9,99999,l,p\r\n")
                                       << QStringLiteral("от 1 до 65535");
}

void TestProvision::refusalNamesTheFileAsItIs()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    const QString file = QStringLiteral("batch%2%1.ini");
    writeFile(file, content);
    const Run r = run({QStringLiteral("--dry-run"), QStringLiteral("--settings"), file, link()});
    QCOMPARE(r.status, 2);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(QStringLiteral(" ") + path(file) + QStringLiteral(" ")), r.err.constData());
    QVERIFY2(err.contains(says), r.err.constData());
}

void TestProvision::failingFileOrPort_data()
{
    QTest::addColumn<QString>("setup");  // what stands where
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    const QString port = QStringLiteral("tracker");
    QTest::newRow("settings file is a directory") << "dir:fleet.ini" << QStringList{"--settings", "fleet.ini", port} << "fleet.ini";
    QTest::newRow("settings file is a FIFO") << "fifo:fleet.ini" << QStringList{"--settings", "fleet.ini", port} << "fleet.ini";
    QTest::newRow("named settings file missing") << "" << QStringList{"--settings", "fleet.ini", port} << "fleet.ini";
    // A link stands there: the technician set a file up, and a fleet must not get the defaults instead.
    QTest::newRow("Quorvel.ini a dangling link") << "dangling:Quorvel.ini" << QStringList{port} << "Quorvel.ini";
    QTest::newRow("Quorvel.ini a link loop") << "loop:Quorvel.ini" << QStringList{port} << "Quorvel.ini";
    QTest::newRow("log is a directory") << "dir:fleet.csv" << QStringList{"--log", "fleet.csv", port} << "fleet.csv";
    QTest::newRow("log is a FIFO") << "fifo:fleet.csv" << QStringList{"--log", "fleet.csv", port} << "fleet.csv";
    QTest::newRow("log in a missing directory") << "" << QStringList{"--log", "no/fleet.csv", port} << "no/fleet.csv";
    QTest::newRow("port does not exist") << "" << QStringList{"--log", "fleet.csv", "ttyNONE"} << "ttyNONE";
    QTest::newRow("port is a dangling link") << "dangling:ttyGONE" << QStringList{"--log", "fleet.csv", "ttyGONE"} << "ttyGONE";
    QTest::newRow("COM number the system lacks") << "" << QStringList{"COM999"} << "COM999";
    QTest::newRow("no port") << "" << QStringList{} << "порт";
    QTest::newRow("one port twice") << "" << QStringList{port, port} << "указан дважды";
}

void TestProvision::failingFileOrPort()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    const QString what = setup.section(QLatin1Char(':'), 1);
    const QByteArray where = QFile::encodeName(path(what));
    if (setup.startsWith(QLatin1String("dir:")))
        QVERIFY(QDir(dir->path()).mkdir(what));
    else if (setup.startsWith(QLatin1String("fifo:")))
        QCOMPARE(::mkfifo(where.constData(), 0600), 0);
    else if (setup.startsWith(QLatin1String("dangling:")))
        QCOMPARE(::symlink("/dev/pts/nonexistent-for-test", where.constData()), 0);
    else if (setup.startsWith(QLatin1String("loop:")))
        QCOMPARE(::symlink(where.constData(), where.constData()), 0);
    // Good settings, so that the run fails for the reason under test.
    if (what != QLatin1String("Quorvel.ini"))
        writeSettings();

    const Run r = run(arguments);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(QString::fromUtf8(r.err).contains(named), r.err.constData());
    QCOMPARE(linesSent(tracker), QList<QByteArray>{});
    if (named.startsWith(QLatin1String("tty"))) {
        // A missing device was meant to get a tracker: it has its row like any other.
        const auto rows = logRows(path(QStringLiteral("fleet.csv")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).at(1), named.toUtf8());
        QVERIFY2(rows.at(1).at(4).startsWith("port-error"), rows.at(1).at(4).constData());
        // In the words stderr gave, not in the system's other ones.
        QCOMPARE(QString::fromUtf8(rows.at(1).at(4)), QStringLiteral("port-error: устройство не найдено"));
        QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("устройство не найдено")), r.err.constData());
    } else if (!setup.startsWith(QLatin1String("dir:")) && !setup.startsWith(QLatin1String("fifo:"))) {
        QVERIFY(!QFile::exists(path(QStringLiteral("fleet.csv"))) || QFileInfo(path(QStringLiteral("fleet.csv"))).size() == 0);
    }
}

void TestProvision::settingsLookup_data()
{
    QTest::addColumn<QStringList>("files");    // settings files: where (under the test's directory), one per line sent
    QTest::addColumn<QString>("xdg");          // XDG_CONFIG_HOME: empty for unset, "abs:" for one in the test's directory
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("used");         // the file named on standard error; empty: none
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QStringList>("looked");   // the files a refusal names, under the test's directory
    QTest::addColumn<QStringList>("told");     // more that standard error holds

    const QString here = QStringLiteral("Quorvel.ini");
    const QString home = QStringLiteral("home/.config/velmora/Quorvel.ini");
    const QString xdg = QStringLiteral("xdg/velmora/Quorvel.ini");
    const QByteArray hereLine = "!1,2,3,here,10.0.0.1,9000,l,p\r\n";
    const QByteArray homeLine = "!1,2,3,home,10.0.0.1,9000,l,p\r\n";
    const QByteArray xdgLine = "!1,2,3,xdg,10.0.0.1,9000,l,p\r\n";
    const QByteArray defaultsLine = "!111111111,222222222,333333333,internet,203.0.113.10,7777,kvtm,kvtm\r\n";

    QTest::newRow("./Quorvel.ini first") << QStringList{here, home} << QString() << QStringList{} << 0 << here
                                         << QList<QByteArray>{hereLine} << QStringList{} << QStringList{};
    // Where the desktop menu's window keeps its file.
    QTest::newRow("none here: the menu's, under HOME") << QStringList{home} << QString() << QStringList{} << 0 << home
                                                       << QList<QByteArray>{homeLine} << QStringList{} << QStringList{};
    // The launcher honours an absolute XDG_CONFIG_HOME and ignores a relative one.
    QTest::newRow("none here: the menu's, under XDG_CONFIG_HOME") << QStringList{home, xdg} << QStringLiteral("abs:xdg") << QStringList{} << 0 << xdg
                                                                  << QList<QByteArray>{xdgLine} << QStringList{} << QStringList{};
    QTest::newRow("relative XDG_CONFIG_HOME ignored") << QStringList{home, xdg} << QStringLiteral("xdg") << QStringList{} << 0 << home
                                                      << QList<QByteArray>{homeLine} << QStringList{} << QStringList{};
    QTest::newRow("none at all: refused, both places named") << QStringList{} << QString() << QStringList{} << 2 << QString()
                                                             << QList<QByteArray>{} << QStringList{here, home} << QStringList{QStringLiteral("--defaults")};
    QTest::newRow("defaults asked for") << QStringList{} << QString() << QStringList{QStringLiteral("--defaults")} << 0 << QString()
                                        << QList<QByteArray>{defaultsLine} << QStringList{} << QStringList{QStringLiteral("--defaults"), QStringLiteral("по умолчанию"), QStringLiteral(",kvtm,***")};
    QTest::newRow("named file missing: no fallback") << QStringList{home} << QString() << QStringList{QStringLiteral("--settings"), QStringLiteral("batch.ini")} << 2 << QString()
                                                     << QList<QByteArray>{} << QStringList{QStringLiteral("batch.ini")} << QStringList{QStringLiteral("не найден")};
}

void TestProvision::settingsLookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, xdg);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, used);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QStringList, looked);
    QFETCH(QStringList, told);

    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    for (const QString &file : files) {
        // The file's place gives its APN: the line sent tells which file was read.
        const QString place = file.contains(QLatin1Char('/')) ? file.section(QLatin1Char('/'), 0, 0) : QStringLiteral("here");
        writeFile(file, "1,2,3," + place.toLatin1() + ",10.0.0.1,9000,l,p\r\n");
    }
    if (xdg.startsWith(QLatin1String("abs:")))
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(xdg.mid(4)));
    else if (!xdg.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg);

    const Run r = run(options + QStringList{link()});
    QCOMPARE(r.status, status);
    QCOMPARE(linesSent(tracker), sent);
    const QString err = QString::fromUtf8(r.err);
    if (!used.isEmpty())
        QVERIFY2(err.contains(QStringLiteral("Файл настроек: ") + path(used) + QLatin1Char('\n')), r.err.constData());
    else
        QVERIFY2(!err.contains(QStringLiteral("Файл настроек: ")), r.err.constData());
    for (const QString &file : looked)
        QVERIFY2(err.contains(path(file)), r.err.constData());
    for (const QString &t : told)
        QVERIFY2(err.contains(t), r.err.constData());
}

void TestProvision::portHeldByAnotherProgram()
{
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    // This test process holds the device the way terminal programs do.
    const int fd = ::open(QFile::encodeName(tracker->devicePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    writeSettings();
    const Run r = run({QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
    ::close(fd);
    QCOMPARE(r.status, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(QString::number(QCoreApplication::applicationPid())), r.err.constData());
    QCOMPARE(linesSent(tracker), QList<QByteArray>{});
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows.at(1).at(4).startsWith("port-error"));
}

// The program makes its lock file in the folder the environment names, and
// none in the system's lock directories.
void TestProvision::lockFileInTheFolderGiven()
{
    SimTracker::Options slow;
    slow.delayMs = 1000;  // the answer waits for this process's event loop: the test looks first
    SimTracker *tracker = plug(slow);
    QVERIFY(tracker);
    const QStringList names = PortLock::lockNames(link());
    const auto inSystemDirectories = [&names] {
        QStringList found;
        for (const QString &directory : PortLock::systemDirectories()) {
            for (const QString &name : names) {
                if (QFileInfo::exists(QDir(directory).filePath(name)))
                    found << QDir(directory).filePath(name);
            }
        }
        return found;
    };
    const QStringList before = inSystemDirectories();
    const QDir locks(path(QStringLiteral("locks")));
    writeSettings();

    QProcess p;
    QSignalSpy finished(&p, &QProcess::finished);
    QSignalSpy heard(tracker, &SimTracker::lineReceived);
    start(p, {QStringLiteral("--reply-window"), QStringLiteral("4000"), link()});
    const qint64 pid = p.processId();
    QVERIFY(heard.wait(15000));
    // The line is out and its answer not yet sent: the program holds the port.
    const QStringList held = locks.entryList({QStringLiteral("LCK..*")}, QDir::Files);
    QByteArray holder;
    if (QFile file(locks.filePath(held.value(0))); file.open(QIODevice::ReadOnly))
        holder = file.readLine().trimmed();
    const QStringList heldInSystem = inSystemDirectories();
    QVERIFY(finished.wait(15000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

    QCOMPARE(held.size(), 1);
    QVERIFY2(names.contains(held.at(0)), qPrintable(held.at(0)));
    QCOMPARE(holder, QByteArray::number(pid));
    QCOMPARE(heldInSystem, before);
    // Removed when the port was closed.
    QCOMPARE(locks.entryList({QStringLiteral("LCK..*")}, QDir::Files), QStringList{});
    QCOMPARE(inSystemDirectories(), before);
}

void TestProvision::messagesInRussian_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    const QString port = QStringLiteral("tracker");
    QTest::newRow("unknown option") << QStringList{"--quiet"} << "--quiet";
    QTest::newRow("unknown option with a port") << QStringList{"--verbose", port} << "--verbose";
    QTest::newRow("missing value") << QStringList{port, "--log"} << "--log";
    QTest::newRow("value to a switch") << QStringList{"--watch=yes", port} << "--watch";
    QTest::newRow("settle without a watch") << QStringList{"--settle", "100", port} << "--settle";
    QTest::newRow("no attempts") << QStringList{"--attempts", "0", port} << "--attempts";
    QTest::newRow("no port") << QStringList{"--log", "fleet.csv"} << "--list";
    QTest::newRow("defaults with a settings file") << QStringList{"--defaults", "--settings", "a.ini", port} << "--settings";
    QTest::newRow("log in a missing directory") << QStringList{"--log", "no/fleet.csv", port} << "no/fleet.csv";
    QTest::newRow("unknown log format")
        << QStringList{"--log", "fleet.csv", "--log-format", "ods", port} << "ods";
    QTest::newRow("log format without a log") << QStringList{"--log-format", "excel", port} << "--log-format";
    QTest::newRow("dry run with --list") << QStringList{"--list", "--dry-run"} << "--list";
    // Options that would do nothing in the mode asked for.
    QTest::newRow("attempts with --list") << QStringList{"--list", "--attempts", "5"} << "--attempts";
    QTest::newRow("log format with --list") << QStringList{"--list", "--log-format", "excel"} << "--log-format";
    QTest::newRow("reply window with --list") << QStringList{"--list", "--reply-window", "800"} << "--reply-window";
    QTest::newRow("watch with --dry-run") << QStringList{"--dry-run", "--watch", port} << "--watch";
    QTest::newRow("new devices with --dry-run") << QStringList{"--dry-run", "--new-devices"} << "--new-devices";
    QTest::newRow("attempts with --dry-run") << QStringList{"--dry-run", "--attempts", "2", port} << "--attempts";
    QTest::newRow("reply window with --dry-run")
        << QStringList{"--dry-run", "--reply-window=800", port} << "--reply-window";
    QTest::newRow("reply window shorter than the window's") << QStringList{"--reply-window", "499", port} << "--reply-window";
    QTest::newRow("reply window too long") << QStringList{"--reply-window", "10001", port} << "--reply-window";
    QTest::newRow("reply window not a number") << QStringList{"--reply-window", "8OO", port} << "--reply-window";
}

// Under a Russian locale what the technician reads is Russian throughout: no English of Qt's or of
// the system's. Standard error, less the option names, the paths and the
// values the run was given (and the program's own name), holds no Latin letter.
void TestProvision::messagesInRussian()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    writeSettings();

    const Run r = run(arguments);
    QCOMPARE(r.status, 2);
    QCOMPARE(linesSent(tracker), QList<QByteArray>{});
    QString rest = QString::fromUtf8(r.err);
    QVERIFY2(rest.contains(named), r.err.constData());
    // A command line refused is followed by the usage.
    if (!arguments.contains(QStringLiteral("no/fleet.csv")))
        QVERIFY2(rest.contains(QStringLiteral("\nЗапуск: velmora-provision")), r.err.constData());
    QStringList allowed = arguments;
    allowed << dir->path() << QStringLiteral("velmora-provision") << QStringLiteral("Quorvel.ini");
    for (const char *option :
         {"--help", "--version", "--list", "--settings", "--log-format", "--log", "--watch", "--defaults",
          "--settle", "--attempts", "--new-devices", "--dry-run", "--reply-window", "csv", "excel"})
        allowed << QLatin1String(option);
    // Longest first, so that a path goes before a part of it.
    std::sort(allowed.begin(), allowed.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &a : allowed)
        rest.remove(a);
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]+"));
    QVERIFY2(!rest.contains(latin), qPrintable(QStringLiteral("Latin letters in: ") + rest));
}

void TestProvision::watch_data()
{
    QTest::addColumn<QList<QByteArray>>("imeis");
    QTest::addColumn<int>("warnings");
    QTest::newRow("three trackers") << QList<QByteArray>{"356938035643809", "356938035643810", "356938035643811"} << 0;
    QTest::newRow("the first again") << QList<QByteArray>{"356938035643809", "356938035643810", "356938035643809"} << 1;
}

void TestProvision::watch()
{
    QFETCH(QList<QByteArray>, imeis);
    QFETCH(int, warnings);

    QProcess p;
    QByteArray out, err;
    startWatch(p, out, err);
    if (QTest::currentTestFailed())
        return;

    QByteArray expectedOut;
    for (int i = 0; i < imeis.size(); ++i) {
        SimTracker::Options options;
        options.imei = imeis.at(i);
        SimTracker *t = plug(options);
        QVERIFY(t);
        expectedOut += imeis.at(i) + '\n';
        QTRY_COMPARE_WITH_TIMEOUT(out, expectedOut, 10000);
        QCOMPARE(t->lines().size(), 1);
        unplug(t);
        QTRY_COMPARE_WITH_TIMEOUT(err.count("Трекер отключён"), i + 1, 10000);
    }
    QCOMPARE(err.count("Внимание: IMEI"), warnings);

    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    err += p.readAllStandardError();
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено %1, не настроено 0.").arg(imeis.size()).toUtf8()), err.constData());

    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), imeis.size() + 1);
    for (int i = 0; i < imeis.size(); ++i) {
        QCOMPARE(rows.at(i + 1).at(3), imeis.at(i));
        QCOMPARE(rows.at(i + 1).at(4), QByteArray("ok"));
    }
}

void TestProvision::stopSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("inHand");  // sent while a tracker is being configured
    QTest::newRow("SIGTERM while waiting") << int(SIGTERM) << false;
    QTest::newRow("SIGINT while waiting") << int(SIGINT) << false;
    QTest::newRow("SIGTERM with a tracker in hand") << int(SIGTERM) << true;
    QTest::newRow("SIGINT with a tracker in hand") << int(SIGINT) << true;
    QTest::newRow("SIGHUP while waiting") << int(SIGHUP) << false;
    QTest::newRow("SIGHUP with a tracker in hand") << int(SIGHUP) << true;
}

void TestProvision::stopSignal()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, inHand);

    QProcess p;
    QByteArray out, err;
    startWatch(p, out, err);
    if (QTest::currentTestFailed())
        return;

    // One tracker done and unplugged first, so the log holds a finished row either way.
    SimTracker *first = plug({});
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(out, QByteArray("356938035643809\n"), 10000);
    unplug(first);
    QTRY_COMPARE_WITH_TIMEOUT(err.count("Трекер отключён"), 1, 10000);

    int expected = 1;
    if (inHand) {
        SimTracker::Options options;
        options.imei = "356938035643810";
        options.delayMs = 200;  // the answer comes after the signal
        SimTracker *second = plug(options);
        QVERIFY(second);
        QSignalSpy line(second, &SimTracker::lineReceived);
        QVERIFY(line.wait(10000));
        ::kill(pid_t(p.processId()), signalNumber);
        expected = 2;
    } else {
        ::kill(pid_t(p.processId()), signalNumber);
    }
    QSignalSpy finished(&p, &QProcess::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено %1, не настроено 0.").arg(expected).toUtf8()), err.constData());
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), expected + 1);
    for (int i = 1; i <= expected; ++i) {
        QCOMPARE(rows.at(i).size(), 13);
        QCOMPARE(rows.at(i).at(4), QByteArray("ok"));
    }
    if (inHand)
        QCOMPARE(rows.at(2).at(3), QByteArray("356938035643810"));
}

void TestProvision::outputReaderGone_data()
{
    QTest::addColumn<int>("stream");  // the descriptor whose reader has gone
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("IMEI into a closed pipe (| head, | true)")
        << int(STDOUT_FILENO) << int(SimTracker::Reply::Imei) << 0 << QByteArray("ok");
    QTest::newRow("reason into a closed pipe") << int(STDERR_FILENO) << int(SimTracker::Reply::Silence) << 1
                                               << QByteArray("no-answer");
}

// The tracker has been configured whether or not anyone still reads the
// program's output: its row must reach the log all the same.
void TestProvision::outputReaderGone()
{
    QFETCH(int, stream);
    QFETCH(int, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, result);
    SimTracker::Options options;
    options.reply = SimTracker::Reply(reply);
    SimTracker *tracker = plug(options);
    writeFile(QStringLiteral("Quorvel.ini"), "1,2,3,apn,10.0.0.9,9000,login,secret\r\n");

    QProcess p;
    p.setChildProcessModifier([stream] {
        int ends[2];
        if (::pipe(ends) != 0 || ::dup2(ends[1], stream) < 0)
            ::_exit(99);
        ::close(ends[0]);  // nobody reads what is written there
        ::close(ends[1]);
    });
    start(p, {QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
    QSignalSpy finished(&p, &QProcess::finished);  // the tracker answers from this event loop
    QVERIFY(finished.wait(15000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    QCOMPARE(tracker->lines().size(), 1);
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(4), result);
}

void TestProvision::hangUp_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("SIGHUP, the output read") << "signal";
    QTest::newRow("SIGHUP, the output into closed pipes") << "pipes";
    // The terminal goes: the system hangs it up (SIGHUP), and writes to it fail (EIO).
    QTest::newRow("the controlling terminal closed") << "terminal";
}

// Closing the terminal ends a batch as SIGTERM does: every tracker that was
// sent the line is judged and has its row, and the program ends by itself,
// whether or not anything can still read what it says.
void TestProvision::hangUp()
{
    QFETCH(QString, how);
    QStringList ports;
    QList<SimTracker *> batch;
    for (int i = 0; i < 3; ++i) {
        SimTracker::Options options;
        options.imei = QByteArray("35693803564381") + char('0' + i);
        options.delayMs = 400;  // the answers come after the hangup
        const QString name = QStringLiteral("tracker%1").arg(i);
        SimTracker *t = plug(options, name);
        QVERIFY(t);
        batch << t;
        ports << path(name);
    }
    writeSettings();

    QProcess p;
    int terminal = -1;  // the terminal's own end, held by the test as a terminal window holds it
    if (how == QLatin1String("terminal")) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0);
        QCOMPARE(::grantpt(terminal), 0);
        QCOMPARE(::unlockpt(terminal), 0);
        const QByteArray side = ::ptsname(terminal);
        // A session of its own with the pseudo-terminal as its controlling terminal, as a shell's child has.
        p.setChildProcessModifier([side] {
            if (::setsid() < 0)
                ::_exit(97);
            const int fd = ::open(side.constData(), O_RDWR);
            if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0 || ::dup2(fd, STDOUT_FILENO) < 0
                || ::dup2(fd, STDERR_FILENO) < 0)
                ::_exit(98);
        });
    } else if (how == QLatin1String("pipes")) {
        p.setChildProcessModifier([] {
            int ends[2];
            if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0 || ::dup2(ends[1], STDERR_FILENO) < 0)
                ::_exit(99);
            ::close(ends[0]);  // nobody reads what is written there
            ::close(ends[1]);
        });
    }
    QSignalSpy finished(&p, &QProcess::finished);
    start(p, QStringList{QStringLiteral("--log"), QStringLiteral("fleet.csv")} + ports);
    for (SimTracker *t : std::as_const(batch))
        QTRY_COMPARE_WITH_TIMEOUT(t->lines().size(), 1, 10000);
    if (terminal >= 0)
        ::close(terminal);
    else
        ::kill(pid_t(p.processId()), SIGHUP);

    QVERIFY(finished.wait(15000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), 4);
    QSet<QByteArray> imeis;
    for (int i = 1; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).size(), 13);
        QCOMPARE(rows.at(i).at(4), QByteArray("ok"));
        imeis.insert(rows.at(i).at(3));
    }
    QCOMPARE(imeis, (QSet<QByteArray>{"356938035643810", "356938035643811", "356938035643812"}));
    for (SimTracker *t : std::as_const(batch))
        QCOMPARE(t->lines().size(), 1);
    if (how == QLatin1String("signal")) {
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains("Итого: настроено 3, не настроено 0."), err.constData());
        QCOMPARE(p.readAllStandardOutput().count('\n'), 3);
    }
}

// Under nohup (SIGHUP ignored from the start) a watch outlives its terminal, as asked.
void TestProvision::hangUpUnderNohup()
{
    QProcess p;
    p.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    QByteArray out, err;
    startWatch(p, out, err);
    if (QTest::currentTestFailed())
        return;
    ::kill(pid_t(p.processId()), SIGHUP);
    QVERIFY(plug({}));
    QTRY_COMPARE_WITH_TIMEOUT(out, QByteArray("356938035643809\n"), 10000);
    QCOMPARE(stopRun(p, err), 0);
}

// A stop asked while an unanswered tracker waits to be sent the line again
// (its reply window, then the pause in which a late answer is listened for)
// sends nothing more: the attempt made is its record.
void TestProvision::stopDuringRetryPause()
{
    SimTracker::Options options;
    options.reply = SimTracker::Reply::Silence;
    SimTracker *tracker = plug(options);
    QVERIFY(tracker);
    QSignalSpy heard(tracker, &SimTracker::lineReceived);
    QProcess p;
    QByteArray out, err;
    startWith(p, out, err,
              {QStringLiteral("--watch"), QStringLiteral("--attempts"), QStringLiteral("3"), QStringLiteral("--settle"),
               QStringLiteral("0"), QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
    if (QTest::currentTestFailed())
        return;
    // Between the first line and the second (the first may have come while the run started).
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 10000);
    ::kill(pid_t(p.processId()), SIGINT);
    QSignalSpy finished(&p, &QProcess::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(linesSent(tracker).size(), 1);
    QVERIFY2(err.contains("Итого: настроено 0, не настроено 1."), err.constData());
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(4), QByteArray("no-answer"));
}

void TestProvision::logThatIsNoLog_data()
{
    QTest::addColumn<QString>("setup");  // what stands at a name before the run
    QTest::addColumn<QStringList>("arguments");  // %1: the test's directory
    QTest::addColumn<QString>("found");  // what standard error says stands there
    const QString port = QStringLiteral("tracker");
    const QString settings = QStringLiteral("файл настроек");
    // A slip of the finger: --log for --settings.
    QTest::newRow("--log Quorvel.ini") << "" << QStringList{"--log", "Quorvel.ini", port} << settings;
    QTest::newRow("--log ./Quorvel.ini") << "" << QStringList{"--log", "./Quorvel.ini", port} << settings;
    QTest::newRow("the log by its absolute name")
        << "" << QStringList{"--settings", "Quorvel.ini", "--log", "%1/Quorvel.ini", port} << settings;
    QTest::newRow("the log named as --settings names it")
        << "batch:batch7.ini" << QStringList{"--settings", "batch7.ini", "--log", "batch7.ini", port} << settings;
    QTest::newRow("a link to the settings file")
        << "symlink:fleet.csv" << QStringList{"--log", "fleet.csv", port} << settings;
    QTest::newRow("a hard link to the settings file")
        << "hardlink:fleet.csv" << QStringList{"--log", "fleet.csv", port} << settings;
    // Not the file in use, and no log either.
    QTest::newRow("another settings file")
        << "batch:batch7.ini" << QStringList{"--log", "batch7.ini", port} << "«1,2,3,apn…»";
    QTest::newRow("notes") << "notes:fleet.csv" << QStringList{"--log", "fleet.csv", port} << "«notes»";
}

// The log is a log: the settings file in use, or a file that is something
// else, is refused before any line is sent, and said what it is.
void TestProvision::logThatIsNoLog()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(QString, found);
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    writeSettings();
    const QString settingsFile = path(QStringLiteral("Quorvel.ini"));
    const QString name = setup.section(QLatin1Char(':'), 1);
    const QByteArray at = QFile::encodeName(path(name));
    if (setup.startsWith(QLatin1String("symlink:")))
        QCOMPARE(::symlink("Quorvel.ini", at.constData()), 0);
    else if (setup.startsWith(QLatin1String("hardlink:")))
        QCOMPARE(::link(QFile::encodeName(settingsFile).constData(), at.constData()), 0);
    else if (setup.startsWith(QLatin1String("batch:")))
        writeFile(name, "1,2,3,apn,10.0.0.9,9000,login,secret\r\n");
    else if (setup.startsWith(QLatin1String("notes:")))
        writeFile(name, "notes\r\n");
    const QByteArray before = name.isEmpty() ? QByteArray() : [&] { QFile f(path(name)); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    for (QString &argument : arguments)
        argument.replace(QLatin1String("%1"), dir->path());

    const Run r = run(arguments);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(QString::fromUtf8(r.err).contains(found), r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("ничего не отправлено")), r.err.constData());
    QVERIFY2(!r.err.contains("secret"), r.err.constData());
    QCOMPARE(linesSent(tracker), QList<QByteArray>{});
    QFile kept(settingsFile);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("1,2,3,apn,10.0.0.9,9000,login,secret\r\n"));
    if (!name.isEmpty()) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TestProvision::logOfACodePageFile_data()
{
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<QString>("delimiter");
    QTest::newRow("csv") << QStringList{} << ",";
    QTest::newRow("excel") << QStringList{"--log-format", "excel"} << ";";
}

// A settings file in the 8-bit code page, as Windows keeps it: the tracker
// gets its bytes as they are, and the log stays UTF-8 text that a CSV reader
// takes (no code page on this system: the bytes shown as escapes).
void TestProvision::logOfACodePageFile()
{
    QFETCH(QStringList, format);
    QFETCH(QString, delimiter);
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    // «апн» and «логин» in CP1251.
    const QByteArray content = "1,2,3,\xe0\xef\xed,10.0.0.9,9000,\xeb\xee\xe3\xe8\xed,secret\r\n";
    writeFile(QStringLiteral("Quorvel.ini"), content);
    const Run r = run(format + QStringList{QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
    QCOMPARE(r.status, 0);
    QCOMPARE(tracker->lines(), QList<QByteArray>{"!" + content});

    // Strict UTF-8: a byte that is not stops the reader.
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], encoding='utf-8-sig', errors='strict', newline='') as f:\n"
                       "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, path(QStringLiteral("fleet.csv")), delimiter});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), 2);
    const QJsonArray row = rows.at(1).toArray();
    QCOMPARE(row.size(), 13);
    QCOMPARE(row.at(4).toString(), QStringLiteral("ok"));
    QCOMPARE(row.at(8).toString(), QStringLiteral("\\xE0\\xEF\\xED"));
    QCOMPARE(row.at(11).toString(), QStringLiteral("\\xEB\\xEE\\xE3\\xE8\\xED"));
}

void TestProvision::severalPorts_data()
{
    // Each tracker: "name:reply:delay", reply one of ok, silent, short, missing (no device there).
    QTest::addColumn<QStringList>("trackers");
    QTest::addColumn<int>("status");
    QTest::newRow("answering, silent, short, late, at once")
        << QStringList{"a:ok:0", "b:silent:0", "c:short:0", "d:ok:300"} << 1;
    QTest::newRow("sixteen answering") << [] {
        QStringList all;
        for (int i = 0; i < 16; ++i)
            all << QStringLiteral("t%1:ok:%2").arg(i).arg(i * 20);
        return all;
    }() << 0;
    // The others are configured all the same.
    QTest::newRow("a missing port among good ones") << QStringList{"a:ok:0", "gone:missing:0", "b:ok:100"} << 2;
    QTest::newRow("a missing port among silent ones") << QStringList{"a:silent:0", "gone:missing:0"} << 2;
    // Named first, it ends nothing under the trackers sent the line after it.
    QTest::newRow("a missing port first") << QStringList{"gone:missing:0", "a:ok:0", "b:ok:100"} << 2;
}

// One command, one Save a port, all at once: the whole batch in about one reply window.
void TestProvision::severalPorts()
{
    QFETCH(QStringList, trackers);
    QFETCH(int, status);
    QStringList ports;
    QMap<QString, SimTracker *> at;
    QMap<QString, QString> kind;
    for (int i = 0; i < trackers.size(); ++i) {
        const QStringList f = trackers.at(i).split(QLatin1Char(':'));
        ports << path(f.at(0));
        kind.insert(path(f.at(0)), f.at(1));
        if (f.at(1) == QLatin1String("missing"))
            continue;
        SimTracker::Options options;
        options.imei = QByteArray::number(356938035643800LL + i);
        options.reply = f.at(1) == QLatin1String("silent") ? SimTracker::Reply::Silence : SimTracker::Reply::Imei;
        if (f.at(1) == QLatin1String("short"))
            options.imei.chop(1);
        options.delayMs = f.at(2).toInt();
        SimTracker *t = plug(options, f.at(0));
        QVERIFY(t);
        at.insert(path(f.at(0)), t);
    }
    writeSettings();
    QElapsedTimer wall;
    wall.start();
    const Run r = run(QStringList{QStringLiteral("--log"), QStringLiteral("fleet.csv")} + ports);
    QCOMPARE(r.status, status);
    // Concurrent, not one after the other: sixteen in a row take at least sixteen
    // reply windows; at once, about one (a generous bound for a loaded machine).
    if (at.size() >= 16)
        QVERIFY2(wall.elapsed() < 250 * at.size(), qPrintable(QString::number(wall.elapsed())));

    QByteArrayList out = r.out.split('\n');
    out.removeAll(QByteArray());
    const QString err = QString::fromUtf8(r.err);
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), ports.size() + 1);
    int configured = 0;
    for (const QString &port : ports) {
        const QString k = kind.value(port);
        SimTracker *t = at.value(port);
        if (t) {
            QCOMPARE(t->received().size(), 1);
            QCOMPARE(t->received().at(0).settings.describe(), QStringLiteral("115200 8N1 raw"));
        }
        const QByteArray expectedOut = t ? t->options().imei + '\t' + QFile::encodeName(port) : QByteArray();
        const QList<QByteArray> row = [&] {
            for (const auto &r : rows)
                if (r.value(1) == QFile::encodeName(port))
                    return r;
            return QList<QByteArray>{};
        }();
        QCOMPARE(row.size(), 13);
        if (k == QLatin1String("ok")) {
            ++configured;
            QVERIFY2(out.contains(expectedOut), r.out.constData());
            QCOMPARE(row.at(3), t->options().imei);
            QCOMPARE(row.at(4), QByteArray("ok"));
            QVERIFY(!err.contains(port + QLatin1Char(':')));
        } else {
            // Its line on standard error names it.
            const QString line = err.section(port + QLatin1Char(':'), 1, 1).section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(!line.isEmpty(), r.err.constData());
            QCOMPARE(row.at(4).left(9), k == QLatin1String("silent")  ? QByteArray("no-answer")
                                        : k == QLatin1String("short") ? QByteArray("wrong-len")
                                                                      : QByteArray("port-erro"));
        }
    }
    QCOMPARE(out.size(), configured);
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено %1, не настроено %2.").arg(configured).arg(ports.size() - configured)), r.err.constData());
    // Rows in the order the judgements were made.
    for (int i = 2; i < rows.size(); ++i)
        QVERIFY(QDateTime::fromString(QString::fromLatin1(rows.at(i - 1).at(0)), Qt::ISODate)
                <= QDateTime::fromString(QString::fromLatin1(rows.at(i).at(0)), Qt::ISODate));
}

void TestProvision::sameDeviceTwice_data()
{
    // Names for the second port: how it reaches the tracker behind "tracker".
    QTest::addColumn<QString>("second");
    QTest::newRow("the same name twice") << QStringLiteral("tracker");
    QTest::newRow("a link and its target") << QStringLiteral("device");
    QTest::newRow("two links to one device") << QStringLiteral("alias");
    QTest::newRow("relative and absolute") << QStringLiteral("absolute");
}

void TestProvision::sameDeviceTwice()
{
    QFETCH(QString, second);
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    SimTracker *other = plug({}, QStringLiteral("other"));
    QVERIFY(other);
    QString name = second;
    if (second == QLatin1String("device"))
        name = tracker->devicePath();
    else if (second == QLatin1String("absolute"))
        name = link();
    else if (second == QLatin1String("alias"))
        QCOMPARE(::symlink(QFile::encodeName(tracker->devicePath()).constData(), QFile::encodeName(path(name)).constData()), 0);
    writeSettings();
    const Run r = run({QStringLiteral("--log"), QStringLiteral("fleet.csv"), QStringLiteral("other"), QStringLiteral("tracker"), name});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.contains(QFile::encodeName(name)), r.err.constData());
    // Refused before anything was sent to any port, and before the log was touched.
    QCOMPARE(linesSent(tracker), QList<QByteArray>{});
    QCOMPARE(linesSent(other), QList<QByteArray>{});
    QVERIFY(!QFile::exists(path(QStringLiteral("fleet.csv"))));
}

void TestProvision::comNumberAndItsDevice_data()
{
    // COM1 is the test's tracker, COM2 another pseudo-terminal; COM3 is not there.
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<bool>("refused");
    QTest::newRow("COM1 and its device") << QStringList{"COM1", "device"} << true;
    QTest::newRow("COM1 and a link to it") << QStringList{"tracker", "COM1"} << true;
    QTest::newRow("com1 and COM1") << QStringList{"com1", "COM1"} << true;
    QTest::newRow("COM3 twice, though missing") << QStringList{"COM3", "COM3"} << true;
    QTest::newRow("COM1 and COM2") << QStringList{"COM1", "COM2"} << false;
    QTest::newRow("COM2 and COM1's device") << QStringList{"COM2", "device"} << false;
}

// The same check in process, with a port map of the test's own.
void TestProvision::comNumberAndItsDevice()
{
    QFETCH(QStringList, ports);
    QFETCH(bool, refused);
    SimTracker *tracker = plug({});
    SimTracker *other = plug({}, QStringLiteral("other"));
    QVERIFY(tracker && other);
    PortMap map;
    map.bind(1, {tracker->devicePath(), QString()});
    map.bind(2, {other->devicePath(), QString()});
    ports.replaceInStrings(QStringLiteral("device"), tracker->devicePath());
    ports.replaceInStrings(QStringLiteral("tracker"), link());
    QCOMPARE(!Provision::duplicatePorts(ports, map).isEmpty(), refused);
}

void TestProvision::watchSeveralPorts_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("in turn") << false;
    QTest::newRow("at the same moment") << true;
}

void TestProvision::watchSeveralPorts()
{
    QFETCH(bool, atOnce);
    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QProcess p;
    QByteArray out, err;
    connect(&p, &QProcess::readyReadStandardOutput, this, [&] { out += p.readAllStandardOutput(); });
    connect(&p, &QProcess::readyReadStandardError, this, [&] { err += p.readAllStandardError(); });
    writeSettings();
    start(p, QStringList{QStringLiteral("--watch"), QStringLiteral("--settle"), QStringLiteral("200"), QStringLiteral("--log"), QStringLiteral("fleet.csv")} + names);
    QTRY_COMPARE_WITH_TIMEOUT(err.count("Ожидание трекера"), 3, 10000);

    QList<SimTracker *> plugged;
    QByteArray expected;
    for (int i = 0; i < names.size(); ++i) {
        SimTracker::Options options;
        options.imei = QByteArray::number(356938035643810LL + i);
        plugged << plug(options, names.at(i));
        QVERIFY(plugged.last());
        const QByteArray line = options.imei + '\t' + names.at(i).toUtf8() + '\n';
        expected += line;
        if (!atOnce)
            QTRY_VERIFY_WITH_TIMEOUT(out.contains(line), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(out.count('\n'), 3, 10000);
    for (const QByteArray &line : expected.split('\n'))
        QVERIFY2(out.contains(line), out.constData());
    for (SimTracker *t : plugged) {
        QCOMPARE(t->received().size(), 1);
        QCOMPARE(t->received().at(0).settings.describe(), QStringLiteral("115200 8N1 raw"));
    }

    // The first tracker moved to the third socket: its IMEI is known from another port.
    unplug(plugged.at(0), names.at(0));
    unplug(plugged.at(2), names.at(2));
    QTRY_COMPARE_WITH_TIMEOUT(err.count("Трекер отключён"), 2, 10000);
    SimTracker::Options again;
    again.imei = "356938035643810";
    QVERIFY(plug(again, names.at(2)));
    QTRY_COMPARE_WITH_TIMEOUT(out.count('\n'), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(err.count("Внимание: IMEI 356938035643810 на c уже был у трекера"), 1, 10000);

    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    err += p.readAllStandardError();
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено 4, не настроено 0.").toUtf8()), err.constData());
    QCOMPARE(logRows(path(QStringLiteral("fleet.csv"))).size(), 5);
}

// Devices there at the start are left alone; each new one is configured
// once, when it has stayed: one that comes and goes at once is configured
// when it is back, not twice.
void TestProvision::newDevices()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("hub")));
    SimTracker::Options options;
    options.imei = "356938035643800";
    SimTracker *before = plug(options, QStringLiteral("hub/before"));
    QVERIFY(before);

    QProcess p;
    QByteArray out, err;
    connect(&p, &QProcess::readyReadStandardOutput, this, [&] { out += p.readAllStandardOutput(); });
    connect(&p, &QProcess::readyReadStandardError, this, [&] { err += p.readAllStandardError(); });
    writeSettings();
    start(p, {QStringLiteral("--new-devices=hub"), QStringLiteral("--settle"), QStringLiteral("300"), QStringLiteral("--log"), QStringLiteral("fleet.csv")});
    QTRY_VERIFY_WITH_TIMEOUT(err.contains("Ожидание новых устройств"), 10000);

    // Two at the same moment.
    options.imei = "356938035643801";
    SimTracker *a = plug(options, QStringLiteral("hub/a"));
    options.imei = "356938035643802";
    SimTracker *b = plug(options, QStringLiteral("hub/b"));
    QVERIFY(a && b);
    QTRY_COMPARE_WITH_TIMEOUT(out.count('\n'), 2, 10000);

    // One that comes, goes within a moment (before its firmware listens), and
    // comes back on another pseudo-terminal.
    options.imei = "356938035643803";
    options.listensAfterMs = 60000;
    SimTracker *flap = plug(options, QStringLiteral("hub/c"));
    options.listensAfterMs = 0;
    QVERIFY(flap);
    QTest::qWait(100);  // long enough to be seen, shorter than the settle time
    unplug(flap, QStringLiteral("hub/c"));
    SimTracker *back = plug(options, QStringLiteral("hub/c"));
    QVERIFY(back);
    QTRY_COMPARE_WITH_TIMEOUT(out.count('\n'), 3, 10000);
    QVERIFY2(out.contains("356938035643803\t" + QFile::encodeName(path(QStringLiteral("hub/c")))), out.constData());

    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    err += p.readAllStandardError();
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено 3, не настроено 0.").toUtf8()), err.constData());
    QCOMPARE(linesSent(before), QList<QByteArray>{});
    QCOMPARE(a->lines().size(), 1);
    QCOMPARE(b->lines().size(), 1);
    QCOMPARE(flap->lines().size() + back->lines().size(), 1);
    QCOMPARE(logRows(path(QStringLiteral("fleet.csv"))).size(), 4);
}

void TestProvision::trackerListeningLate_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<QByteArray>>("results");  // the rows, in order
    // The defaults suit a tracker whose firmware listens half a second after its device appears.
    QTest::newRow("defaults") << QStringList{} << QList<QByteArray>{"ok"};
    QTest::newRow("no settle, one retry")
        << QStringList{"--settle", "0"} << QList<QByteArray>{"no-answer; attempt 1/3", "ok; attempt 2/3"};
    QTest::newRow("no settle, no retry")
        << QStringList{"--settle", "0", "--attempts", "1"} << QList<QByteArray>{"no-answer"};
    QTest::newRow("no settle, too few attempts for a slower one")
        << QStringList{"--settle", "0", "--attempts", "2", "late:1800"} << QList<QByteArray>{"no-answer; attempt 1/2", "no-answer; attempt 2/2"};
}

void TestProvision::trackerListeningLate()
{
    QFETCH(QStringList, options);
    QFETCH(QList<QByteArray>, results);
    SimTracker::Options tracker;
    tracker.listensAfterMs = 500;
    for (const QString &o : options) {
        if (o.startsWith(QLatin1String("late:")))
            tracker.listensAfterMs = o.mid(5).toInt();
    }
    options.removeIf([](const QString &o) { return o.startsWith(QLatin1String("late:")); });

    QProcess p;
    QByteArray out, err;
    connect(&p, &QProcess::readyReadStandardOutput, this, [&] { out += p.readAllStandardOutput(); });
    connect(&p, &QProcess::readyReadStandardError, this, [&] { err += p.readAllStandardError(); });
    writeSettings();
    start(p, QStringList{QStringLiteral("--watch"), QStringLiteral("--log"), QStringLiteral("fleet.csv")} + options + QStringList{link()});
    QTRY_VERIFY_WITH_TIMEOUT(err.contains("Ожидание трекера"), 10000);
    SimTracker *t = plug(tracker);
    QVERIFY(t);
    QTRY_COMPARE_WITH_TIMEOUT(err.count("] "), 1, 10000);  // "[1] ...": judged
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QList<QByteArray> got;
    for (int i = 1; i < rows.size(); ++i)
        got << rows.at(i).value(4);
    QCOMPARE(got, results);
    QCOMPARE(t->lines().size(), results.size());
    QCOMPARE(out.isEmpty(), !results.last().startsWith("ok"));
}

void TestProvision::newDevicesAfterTheFirst_data()
{
    // How the next tracker comes after the first has gone.
    QTest::addColumn<bool>("sameDevice");  // the system hands it the first one's device (ttyUSB0 again)
    QTest::addColumn<bool>("folderGoes");  // the folder goes with the last device and comes with the next
    QTest::newRow("another device, the folder stays") << false << false;
    QTest::newRow("the device handed out again") << true << false;
    QTest::newRow("the folder removed and made again") << false << true;
    QTest::newRow("both") << true << true;
}

// After a tracker has come and gone, the next, under a new by-id name, is
// configured: udev removes /dev/serial/by-id with the last device and hands
// the next one ttyUSB0 again.
void TestProvision::newDevicesAfterTheFirst()
{
    QFETCH(bool, sameDevice);
    QFETCH(bool, folderGoes);
    const QString byId = QStringLiteral("serial/by-id");
    QVERIFY(QDir(dir->path()).mkpath(byId));
    QProcess p;
    QByteArray out, err;
    startWith(p, out, err, {QStringLiteral("--new-devices=") + byId, QStringLiteral("--settle"), QStringLiteral("100"),
                            QStringLiteral("--log"), QStringLiteral("fleet.csv")});

    SimTracker::Options options;
    options.imei = "356938035643801";
    SimTracker *first = plug(options, byId + QStringLiteral("/usb-Tracker_SN0001-if00"));
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(out.count('\n'), 1, 10000);
    ::unlink(QFile::encodeName(path(byId + QStringLiteral("/usb-Tracker_SN0001-if00"))).constData());
    if (!sameDevice)
        first->vanish();
    if (folderGoes) {
        QVERIFY(QDir(path(byId)).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(err.contains("Трекер отключён"), 10000);
        QVERIFY(QDir(dir->path()).mkpath(byId));
    }

    options.imei = "356938035643802";
    const QString next = path(byId + QStringLiteral("/usb-Tracker_SN0002-if00"));
    SimTracker *second = first;
    if (sameDevice) {
        first->setOptions(options);
        QVERIFY(QFile::link(first->ptyPath(), next));
    } else {
        second = plug(options, byId + QStringLiteral("/usb-Tracker_SN0002-if00"));
        QVERIFY(second);
    }
    QTRY_COMPARE_WITH_TIMEOUT(out.count('\n'), 2, 10000);
    QVERIFY2(out.contains("356938035643802\t" + QFile::encodeName(next)), out.constData());
    QCOMPARE(stopRun(p, err), 0);
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено 2, не настроено 0.").toUtf8()), err.constData());
    QCOMPARE(second->lines().size(), sameDevice ? 2 : 1);
}

void TestProvision::watchNextTracker_data()
{
    QTest::addColumn<QString>("swap");
    // Pulled and the next plugged in at once, quicker than the settle time.
    QTest::newRow("at once") << QStringLiteral("at once");
    // The link never goes: the next device's link is renamed over it.
    QTest::newRow("link replaced") << QStringLiteral("rename");
    QTest::newRow("after it was seen gone") << QStringLiteral("seen gone");
    // The link replaced while the first still waits for its answer: both are judged.
    QTest::newRow("link replaced in the reply window") << QStringLiteral("rename while configured");
}

// The next tracker on a watched port is configured however soon it comes:
// how soon a device comes back says nothing of which tracker it is.
void TestProvision::watchNextTracker()
{
    QFETCH(QString, swap);
    QProcess p;
    QByteArray out, err;
    startWith(p, out, err, {QStringLiteral("--watch"), QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
    const bool inWindow = swap == QLatin1String("rename while configured");
    SimTracker::Options options;
    options.imei = "356938035643801";
    options.delayMs = inWindow ? 300 : 0;
    SimTracker *first = plug(options);
    QVERIFY(first);
    if (inWindow) {
        QSignalSpy line(first, &SimTracker::lineReceived);
        QVERIFY(line.wait(10000));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(out, QByteArray("356938035643801\n"), 10000);
    }

    options.imei = "356938035643802";
    options.delayMs = 0;
    SimTracker *second = nullptr;
    if (inWindow) {
        second = plug(options, QStringLiteral("tracker.new"));
        QVERIFY(second);
        QCOMPARE(::rename(QFile::encodeName(path(QStringLiteral("tracker.new"))).constData(), QFile::encodeName(link()).constData()), 0);
    } else if (swap == QLatin1String("rename")) {
        second = plug(options, QStringLiteral("tracker.new"));
        QVERIFY(second);
        QCOMPARE(::rename(QFile::encodeName(path(QStringLiteral("tracker.new"))).constData(), QFile::encodeName(link()).constData()), 0);
        first->vanish();
    } else {
        unplug(first);
        if (swap == QLatin1String("seen gone"))
            QTRY_VERIFY_WITH_TIMEOUT(err.contains("Трекер отключён"), 10000);
        second = plug(options);
        QVERIFY(second);
    }
    QTRY_COMPARE_WITH_TIMEOUT(out, QByteArray("356938035643801\n356938035643802\n"), 10000);
    QCOMPARE(stopRun(p, err), 0);
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено 2, не настроено 0.").toUtf8()), err.constData());
    QCOMPARE(first->lines().size(), 1);
    QCOMPARE(second->lines().size(), 1);
}

void TestProvision::restartingTracker_data()
{
    QTest::addColumn<bool>("byId");  // it shows a name of its own
    QTest::addColumn<int>("configured");
    QTest::addColumn<int>("status");
    // Its by-id name and the IMEI it answered tell it: configured once.
    QTest::newRow("by-id name") << true << 1 << 0;
    // Only the IMEI tells it: twice the same in a row, then left alone and said so.
    QTest::newRow("a watched path") << false << 2 << 1;
}

// A tracker that restarts after every configuration is not configured in an
// endless loop: each time it is sent the line, its device goes and comes back.
void TestProvision::restartingTracker()
{
    QFETCH(bool, byId);
    QFETCH(int, configured);
    QFETCH(int, status);
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("by-id")));
    const QString at = byId ? QStringLiteral("by-id/usb-Tracker_SN0001-if00") : QStringLiteral("tracker");
    QProcess p;
    QByteArray out, err;
    startWith(p, out, err,
              QStringList{QStringLiteral("--watch"), QStringLiteral("--settle"), QStringLiteral("100"), QStringLiteral("--log"), QStringLiteral("fleet.csv")}
                  + (byId ? QStringList{QStringLiteral("--new-devices=by-id")} : QStringList{link()}));
    SimTracker::Options options;
    options.imei = "356938035643801";
    QList<SimTracker *> restarts;
    for (int i = 0; i <= configured; ++i) {
        restarts << plug(options, at);
        QVERIFY(restarts.last());
        if (i < configured) {
            QTRY_COMPARE_WITH_TIMEOUT(out.count('\n'), i + 1, 10000);
            unplug(restarts.last(), at);
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(err.contains(byId ? "подключился снова" : "настроен дважды подряд"), 10000);
    QCOMPARE(restarts.last()->lines(), QList<QByteArray>{});
    QCOMPARE(stopRun(p, err), status);
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено %1, не настроено %2.").arg(configured).arg(status).toUtf8()), err.constData());
    QCOMPARE(logRows(path(QStringLiteral("fleet.csv"))).size(), 1 + configured + status);
}

// A watched port that fails is a failure, as without a watch.
void TestProvision::watchPortFailure()
{
    writeFile(QStringLiteral("not-a-port"), "plain file\n");
    QVERIFY(QFile::link(path(QStringLiteral("not-a-port")), link()));
    QProcess p;
    QByteArray out, err;
    startWith(p, out, err, {QStringLiteral("--watch"), QStringLiteral("--settle"), QStringLiteral("0"), QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
    QTRY_VERIFY_WITH_TIMEOUT(err.contains("[1] не настроен"), 10000);
    QCOMPARE(stopRun(p, err), 2);
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено 0, не настроено 1.").toUtf8()), err.constData());
}

void TestProvision::passwordKeptOut_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("shown");
    QTest::newRow("echo of the line") << QByteArray("!1,2,3,apn,10.0.0.9,9000,login,TopSecret9\r\n") << QByteArray("TopSecret9")
                                      << QStringLiteral("!1,2,3,apn,10.0.0.9,9000,login,***\\r\\n");
    QTest::newRow("echo cut short in the password") << QByteArray("!1,2,3,apn,10.0.0.9,9000,login,TopSe") << QByteArray("TopSecret9")
                                                    << QStringLiteral("!1,2,3,apn,10.0.0.9,9000,login,***");
    QTest::newRow("echo twice") << QByteArray("a,pw\r\na,pw\r\n") << QByteArray("pw") << QStringLiteral("a,***\\r\\na,***\\r\\n");
    QTest::newRow("password across the cut") << QByteArray(60, 'x') + "TopSecret9" << QByteArray("TopSecret9")
                                             << QString(60, QLatin1Char('x')) + QStringLiteral("***");
    QTest::newRow("no password") << QByteArray("!1,2,3,apn,10.0.0.9,9000,login,\r\n") << QByteArray()
                                 << QStringLiteral("!1,2,3,apn,10.0.0.9,9000,login,\\r\\n");
    QTest::newRow("IMEI and an echo") << QByteArray("356938035643809,\xff\x01") << QByteArray("\xff\x01")
                                      << QStringLiteral("356938035643809,***");
}

// What came back is shown escaped, and the password, as the line carries it, never.
void TestProvision::passwordKeptOut()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, password);
    QFETCH(QString, shown);
    QCOMPARE(Provision::escaped(reply, password), shown);
}

// Which names are refused before anything is sent; what a COM name reads as
// is the link layer's rule, comNumber() (tests/tst_comname.cpp).
void TestProvision::portNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bad");  // refused before anything is sent
    QTest::newRow("COM1") << QStringLiteral("COM1") << false;
    QTest::newRow("lower case") << QStringLiteral("com12") << false;
    QTest::newRow("device namespace") << QStringLiteral("\\\\.\\COM3") << false;
    QTest::newRow("the highest") << QStringLiteral("COM9999") << false;
    QTest::newRow("COM0") << QStringLiteral("COM0") << true;
    QTest::newRow("a leading zero") << QStringLiteral("COM07") << true;
    QTest::newRow("too high") << QStringLiteral("COM10000") << true;
    QTest::newRow("COM0 in the device namespace") << QStringLiteral("\\\\.\\COM0") << true;
    QTest::newRow("a line feed after the name") << QStringLiteral("COM1\n") << true;
    QTest::newRow("a path") << QStringLiteral("/dev/ttyUSB0") << false;
    QTest::newRow("a file named like a port") << QStringLiteral("COM1.txt") << false;
    QTest::newRow("empty") << QString() << true;
}

void TestProvision::portNames()
{
    QFETCH(QString, name);
    QFETCH(bool, bad);
    QCOMPARE(!Provision::badPortName(name).isEmpty(), bad);
}

// --list: a port is listed with what an open of it finds; no port at all is
// said with the window's words, and the status is that of a failure.
void TestProvision::listing()
{
    const Provision::ListAnswer none = Provision::listAnswer(Provision::portListing(PortMap()));
    QCOMPARE(none.status, 2);
    QCOMPARE(none.out, QStringList{});
    QCOMPARE(none.err, QStringLiteral("velmora-provision: ") + noDeviceText());

    QVERIFY(plug({}));
    PortMap map;
    map.bind(1, {link(), QStringLiteral("simulated")});
    const Provision::ListAnswer one = Provision::listAnswer(Provision::portListing(map));
    QCOMPARE(one.status, 0);
    QCOMPARE(one.err, QString());
    QCOMPARE(one.out,
             (QStringList{QStringLiteral("COM\tУстройство\tОписание\tUSB\tСерийный номер\tСостояние"),
                          QStringLiteral("COM1\t%1\tsimulated\t-\t-\t%1: свободен").arg(link())}));
}

void TestProvision::newDevicesOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("newDevices");
    QTest::addColumn<QString>("folder");  // relative to the working directory; empty: none
    QTest::newRow("without it") << QStringList{"/dev/ttyUSB0"} << false << QString();
    // The system's serial ports are in no folder on Windows: none is named, none is checked.
    QTest::newRow("the system's serial ports") << QStringList{"--new-devices"} << true << QString();
    QTest::newRow("with a watch and a port")
        << QStringList{"--watch", "--new-devices", "/dev/ttyUSB0"} << true << QString();
    QTest::newRow("a folder") << QStringList{"--new-devices=hub/by-id/"} << true << "hub/by-id";
}

// What --new-devices asks for: a watch that takes every serial port that
// appears, or every entry that appears in a folder.
void TestProvision::newDevicesOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, newDevices);
    QFETCH(QString, folder);
    Provision::Options options;
    QString error;
    QVERIFY2(Provision::parseOptions(QStringList{"velmora-provision"} + arguments, &options, &error),
             qPrintable(error));
    QCOMPARE(options.newDevices, newDevices);
    QCOMPARE(options.newDevicesDir,
             folder.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
    QCOMPARE(options.watch, newDevices || arguments.contains("--watch"));
}

void TestProvision::version()
{
    const Run r = run({QStringLiteral("--version")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.startsWith("velmora-provision "), r.out.constData());
    QCOMPARE(r.err, QByteArray());
}

void TestProvision::languageOfTheLocale_data()
{
    QTest::addColumn<QString>("locale");    // LC_ALL
    QTest::addColumn<QString>("language");  // LANGUAGE; none when empty
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");  // the first lines said, standard output for the help
    const QString usageEn = QStringLiteral("Usage: velmora-provision [options] PORT...");
    const QString usageRu = QStringLiteral("Запуск: velmora-provision [параметры] ПОРТ...");
    const QString unknownEn = QStringLiteral("velmora-provision: unknown option --quiet (--help for help)\n");
    const QString unknownRu = QStringLiteral("velmora-provision: неизвестный параметр --quiet (--help — справка)\n");
    const QStringList help{QStringLiteral("--help")};
    const QStringList unknown{QStringLiteral("--quiet"), QStringLiteral("tracker")};
    // clang-format off
    QTest::newRow("help, English by LC_ALL") << "en_US.UTF-8" << "" << help << 0 << usageEn + "\n";
    QTest::newRow("help, English by LANGUAGE") << "C.UTF-8" << "en" << help << 0 << usageEn + "\n";
    QTest::newRow("help, Russian by LC_ALL") << "ru_RU.UTF-8" << "" << help << 0 << usageRu + "\n";
    QTest::newRow("help, Russian by LANGUAGE") << "en_US.UTF-8" << "ru" << help << 0 << usageRu + "\n";
    // No catalogue of the locale's language: the language the texts are written in.
    QTest::newRow("help, German") << "de_DE.UTF-8" << "" << help << 0 << usageRu + "\n";
    QTest::newRow("unknown option, English") << "en_US.UTF-8" << "" << unknown << 2 << unknownEn + usageEn;
    QTest::newRow("unknown option, Russian") << "ru_RU.UTF-8" << "" << unknown << 2 << unknownRu + usageRu;
    QTest::newRow("number out of bounds, English")
        << "en_US.UTF-8" << "" << QStringList{"--attempts", "0", "tracker"} << 2
        << "velmora-provision: --attempts: a number of attempts from 1 to 20 is needed (--help for help)\n" + usageEn;
    QTest::newRow("number out of bounds, Russian")
        << "ru_RU.UTF-8" << "" << QStringList{"--reply-window", "499", "tracker"} << 2
        << "velmora-provision: --reply-window: нужно число миллисекунд от 500 до 10000 (--help — справка)\n" + usageRu;
    // clang-format on
}

// The help and the refusals of the command line in the language the locale
// asks for: the translations are installed before the command line is read.
void TestProvision::languageOfTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    setLocale(locale, language);
    writeSettings();

    const Run r = run(arguments);
    QCOMPARE(r.status, status);
    const QByteArray shown = status == 0 ? r.out : r.err;
    QVERIFY2(shown.startsWith(said.toUtf8()), shown.constData());
    if (status == 0)
        QCOMPARE(r.err, QByteArray());
}

// Whatever the language of the messages, the log keeps its one header and
// its result words: a log that several runs (and scripts) share stays one.
void TestProvision::logWordsInEveryLanguage()
{
    SimTracker::Options silent;
    silent.reply = SimTracker::Reply::Silence;
    SimTracker *tracker = plug(silent);
    QVERIFY(tracker);
    writeSettings();
    setLocale(QStringLiteral("en_US.UTF-8"));

    const Run r = run({QStringLiteral("--log"), QStringLiteral("fleet.csv"), link()});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(": no answer from the tracker within 500 ms; check the connection"), r.err.constData());
    const QList<QList<QByteArray>> rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).mid(0, 5), (QList<QByteArray>{"Время", "Порт", "Устройство", "IMEI", "Результат"}));
    QCOMPARE(rows.at(1).value(4), QByteArray("no-answer"));
}

void TestProvision::dryRun_data()
{
    QTest::addColumn<QByteArray>("settings");  // ./Quorvel.ini; none when null
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("line");  // standard output
    QTest::addColumn<QString>("source");   // what standard error names as the values' source
    const QString port = QStringLiteral("tracker");
    const QByteArray file = "1,2,3,apn,10.0.0.9,9000,login,secret\r\n";
    QTest::newRow("the file here, a port")
        << file << QStringList{"--dry-run", port} << QByteArray("!1,2,3,apn,10.0.0.9,9000,login,***\\r\\n\n")
        << QStringLiteral("Файл настроек: %1/Quorvel.ini");
    QTest::newRow("no port, a log named") << file << QStringList{"--log", "fleet.csv", "--dry-run"}
                                          << QByteArray("!1,2,3,apn,10.0.0.9,9000,login,***\\r\\n\n")
                                          << QStringLiteral("Файл настроек: %1/Quorvel.ini");
    QTest::newRow("an empty password stays empty")
        << QByteArray("1,2,3,apn,10.0.0.9,9000,login,\r\n") << QStringList{"--dry-run", port}
        << QByteArray("!1,2,3,apn,10.0.0.9,9000,login,\\r\\n\n")
        << QStringLiteral("Файл настроек: %1/Quorvel.ini");
    // The technician reads his own values: UTF-8 as characters, other bytes as escapes.
    QTest::newRow("UTF-8 values as characters")
        << QByteArray("1,2,3,апн,10.0.0.9,9000,логин,secret\r\n") << QStringList{"--dry-run", port}
        << QByteArray("!1,2,3,апн,10.0.0.9,9000,логин,***\\r\\n\n")
        << QStringLiteral("Файл настроек: %1/Quorvel.ini");
    QTest::newRow("8-bit bytes as escapes")
        << QByteArray("1,2,3,\xe0\xef\xed,10.0.0.9,9000,login,secret\r\n") << QStringList{"--dry-run", port}
        << QByteArray("!1,2,3,\\xE0\\xEF\\xED,10.0.0.9,9000,login,***\\r\\n\n")
        << QStringLiteral("Файл настроек: %1/Quorvel.ini");
    QTest::newRow("the defaults")
        << QByteArray() << QStringList{"--dry-run", "--defaults", port}
        << QByteArray("!111111111,222222222,333333333,internet,203.0.113.10,7777,kvtm,***\\r\\n\n")
        << QStringLiteral("встроенные значения по умолчанию");
}

// --dry-run shows the line and where its values came from, and the tracker
// and the log get nothing.
void TestProvision::dryRun()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, line);
    QFETCH(QString, source);
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    if (!settings.isNull())
        writeFile(QStringLiteral("Quorvel.ini"), settings);
    const Run r = run(arguments);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, line);
    QVERIFY2(QString::fromUtf8(r.err).contains(QString(source).replace(QLatin1String("%1"), dir->path())),
             r.err.constData());
    QVERIFY2(r.err.contains("--dry-run"), r.err.constData());
    QVERIFY(!r.out.contains("secret") && !r.err.contains("secret"));
    // Nothing is said to be sent that was not.
    QVERIFY2(!QString::fromUtf8(r.err).contains(QStringLiteral("тправляются")), r.err.constData());
    QCOMPARE(linesSent(tracker), QList<QByteArray>{});
    QVERIFY(!QFile::exists(path(QStringLiteral("fleet.csv"))));
}

void TestProvision::dryRunRefusesAsTheRunDoes_data()
{
    QTest::addColumn<QString>("setup");  // what stands where: "dir:", "fifo:" or "settings:" and its content
    QTest::addColumn<QStringList>("arguments");  // of the real run; the dry run adds --dry-run
    QTest::addColumn<QString>("named");
    const QString port = QStringLiteral("tracker");
    const QString log = QStringLiteral("fleet.csv");
    QTest::newRow("a port named twice") << "" << QStringList{"--log", log, port, port} << "указан дважды";
    QTest::newRow("a link and its target") << "" << QStringList{"--log", log, port, "DEVICE"} << "одно устройство";
    QTest::newRow("a name that can be no port") << "" << QStringList{"--log", log, "COM0"} << "COM0";
    QTest::newRow("a port under a folder that does not exist")
        << "" << QStringList{"--log", log, port, "nodir/ttyUSB0"} << "nodir";
    QTest::newRow("nine values in the settings")
        << "settings:1,2,3,inter,net,10.0.0.9,9000,l,p\r\n" << QStringList{"--log", log, port} << "больше 8 значений";
    QTest::newRow("a settings file missing") << "" << QStringList{"--settings", "none.ini", port} << "none.ini";
    QTest::newRow("a log in a folder that does not exist") << "" << QStringList{"--log", "no/fleet.csv", port} << "no/fleet.csv";
    QTest::newRow("a log that is a directory") << "dir:fleet.csv" << QStringList{"--log", log, port} << "fleet.csv";
    QTest::newRow("a log that is a FIFO") << "fifo:fleet.csv" << QStringList{"--log", log, port} << "fleet.csv";
}

// The dry run passes through the checks of the real run: what the one
// refuses, the other refuses with the same status, and neither sends,
// opens or logs anything.
void TestProvision::dryRunRefusesAsTheRunDoes()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    arguments.replaceInStrings(QStringLiteral("DEVICE"), tracker->devicePath());
    const QString what = setup.section(QLatin1Char(':'), 1);
    if (setup.startsWith(QLatin1String("dir:")))
        QVERIFY(QDir(dir->path()).mkdir(what));
    else if (setup.startsWith(QLatin1String("fifo:")))
        QCOMPARE(::mkfifo(QFile::encodeName(path(what)).constData(), 0600), 0);
    if (setup.startsWith(QLatin1String("settings:")))
        writeFile(QStringLiteral("Quorvel.ini"), what.toUtf8());
    else
        writeSettings();

    for (const bool dry : {true, false}) {
        const Run r = run(dry ? QStringList{QStringLiteral("--dry-run")} + arguments : arguments);
        QVERIFY2(r.status == 2, qPrintable(QStringLiteral("%1: status %2: %3").arg(dry ? "dry" : "real").arg(r.status).arg(QString::fromUtf8(r.err))));
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(QString::fromUtf8(r.err).contains(named), r.err.constData());
        QVERIFY2(r.err.contains("ничего не отправлено"), r.err.constData());
    }
    QCOMPARE(linesSent(tracker), QList<QByteArray>{});
    if (setup.isEmpty() || setup.startsWith(QLatin1String("settings:")))
        QVERIFY(!QFile::exists(path(QStringLiteral("fleet.csv"))));
}

void TestProvision::missingPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("waits");  // a device can still appear there: the run waits for it
    QTest::addColumn<QString>("told");  // on standard error; %1 is the test's directory
    QTest::newRow("a watched port not there now")
        << QStringList{"--watch", "ttyUSB00"} << true << "%1/ttyUSB00: такого устройства сейчас нет";
    QTest::newRow("a watched port under /dev, in a folder not there now")
        << QStringList{"--watch", "/dev/velmora-test-no-such-folder/ttyUSB0"} << true
        << "нет и каталога /dev/velmora-test-no-such-folder";
    QTest::newRow("new devices in a folder not there now")
        << QStringList{"--new-devices=by-id"} << true << "Каталога %1/by-id сейчас нет";
    QTest::newRow("a watched port under a folder that does not exist")
        << QStringList{"--watch", "dve/serail/ttyUSB0"} << false << "каталога %1/dve нет";
    QTest::newRow("new devices under a folder that does not exist")
        << QStringList{"--new-devices=dve/serail/by-id"} << false << "каталога %1/dve нет";
    QTest::newRow("a port under a folder that does not exist, without a watch")
        << QStringList{"tracker", "dve/ttyUSB0"} << false << "каталога %1/dve нет";
}

// A path that is not there is named: the run waits for it only where a
// device can still appear (under /dev, or in a folder that exists), and a
// path under a folder that does not exist at all is refused before anything is sent.
void TestProvision::missingPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, waits);
    QFETCH(QString, told);
    told.replace(QLatin1String("%1"), dir->path());
    SimTracker *tracker = plug({});
    QVERIFY(tracker);
    if (!waits) {
        writeSettings();
        const Run r = run(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY2(QString::fromUtf8(r.err).contains(told), r.err.constData());
        QVERIFY2(r.err.contains("ничего не отправлено"), r.err.constData());
        QVERIFY2(!r.err.contains("Ожидание"), r.err.constData());
        QCOMPARE(linesSent(tracker), QList<QByteArray>{});
        return;
    }
    QProcess p;
    QByteArray out, err;
    startWith(p, out, err, arguments);
    QVERIFY2(QString::fromUtf8(err).contains(told), err.constData());
    QCOMPARE(p.state(), QProcess::Running);
    QCOMPARE(stopRun(p, err), 0);
    QVERIFY2(err.contains(QStringLiteral("Итого: настроено 0, не настроено 0.").toUtf8()), err.constData());
}

void TestProvision::slowTracker_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result");  // the log's, as a pattern; (\\d+) the milliseconds of a late answer
    QTest::addColumn<QString>("told");    // on standard error
    QTest::newRow("a reply window of 800 ms") << QStringList{"--reply-window", "800"} << 0 << "ok" << QString();
    QTest::newRow("the window's 500 ms") << QStringList{} << 1
                                         << "no-answer; late: IMEI 356938035643809 at (\\d+) ms"
                                         << "пришёл позже";
    // Heard, if late: sending the line again would only bring the same answer late again.
    QTest::newRow("the window's 500 ms, three attempts")
        << QStringList{"--attempts", "3"} << 1 << "no-answer; late: IMEI 356938035643809 at (\\d+) ms"
        << "пришёл позже";
}

// A tracker that answers its IMEI 600 ms after the line: configured with a
// longer reply window; with the window's own, judged unanswered as the window
// judges it, and its late IMEI named, never thrown away unseen.
void TestProvision::slowTracker()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, result);
    QFETCH(QString, told);
    SimTracker::Options slow;
    slow.delayMs = 600;
    SimTracker *tracker = plug(slow);
    QVERIFY(tracker);
    writeSettings();
    const Run r = run(QStringList{QStringLiteral("--log"), QStringLiteral("fleet.csv")} + options + QStringList{link()});
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, status == 0 ? QByteArray("356938035643809\n") : QByteArray());
    QCOMPARE(tracker->lines().size(), 1);
    const auto rows = logRows(path(QStringLiteral("fleet.csv")));
    QCOMPARE(rows.size(), 2);
    const QRegularExpressionMatch match =
        QRegularExpression(QLatin1Char('^') + result + QLatin1Char('$')).match(QString::fromUtf8(rows.at(1).at(4)));
    QVERIFY2(match.hasMatch(), rows.at(1).at(4).constData());
    if (match.lastCapturedIndex() == 1) {
        const int at = match.captured(1).toInt();
        QVERIFY2(at >= 600 && at < 1000, qPrintable(match.captured(1)));
        QVERIFY2(r.err.contains("356938035643809"), r.err.constData());
        QVERIFY2(r.err.contains(QByteArray::number(at)), r.err.constData());
        // A window that would have taken it is suggested.
        const QRegularExpressionMatch suggested =
            QRegularExpression(QStringLiteral("--reply-window (\\d+)")).match(QString::fromUtf8(r.err));
        QVERIFY2(suggested.hasMatch() && suggested.captured(1).toInt() > at, r.err.constData());
    }
    QVERIFY2(QString::fromUtf8(r.err).contains(told), r.err.constData());
}

// A log begun in the spreadsheet's dialect stays in it when a later run asks for plain CSV.
void TestProvision::excelLogKeptAcrossRuns()
{
    QVERIFY(plug({}));
    writeSettings();
    const QString log = path(QStringLiteral("fleet.csv"));
    Run r = run({QStringLiteral("--log"), log, QStringLiteral("--log-format=excel"), link()});
    QCOMPARE(r.status, 0);
    r = run({QStringLiteral("--log"), log, QStringLiteral("--log-format"), QStringLiteral("csv"), link()});
    QCOMPARE(r.status, 0);
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("уже записан в формате excel")),
             r.err.constData());
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 4);  // the header, two rows and what follows the last CR LF
    QVERIFY(lines.at(0).startsWith("\xEF\xBB\xBFВремя;Порт;Устройство;IMEI;Результат;"));
    for (int i = 1; i <= 2; ++i) {
        QCOMPARE(lines.at(i).count(';'), 12);
        QVERIFY2(lines.at(i).endsWith(";ok;1;2;3;apn;10.0.0.9;9000;login;***\r"), lines.at(i).constData());
    }
}

QTEST_GUILESS_MAIN(TestProvision)
#include "tst_provision.moc"
