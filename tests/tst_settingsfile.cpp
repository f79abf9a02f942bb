#include "workdir.h"

#include "link/trackerline.h"
#include "settings/bytetext.h"
#include "settings/settingsfile.h"
#include "settings/windowfile.h"

#include <atomic>
#include <functional>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void defaultLine();
    void readsEarlierFiles_data();
    void readsEarlierFiles();
    void moreThanEightValuesTold_data();
    void moreThanEightValuesTold();
    void utf16NotRead_data();
    void utf16NotRead();
    void roundTrip_data();
    void roundTrip();
    void unreadableFileGivesDefaults_data();
    void unreadableFileGivesDefaults();
    void failedWriteKeepsPreviousFile();
    void missingFileIsNotCreatedByReading();

    void bytesSurvive_data();
    void bytesSurvive();
    void eightBitFileThroughFileAndLine();
    void byteOrderMarkSkipped_data();
    void byteOrderMarkSkipped();
    void byteOrderMarkFileThroughLine();
    void failedFinalFlushKeepsPreviousFile();
    void onlyRegularFilesAreReadOrWritten_data();
    void onlyRegularFilesAreReadOrWritten();
    void readIsBounded_data();
    void readIsBounded();
    void modeAndOwnerKept();
    void linkTargetUpdated_data();
    void linkTargetUpdated();
    void unwritableDirectoryRewritesInPlace();
    void killedWriteLeavesOldOrNew_data();
    void killedWriteLeavesOldOrNew();
    void onlyOurLeftoverIsRemoved_data();
    void onlyOurLeftoverIsRemoved();
    void liveTemporaryOfAnotherCopyKept();
    void windowFolder_data();
    void windowFolder();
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
    // Values past the eighth are not used, and that is told.
    QCOMPARE(read.moreValues, SettingsFile::parseFields(content, TrackerSettings::FieldCount + 1).size()
                                  > TrackerSettings::FieldCount);
    const QStringList expected =
        fields + TrackerSettings::defaults().toList().mid(fields.size());
    QCOMPARE(read.settings.toList(), expected);
}

void TestSettingsFile::moreThanEightValuesTold_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("more");
    QTest::newRow("eight") << QByteArray("1,2,3,4,5,6,7,8\r\n") << false;
    QTest::newRow("nine") << QByteArray("1,2,3,4,5,6,7,8,9\r\n") << true;
    QTest::newRow("a bare comma in the APN") << QByteArray("1,2,3,a,b,ip,80,log,pw\r\n") << true;
    QTest::newRow("eight on several lines") << QByteArray("1,2,3,4\r\n5,6,7,8\r\n") << false;
}

void TestSettingsFile::moreThanEightValuesTold()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, more);
    WorkDir dir;
    writeFile(dir.file("Quorvel.ini"), content);
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY(read.error.isEmpty());
    QCOMPARE(read.valuesRead, TrackerSettings::FieldCount);
    QCOMPARE(read.moreValues, more);
}

void TestSettingsFile::utf16NotRead_data()
{
    QTest::addColumn<QByteArray>("content");
    const QString line = QStringLiteral("1,2,3,apn,10.0.0.1,80,log,pw\r\n");
    const QByteArray le(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
    QByteArray be = le;
    for (qsizetype i = 0; i + 1 < be.size(); i += 2)
        std::swap(be[i], be[i + 1]);
    QTest::newRow("little-endian with its mark") << QByteArray("\xFF\xFE") + le;
    QTest::newRow("big-endian with its mark") << QByteArray("\xFE\xFF") + be;
    QTest::newRow("little-endian without a mark") << le;
}

// A file saved as UTF-16 is told as such, not as values that make no sense.
void TestSettingsFile::utf16NotRead()
{
    QFETCH(QByteArray, content);
    WorkDir dir;
    writeFile(dir.file("Quorvel.ini"), content);
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY2(read.error.contains(QLatin1String("UTF-16")), qPrintable(read.error));
    QCOMPARE(read.settings, TrackerSettings::defaults());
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
    QTest::newRow("starts with a byte-order mark") << QString(QChar(0xFEFF)) + QStringLiteral("x");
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
    QTest::addColumn<QString>("reason");
    QTest::newRow("a directory of that name") << true << "это каталог, а не файл";
    QTest::newRow("no permission to read") << false << "нет прав доступа";
}

void TestSettingsFile::unreadableFileGivesDefaults()
{
    QFETCH(bool, directory);
    QFETCH(QString, reason);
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
    QCOMPARE(read.error, reason);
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

    // A write that stops halfway (here: the file size limit, as a full disk
    // would) leaves the old line in place, never a part of the new one.
    writeFile(dir.file("old.ini"), DefaultLine);
    TrackerSettings big = TrackerSettings::defaults();
    big.password = QString(64 * 1024, QLatin1Char('p'));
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
}

void TestSettingsFile::missingFileIsNotCreatedByReading()
{
    WorkDir dir;
    QVERIFY(!SettingsFile::exists());
    const SettingsFile::ReadResult read = SettingsFile::read();
    QCOMPARE(read.error, QStringLiteral("нет такого файла или каталога"));
    QCOMPARE(read.settings, TrackerSettings::defaults());
    QVERIFY(!QFile::exists(dir.file("Quorvel.ini")));
}

void TestSettingsFile::bytesSurvive_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QByteArray("internet");
    QTest::newRow("UTF-8 Cyrillic") << QByteArray("\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c");
    QTest::newRow("CP1251 Cyrillic") << QByteArray("\xcf\xe0\xf0\xee\xeb\xfc");
    QTest::newRow("lone continuation bytes") << QByteArray("a\x80\xbf" "b");
    QTest::newRow("truncated sequence at the end") << QByteArray("ab\xe2\x82");
    QTest::newRow("truncated sequence before ASCII") << QByteArray("\xe2\x82" "c");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80");
    QTest::newRow("encoded escape code unit") << QByteArray("\xed\xb3\x8f");
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
    QTest::newRow("supplementary character then a bad byte") << QByteArray("\xf0\x9f\x98\x80\xff");
    QTest::newRow("F5 to FF") << QByteArray("\xf5\xf8\xfc\xfe\xff");
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    QTest::newRow("every byte") << all;
}

// Whatever bytes a value holds come back the same through the text the box
// shows, and the box shows something for every one of them.
void TestSettingsFile::bytesSurvive()
{
    QFETCH(QByteArray, bytes);
    const QString text = ByteText::decode(bytes);
    QCOMPARE(ByteText::encode(text), bytes);
    QVERIFY(!text.contains(QChar::ReplacementCharacter) || bytes.contains("\xef\xbf\xbd"));
    if (!bytes.isEmpty())
        QVERIFY(!text.isEmpty());
}

// A file written in CP1251 by an earlier version: the bytes reach the
// tracker as they are and are written back as they were.
void TestSettingsFile::eightBitFileThroughFileAndLine()
{
    const QByteArray line = "111,222,333,\xe8\xed\xf2\xe5\xf0\xed\xe5\xf2,10.0.0.1,7777,\xeb\xee\xe3\xe8\xed,\xcf\xe0\xf0\xee\xeb\xfc\r\n";
    WorkDir dir;
    writeFile(dir.file("Quorvel.ini"), line);
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY(read.error.isEmpty());
    QCOMPARE(read.valuesRead, TrackerSettings::FieldCount);
    QCOMPARE(TrackerLine::firstWrite(read.settings) + TrackerLine::secondWrite(read.settings), "!" + line);
    QString error;
    QVERIFY2(SettingsFile::write(read.settings, &error), qPrintable(error));
    QCOMPARE(readFile(dir.file("Quorvel.ini")), line);
}

static const QByteArray Bom = "\xef\xbb\xbf";

void TestSettingsFile::byteOrderMarkSkipped_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("fields");
    const QString bomText = ByteText::decode(Bom);
    QTest::newRow("before the line") << Bom + "1,2,3,apn,ip,80,log,pw\r\n"
                                     << QStringList{"1", "2", "3", "apn", "ip", "80", "log", "pw"};
    QTest::newRow("before a quoted value") << Bom + "\"1\",2\r\n" << QStringList{"1", "2"};
    QTest::newRow("before a line end: one empty value") << Bom + "\r\n" << QStringList{""};
    QTest::newRow("only the mark") << Bom << QStringList{};
    QTest::newRow("a second mark is data") << Bom + Bom + "1,2\r\n" << QStringList{bomText + "1", "2"};
    QTest::newRow("after blanks it is data") << " " + Bom + "1,2\r\n" << QStringList{bomText + "1", "2"};
    QTest::newRow("in a later value it is data") << "1," + Bom + "2\r\n" << QStringList{"1", bomText + "2"};
    QTest::newRow("two of its three bytes are data")
        << QByteArray("\xef\xbb" "1,2\r\n") << QStringList{ByteText::decode("\xef\xbb" "1"), "2"};
}

// A file saved with a byte-order mark (a Windows editor's UTF-8): the mark
// is no part of the first value, and the file is written back without it.
void TestSettingsFile::byteOrderMarkSkipped()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, fields);
    WorkDir dir;
    writeFile(dir.file("Quorvel.ini"), content);
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY(read.error.isEmpty());
    QCOMPARE(read.valuesRead, fields.size());
    // Values past the eighth are not used, and that is told.
    QCOMPARE(read.moreValues, SettingsFile::parseFields(content, TrackerSettings::FieldCount + 1).size()
                                  > TrackerSettings::FieldCount);
    QCOMPARE(read.settings.toList(), fields + TrackerSettings::defaults().toList().mid(fields.size()));

    QString error;
    QVERIFY2(SettingsFile::write(read.settings, &error), qPrintable(error));
    const QByteArray written = readFile(dir.file("Quorvel.ini"));
    QVERIFY(!written.startsWith(Bom));
    QCOMPARE(written, SettingsFile::format(read.settings));
}

// What goes to the tracker from such a file starts with the first number's
// own bytes.
void TestSettingsFile::byteOrderMarkFileThroughLine()
{
    const QByteArray line = "79001234567,79007654321,79000000000,internet,10.0.0.1,7777,log,pw\r\n";
    WorkDir dir;
    writeFile(dir.file("Quorvel.ini"), Bom + line);
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY(read.error.isEmpty());
    QVERIFY(TrackerLine::firstWrite(read.settings).startsWith("!79001234567,"));
    QCOMPARE(TrackerLine::firstWrite(read.settings) + TrackerLine::secondWrite(read.settings), "!" + line);
}

// Runs f with the file size limit at limit bytes; a write past it fails
// (EFBIG) instead of killing the process.
template <class F> static auto withFileSizeLimit(rlim_t limit, F f)
{
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = limit;
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const auto result = f();
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, oldHandler);
    return result;
}

// The line is short enough to sit in the write buffer until the very end:
// the failure comes only when that buffer is flushed.
void TestSettingsFile::failedFinalFlushKeepsPreviousFile()
{
    WorkDir dir;
    const QByteArray previous = "1,2,3,apn,10.0.0.1,80,log,pw\r\n";
    writeFile(dir.file("Quorvel.ini"), previous);
    QString error;
    const bool written = withFileSizeLimit(DefaultLine.size() - 1, [&] {
        return SettingsFile::write(TrackerSettings::defaults(), &error);
    });
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(dir.file("Quorvel.ini")), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorvel.ini"});
}

void TestSettingsFile::onlyRegularFilesAreReadOrWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // for the read and the write alike
    const QString fifo = QStringLiteral("это именованный канал (FIFO), а не файл");
    QTest::newRow("FIFO") << "fifo" << fifo;
    QTest::newRow("link to a FIFO") << "link-fifo" << fifo;
    QTest::newRow("link to a device node") << "link-device" << "это устройство, а не файл";
    QTest::newRow("directory") << "directory" << "это каталог, а не файл";
    QTest::newRow("socket") << "socket" << "это сокет, а не файл";
}

// Nothing of another kind is opened, replaced or waited on: reading gives the
// defaults and the reason, writing leaves it as it is and says why.
void TestSettingsFile::onlyRegularFilesAreReadOrWritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    WorkDir dir;
    const QByteArray file = QFile::encodeName(dir.file("Quorvel.ini"));
    const QByteArray other = QFile::encodeName(dir.file("other"));
    mode_t expected = 0;
    if (kind == "fifo") {
        QCOMPARE(mkfifo(file, 0600), 0);
        expected = S_IFIFO;
    } else if (kind == "link-fifo") {
        QCOMPARE(mkfifo(other, 0600), 0);
        QCOMPARE(symlink(other, file), 0);
        expected = S_IFIFO;
    } else if (kind == "link-device") {
        // A node of the test's own, with the numbers of /dev/null.
        if (mknod(other, S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (needs root)");
        QCOMPARE(symlink(other, file), 0);
        expected = S_IFCHR;
    } else if (kind == "directory") {
        QVERIFY(QDir(dir.path()).mkdir("Quorvel.ini"));
        expected = S_IFDIR;
    } else if (kind == "socket") {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(file.size()) < sizeof address.sun_path);
        std::strcpy(address.sun_path, file.constData());
        QCOMPARE(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        expected = S_IFSOCK;
    }
    const QByteArray target = (kind.startsWith("link") ? other : file);
    QVERIFY(SettingsFile::exists());

    // A read that blocked would never come back: it runs aside, and a FIFO
    // left waiting is opened from this side so that the thread can end.
    SettingsFile::ReadResult read;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        read = SettingsFile::read();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done.load(); }, 5000)) {
        ::close(::open(target, O_WRONLY | O_NONBLOCK));  // the reader sees its writer come and go
        reader.join();
        QFAIL("reading blocked");
    }
    reader.join();
    QCOMPARE(read.error, reason);
    QCOMPARE(read.settings, TrackerSettings::defaults());

    QString error;
    std::atomic<bool> written{true};
    done = false;
    std::thread writer([&] {
        written = SettingsFile::write(TrackerSettings::defaults(), &error);
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done.load(); }, 5000)) {
        ::close(::open(target, O_RDONLY | O_NONBLOCK));
        writer.join();
        QFAIL("writing blocked");
    }
    writer.join();
    QVERIFY(!written);
    QCOMPARE(error, reason);
    struct stat st;
    QCOMPARE(lstat(target, &st), 0);
    QCOMPARE(st.st_mode & S_IFMT, expected);
    if (kind.startsWith("link")) {
        QCOMPARE(lstat(file, &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
    }
}

void TestSettingsFile::readIsBounded_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<bool>("readable");
    QTest::newRow("a value as long as the bound allows") << SettingsFile::ReadLimit << false << true;
    QTest::newRow("one byte above the bound") << SettingsFile::ReadLimit + 1 << false << false;
    QTest::newRow("100 GB sparse file") << qint64(100) * 1000 * 1000 * 1000 << true << false;
}

void TestSettingsFile::readIsBounded()
{
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    QFETCH(bool, readable);
    WorkDir dir;
    QFile file(dir.file("Quorvel.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray head = "1,2,3,apn,ip,80,log,";
    QByteArray content;
    if (sparse) {
        QVERIFY(file.resize(size));
    } else {
        content = head + QByteArray(size - head.size() - 2, 'p') + "\r\n";
        file.write(content);
    }
    file.close();
    const SettingsFile::ReadResult read = SettingsFile::read();
    QCOMPARE(read.error.isEmpty(), readable);
    QString error;
    if (readable) {
        QCOMPARE(read.settings.password.size(), size - head.size() - 2);
        // It survives being written back.
        QVERIFY2(SettingsFile::write(read.settings, &error), qPrintable(error));
        QCOMPARE(readFile(dir.file("Quorvel.ini")), content);
    } else {
        QCOMPARE(read.settings, TrackerSettings::defaults());
    }
    if (!readable && !sparse) {
        // Nor is a line written that the next start could not read: the file stays.
        const QStringList fields = SettingsFile::parseFields(content);
        QVERIFY(!SettingsFile::write(TrackerSettings::fromList(fields), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(dir.file("Quorvel.ini")), content);
    }
}

// Replacing the file keeps its mode and owner; a new file is the owner's only.
void TestSettingsFile::modeAndOwnerKept()
{
    WorkDir dir;
    const QByteArray name = QFile::encodeName(dir.file("Quorvel.ini"));
    QString error;
    const mode_t oldMask = umask(022);
    QVERIFY(SettingsFile::write(TrackerSettings::defaults(), &error));
    umask(oldMask);
    struct stat st;
    QCOMPARE(stat(name, &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    QCOMPARE(chmod(name, 0640), 0);
    const bool root = geteuid() == 0;
    if (root)
        QCOMPARE(chown(name, 65534, 65534), 0);
    QVERIFY(SettingsFile::write(TrackerSettings::defaults(), &error));
    QCOMPARE(stat(name, &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    if (root) {
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
    }
}

void TestSettingsFile::linkTargetUpdated_data()
{
    QTest::addColumn<QStringList>("links");  // each links to the next; the last names the file
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("a link to a file") << QStringList{"Quorvel.ini", "real/settings"} << true;
    QTest::newRow("a chain of links to a file") << QStringList{"Quorvel.ini", "middle", "real/settings"} << true;
    QTest::newRow("a link to a file not made yet") << QStringList{"Quorvel.ini", "real/settings"} << false;
    QTest::newRow("a chain of links to a file not made yet")
        << QStringList{"Quorvel.ini", "middle", "real/settings"} << false;
}

// A link stays a link, and every link of a chain stays: the file at its end is written.
void TestSettingsFile::linkTargetUpdated()
{
    QFETCH(QStringList, links);
    QFETCH(bool, fileExists);
    WorkDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    if (fileExists)
        writeFile(dir.file(links.last()), "old\r\n");
    // Relative links, as `ln -s` makes them.
    for (int i = 0; i + 1 < links.size(); ++i) {
        const QString target = QFileInfo(dir.file(links.at(i))).dir().relativeFilePath(dir.file(links.at(i + 1)));
        QCOMPARE(::symlink(QFile::encodeName(target), QFile::encodeName(dir.file(links.at(i)))), 0);
    }
    QString error;
    QVERIFY2(SettingsFile::write(TrackerSettings::defaults(), &error), qPrintable(error));
    for (int i = 0; i + 1 < links.size(); ++i)
        QVERIFY2(QFileInfo(dir.file(links.at(i))).isSymLink(), qPrintable(links.at(i)));
    QCOMPARE(readFile(dir.file(links.last())), DefaultLine);
}

// A writable file in a directory the operator cannot write: no temporary
// file can go beside it, but the file itself can be rewritten.
void TestSettingsFile::unwritableDirectoryRewritesInPlace()
{
    WorkDir dir;
    QVERIFY(QDir(dir.path()).mkdir("locked"));
    const QString locked = dir.file("locked");
    const QString path = dir.file("locked/Quorvel.ini");
    const QByteArray longer = "1,2,3,a much longer access point name than before,10.0.0.1,80,log,pw\r\n";
    writeFile(path, "1,2,3,apn,10.0.0.1,80,log,pw\r\n");
    QCOMPARE(chmod(QFile::encodeName(path), 0666), 0);

    // Root ignores directory permissions: the write runs in a child that has
    // dropped to an unprivileged user.
    const bool root = geteuid() == 0;
    QCOMPARE(chmod(QFile::encodeName(dir.path()), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(locked), root ? 0755 : 0555), 0);
    const TrackerSettings values = SettingsFile::parseFields(longer).size() == 8
                                       ? TrackerSettings::fromList(SettingsFile::parseFields(longer))
                                       : TrackerSettings();
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        QString error;
        _exit(SettingsFile::write(values, &error, path) ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    chmod(QFile::encodeName(locked), 0755);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readFile(path), longer);
    QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorvel.ini"});
}

namespace {

// How a traced run ended.
enum : int { Killed = -1, NotTraceable = -2 };

// Runs f in a child process that is traced and killed (SIGKILL) as it enters
// its n-th system call, counting from 1: the calls before it are all that
// ran, the n-th does not. Returns Killed, or f's exit status (0 for true)
// when f came to its end first, or NotTraceable where ptrace is refused.
int runKilledAtCall(int n, const std::function<bool()> &f)
{
    constexpr int NoTrace = 90;
    const pid_t child = fork();
    if (child < 0)
        return NotTraceable;
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(NoTrace);
        raise(SIGSTOP);  // the parent takes over from here
        _exit(f() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)
        || ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return NotTraceable;
    }
    // Syscall stops come in pairs, entry then exit; other stops are the
    // child's own signals, passed on.
    int calls = 0;
    bool entry = true;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void *>(intptr_t(signal))) != 0
            || waitpid(child, &status, 0) != child) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return NotTraceable;
        }
        signal = 0;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == NoTrace ? NotTraceable : WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        if (entry && ++calls == n) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return Killed;
        }
        entry = !entry;
    }
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

void TestSettingsFile::killedWriteLeavesOldOrNew_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("nextWrites");  // what the next start does after the kill: write, or only read
    QTest::newRow("replacing the file, the next start reads") << true << false;
    QTest::newRow("replacing the file, the next start writes") << true << true;
    QTest::newRow("a new file, the next start reads") << false << false;
    QTest::newRow("a new file, the next start writes") << false << true;
}

// Exit killed at each of its system calls in turn, one run for each, until a
// run comes to its end: every time the old file or the new one is whole, and
// nothing else is left but the write's own temporary, readable by no one
// the file keeps out; the next start, a read or a write, leaves only the settings file.
void TestSettingsFile::killedWriteLeavesOldOrNew()
{
    QFETCH(bool, fileExists);
    QFETCH(bool, nextWrites);
    // The one name the write uses for its temporary; anything else left
    // beside the file (a random name) would hold the password for good.
    const QString temporary = QStringLiteral(".Quorvel.ini.velmora-tmp");
    WorkDir dir;
    const QString path = dir.file("Quorvel.ini");
    const QByteArray old = "1,2,3,apn,10.0.0.1,80,log,old-password\r\n";
    TrackerSettings values = TrackerSettings::defaults();
    values.password = QStringLiteral("new-password");
    const QByteArray line = SettingsFile::format(values);
    // The leftover may be read by no one the settings file itself keeps out.
    const mode_t mode = fileExists ? 0640 : 0600;

    int run = Killed;
    int n = 0;
    while (run == Killed) {
        ++n;
        for (const QString &entry : entriesOf(dir.path()))
            QVERIFY(QFile::remove(dir.file(entry)));
        if (fileExists) {
            writeFile(path, old);
            QCOMPARE(chmod(QFile::encodeName(path), mode), 0);
        }
        run = runKilledAtCall(n, [&] {
            QString error;
            return SettingsFile::write(values, &error, path);
        });
        if (run == NotTraceable)
            QSKIP("this system does not let a test trace its child (ptrace)");
        const QByteArray at = "killed at system call " + QByteArray::number(n);
        QVERIFY2(run == Killed || run == 0, at + ": the write did not succeed");

        const QByteArray now = readFile(path);
        if (run == Killed)
            QVERIFY2(now == line || (fileExists ? now == old : !QFile::exists(path)), at);
        else
            QCOMPARE(now, line);
        QStringList others = entriesOf(dir.path());
        others.removeOne(QStringLiteral("Quorvel.ini"));
        QVERIFY2(others.isEmpty() || others == QStringList{temporary}, at + ": " + others.join(' ').toLocal8Bit());
        if (!others.isEmpty()) {
            struct stat st;
            QCOMPARE(lstat(QFile::encodeName(dir.file(temporary)), &st), 0);
            QVERIFY2(S_ISREG(st.st_mode) && (st.st_mode & 07777 & ~mode) == 0, at);
        }

        QString error;
        if (nextWrites) {
            QVERIFY2(SettingsFile::write(values, &error, path), qPrintable(error));
            QCOMPARE(readFile(path), line);
        } else {
            SettingsFile::read(path);
            QCOMPARE(readFile(path), now);
        }
        QVERIFY2(entriesOf(dir.path()) == (QFile::exists(path) ? QStringList{"Quorvel.ini"} : QStringList{}),
                 at + ", then " + (nextWrites ? "written: " : "read: ") + entriesOf(dir.path()).join(' ').toLocal8Bit());
    }
    QVERIFY2(n > 10, "the write came to its end before it made any system call to speak of");
}

void TestSettingsFile::onlyOurLeftoverIsRemoved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ours");
    QTest::newRow("a file of ours") << "file" << true;
    QTest::newRow("a link to a file of ours") << "link" << false;
    QTest::newRow("a link leading nowhere") << "dangling" << false;
    QTest::newRow("a directory") << "directory" << false;
    QTest::newRow("a FIFO") << "fifo" << false;
    QTest::newRow("another user's file") << "foreign" << false;
}

// What stands under the temporary's name is removed by the next read or
// write only when it is a regular file of ours; anything else stays as it
// is, followed by nothing, and a write then fails and says why, the settings
// file unchanged.
void TestSettingsFile::onlyOurLeftoverIsRemoved()
{
    QFETCH(QString, kind);
    QFETCH(bool, ours);
    WorkDir dir;
    const QString path = dir.file("Quorvel.ini");
    const QByteArray temporary = QFile::encodeName(dir.file(".Quorvel.ini.velmora-tmp"));
    const QByteArray other = QFile::encodeName(dir.file("other"));
    writeFile(path, DefaultLine);
    if (kind == "file" || kind == "foreign") {
        writeFile(dir.file(".Quorvel.ini.velmora-tmp"), "1,2,3,apn,ip,80,log,pw\r\n");
        if (kind == "foreign") {
            if (geteuid() != 0)
                QSKIP("only root can make a file of another user's");
            QCOMPARE(chown(temporary, 65534, 65534), 0);
        }
    } else if (kind == "link") {
        writeFile(dir.file("other"), "kept\r\n");
        QCOMPARE(symlink(other, temporary), 0);
    } else if (kind == "dangling") {
        QCOMPARE(symlink(other, temporary), 0);
    } else if (kind == "directory") {
        QCOMPARE(mkdir(temporary, 0700), 0);
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(temporary, 0600), 0);
    }
    struct stat before;
    QCOMPARE(lstat(temporary, &before), 0);

    for (bool writing : {false, true}) {
        TrackerSettings values = TrackerSettings::defaults();
        values.password = QStringLiteral("new");
        QString error;
        if (writing) {
            QCOMPARE(SettingsFile::write(values, &error), ours);
            QCOMPARE(error.isEmpty(), ours);
        } else {
            QVERIFY(SettingsFile::read().error.isEmpty());
        }
        struct stat now;
        if (ours) {
            QCOMPARE(lstat(temporary, &now), -1);
        } else {
            QCOMPARE(lstat(temporary, &now), 0);
            QCOMPARE(now.st_ino, before.st_ino);
            QCOMPARE(now.st_mode, before.st_mode);
            QCOMPARE(readFile(path), DefaultLine);
        }
    }
    QVERIFY(!QFile::exists(dir.file("other")) || readFile(dir.file("other")) == "kept\r\n");
}

// A temporary is left over only when no write is under way: while another
// copy of the program holds the directory (here: the test), a read leaves
// it, and a write waits for that copy to finish.
void TestSettingsFile::liveTemporaryOfAnotherCopyKept()
{
    WorkDir dir;
    const QString temporary = dir.file(".Quorvel.ini.velmora-tmp");
    writeFile(dir.file("Quorvel.ini"), DefaultLine);
    writeFile(temporary, "1,2,3,apn,ip,80,log,pw\r\n");
    const int lock = ::open(QFile::encodeName(dir.path()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(lock >= 0);
    QCOMPARE(flock(lock, LOCK_EX), 0);
    SettingsFile::read();
    QVERIFY(QFile::exists(temporary));

    // The other copy finishes a moment later; the write goes ahead after it.
    std::atomic<bool> released{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = true;
        ::close(lock);
    });
    TrackerSettings values = TrackerSettings::defaults();
    values.password = QStringLiteral("new");
    QString error;
    const bool written = SettingsFile::write(values, &error);
    const bool waited = released;
    other.join();
    QVERIFY2(written, qPrintable(error));
    QVERIFY(waited);
    QCOMPARE(readFile(dir.file("Quorvel.ini")), SettingsFile::format(values));
    QCOMPARE(entriesOf(dir.path()), QStringList{"Quorvel.ini"});
}

// Where the window started from the menu keeps its file, as its launcher and
// velmora-provision find it: the XDG base directory rule, by the bytes of the
// environment. Nothing is looked at on disk.
void TestSettingsFile::windowFolder_data()
{
    QTest::addColumn<QByteArray>("xdg");   // XDG_CONFIG_HOME; "-": not set
    QTest::addColumn<QByteArray>("home");  // HOME; "-": not set
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QString>("path");  // empty when there is no folder
    // clang-format off
    QTest::newRow("absolute XDG_CONFIG_HOME") << QByteArray("/cfg") << QByteArray("/home/op")
        << QByteArray("/cfg/velmora") << "/cfg/velmora/Quorvel.ini";
    QTest::newRow("XDG_CONFIG_HOME not set") << QByteArray("-") << QByteArray("/home/op")
        << QByteArray("/home/op/.config/velmora") << "/home/op/.config/velmora/Quorvel.ini";
    QTest::newRow("empty XDG_CONFIG_HOME is ignored") << QByteArray("") << QByteArray("/home/op")
        << QByteArray("/home/op/.config/velmora") << "/home/op/.config/velmora/Quorvel.ini";
    QTest::newRow("relative XDG_CONFIG_HOME is ignored") << QByteArray("cfg") << QByteArray("/home/op")
        << QByteArray("/home/op/.config/velmora") << "/home/op/.config/velmora/Quorvel.ini";
    QTest::newRow("absolute XDG_CONFIG_HOME without HOME") << QByteArray("/cfg/") << QByteArray("-")
        << QByteArray("/cfg//velmora") << "/cfg/velmora/Quorvel.ini";
    QTest::newRow("HOME that is no UTF-8, kept byte for byte") << QByteArray("-") << QByteArray("/home/jos\xe9")
        << QByteArray("/home/jos\xe9/.config/velmora") << QString("/home/jos\uFFFD/.config/velmora/Quorvel.ini");
    QTest::newRow("relative HOME") << QByteArray("-") << QByteArray("op") << QByteArray() << QString();
    QTest::newRow("neither") << QByteArray("-") << QByteArray("-") << QByteArray() << QString();
    QTest::newRow("both relative") << QByteArray("cfg") << QByteArray("op") << QByteArray() << QString();
    // clang-format on
}

void TestSettingsFile::windowFolder()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, folder);
    QFETCH(QString, path);
    // The process's own variables, put back whatever the outcome.
    struct Variable
    {
        const char *name;
        bool set = qEnvironmentVariableIsSet(name);
        QByteArray value = qgetenv(name);
        void put(const QByteArray &v) const { v == "-" ? qunsetenv(name) : qputenv(name, v); }
        ~Variable() { put(set ? value : QByteArray("-")); }
    };
    const Variable xdgVariable{"XDG_CONFIG_HOME"}, homeVariable{"HOME"};
    xdgVariable.put(xdg);
    homeVariable.put(home);

    QString why;
    QCOMPARE(WindowFile::folderName(&why), folder);
    QCOMPARE(WindowFile::path(), path);
    QVERIFY(!WindowFile::programEnters());
    if (folder.isEmpty())
        QCOMPARE(why, QStringLiteral("ни XDG_CONFIG_HOME, ни HOME не задают абсолютный путь к каталогу, и неясно, "
                                     "где хранить Quorvel.ini."));
    else
        QCOMPARE(why, QString());
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
