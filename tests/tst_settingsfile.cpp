#include "workdir.h"

#include "settings/settingsfile.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void defaultLine();
    void readsEarlierFiles_data();
    void readsEarlierFiles();
    void roundTrip_data();
    void roundTrip();
    void unreadableFileGivesDefaults_data();
    void unreadableFileGivesDefaults();
    void failedWriteKeepsPreviousFile();
    void missingFileIsNotCreatedByReading();
};

static const QByteArray DefaultLine =
    "111111111,222222222,333333333,internet,203.0.113.10,7777,kvtm,kvtm\r\n";

void TestSettingsFile::defaultLine()
{
    QCOMPARE(SettingsFile::format(TrackerSettings::defaults()), DefaultLine);
    QCOMPARE(SettingsFile::parseFields(DefaultLine), TrackerSettings::defaults().toList());
}

void TestSettingsFile::readsEarlierFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("bare line") << QByteArray("1,2,3,apn,10.0.0.1,80,log,pw\r\n")
                               << QStringList{"1", "2", "3", "apn", "10.0.0.1", "80", "log", "pw"};
    QTest::newRow("no line end") << QByteArray("1,2,3,apn,10.0.0.1,80,log,pw")
                                 << QStringList{"1", "2", "3", "apn", "10.0.0.1", "80", "log", "pw"};
    QTest::newRow("blanks before fields skipped, after kept")
        << QByteArray("  1, \t2,3 ,apn,ip,80,log,pw\r\n")
        << QStringList{"1", "2", "3 ", "apn", "ip", "80", "log", "pw"};
    QTest::newRow("quoted fields") << QByteArray("\"1\",2,3,\"a,b\",ip,80,\" log\",pw\r\n")
                                   << QStringList{"1", "2", "3", "a,b", "ip", "80", " log", "pw"};
    QTest::newRow("quote runs to the next quote, rest up to the comma dropped")
        << QByteArray("\"ab\"cd,2,3,apn,ip,80,log,pw\r\n")
        << QStringList{"ab", "2", "3", "apn", "ip", "80", "log", "pw"};
    QTest::newRow("quote inside a bare field is plain")
        << QByteArray("a\"b,2,3,apn,ip,80,log,pw\r\n")
        << QStringList{"a\"b", "2", "3", "apn", "ip", "80", "log", "pw"};
    QTest::newRow("values on several lines, CR LF")
        << QByteArray("1\r\n2\r\n3\r\napn\r\nip\r\n80\r\nlog\r\npw\r\n")
        << QStringList{"1", "2", "3", "apn", "ip", "80", "log", "pw"};
    QTest::newRow("values on several lines, LF and CR")
        << QByteArray("1,2\n3,apn\rip,80\nlog,pw\n")
        << QStringList{"1", "2", "3", "apn", "ip", "80", "log", "pw"};
    QTest::newRow("a comma written bare splits the value (earlier versions)")
        << QByteArray("1,2,3,a,b,ip,80,log,pw\r\n")
        << QStringList{"1", "2", "3", "a", "b", "ip", "80", "log"};
    QTest::newRow("empty values") << QByteArray(",,,,,,,\r\n")
                                  << QStringList{"", "", "", "", "", "", "", ""};
    QTest::newRow("fewer values") << QByteArray("1,2,3\r\n") << QStringList{"1", "2", "3"};
    QTest::newRow("trailing comma gives one empty value") << QByteArray("1,2,") << QStringList{"1", "2", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("more than eight values: the rest is ignored")
        << QByteArray("1,2,3,4,5,6,7,8,9,10\r\n") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    QTest::newRow("8-bit text") << QByteArray("\xd0\x90\xd0\x91,2,3,apn,ip,80,log,pw\r\n")
                                << QStringList{QStringLiteral("АБ"), "2", "3", "apn", "ip", "80", "log", "pw"};
}

void TestSettingsFile::readsEarlierFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, fields);
    QCOMPARE(SettingsFile::parseFields(content), fields);

    // Through the file: missing values take their defaults.
    WorkDir dir;
    writeFile(dir.file("Quorvel.ini"), content);
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY(read.error.isEmpty());
    QCOMPARE(read.valuesRead, fields.size());
    const QStringList expected =
        fields + TrackerSettings::defaults().toList().mid(fields.size());
    QCOMPARE(read.settings.toList(), expected);
}

void TestSettingsFile::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("internet");
    QTest::newRow("empty") << QString();
    QTest::newRow("comma") << QStringLiteral("a,b");
    QTest::newRow("double quote inside") << QStringLiteral("pa\"ss");
    QTest::newRow("starts with a double quote") << QStringLiteral("\"quoted\"");
    QTest::newRow("only quotes") << QStringLiteral("\"\"");
    QTest::newRow("leading blanks") << QStringLiteral("  x");
    QTest::newRow("leading tab") << QStringLiteral("\tx");
    QTest::newRow("trailing blanks") << QStringLiteral("x  ");
    QTest::newRow("CR") << QStringLiteral("a\rb");
    QTest::newRow("LF") << QStringLiteral("a\nb");
    QTest::newRow("CR LF at the end") << QStringLiteral("ab\r\n");
    QTest::newRow("Cyrillic") << QStringLiteral("Пароль");
    QTest::newRow("everything") << QStringLiteral(" \"a\",\r\nб \"");
}

void TestSettingsFile::roundTrip()
{
    QFETCH(QString, value);
    WorkDir dir;
    // The awkward value in every position, so that nothing after it shifts.
    for (int i = 0; i < TrackerSettings::FieldCount; ++i) {
        QStringList list = TrackerSettings::defaults().toList();
        list[i] = value;
        const TrackerSettings written = TrackerSettings::fromList(list);
        QString error;
        QVERIFY2(SettingsFile::write(written, &error), qPrintable(error));
        const SettingsFile::ReadResult read = SettingsFile::read();
        QCOMPARE(read.valuesRead, TrackerSettings::FieldCount);
        QCOMPARE(read.settings.toList(), written.toList());
        QVERIFY(readFile(dir.file("Quorvel.ini")).endsWith("\r\n"));
    }
}

void TestSettingsFile::unreadableFileGivesDefaults_data()
{
    QTest::addColumn<bool>("directory");
    QTest::newRow("a directory of that name") << true;
    QTest::newRow("no permission to read") << false;
}

void TestSettingsFile::unreadableFileGivesDefaults()
{
    QFETCH(bool, directory);
    WorkDir dir;
    if (directory) {
        QVERIFY(QDir(dir.path()).mkdir("Quorvel.ini"));
    } else {
        if (geteuid() == 0)
            QSKIP("root reads files without read permission");
        writeFile(dir.file("Quorvel.ini"), "1,2,3,4,5,6,7,8\r\n");
        QVERIFY(QFile::setPermissions(dir.file("Quorvel.ini"), QFileDevice::WriteOwner));
    }
    QVERIFY(SettingsFile::exists());
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY(!read.error.isEmpty());
    QCOMPARE(read.settings, TrackerSettings::defaults());
}

void TestSettingsFile::failedWriteKeepsPreviousFile()
{
    WorkDir dir;
    QVERIFY(QDir(dir.path()).mkdir("Quorvel.ini"));
    QString error;
    QVERIFY(!SettingsFile::write(TrackerSettings::defaults(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(dir.file("Quorvel.ini")).isDir());

#ifdef Q_OS_UNIX
    // A write that stops halfway (here: the file size limit, as a full disk
    // would) leaves the old line in place, never a part of the new one.
    writeFile(dir.file("old.ini"), DefaultLine);
    TrackerSettings big = TrackerSettings::defaults();
    big.GPRSpassword = QString(64 * 1024, QLatin1Char('p'));
    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = SettingsFile::write(big, &error, dir.file("old.ini"));
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, oldHandler);
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(dir.file("old.ini")), DefaultLine);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.ini"});  // no temporary left behind
#endif
}

void TestSettingsFile::missingFileIsNotCreatedByReading()
{
    WorkDir dir;
    QVERIFY(!SettingsFile::exists());
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY(!read.error.isEmpty());
    QCOMPARE(read.settings, TrackerSettings::defaults());
    QVERIFY(!QFile::exists(dir.file("Quorvel.ini")));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
