// The settings file on Windows: the cases of the Unix suite that do not lean
// on POSIX (its hostile files are POSIX's), through Windows' own file calls.
#include "link/trackerline.h"
#include "settings/settingsfile.h"
#include "workdir.h"

#include <QtTest>

#include <windows.h>

class TestSettingsFileWin : public QObject
{
    Q_OBJECT

private slots:
    void bytesComeBackAsTheyWere_data();
    void bytesComeBackAsTheyWere();
    void newFileIsUtf8WithCrLf();
    void codePageFileKeepsItsCodePage_data();
    void codePageFileKeepsItsCodePage();
    void lineInTheCodePage_data();
    void lineInTheCodePage();
    void noCopyOfThePasswordOutlivesAWrite();
    void writeWaitsForAnotherCopysWrite();
};

void TestSettingsFileWin::bytesComeBackAsTheyWere_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("ASCII") << QByteArray("111,222,333,apn,host,5000,login,secret\r\n");
    QTest::newRow("UTF-8 Cyrillic") << QByteArray(
        "1,2,3,\xd0\xb8\xd0\xbd\xd1\x82\xd0\xb5\xd1\x80,h,5,l,p\r\n");
    QTest::newRow("8-bit code page") << QByteArray("1,2,3,\xe8\xed\xf2\xe5\xf0,h,5,\xc0\xff,\x80\x98\r\n");
    QTest::newRow("quoted") << QByteArray("1,2,3,\"a,b\",\"say \"\"hi\"\"\",5,\" l\",p\r\n");
}

void TestSettingsFileWin::bytesComeBackAsTheyWere()
{
    QFETCH(QByteArray, file);
    WorkDir dir;
    writeFile(dir.file(QString::fromLatin1(SettingsFile::FileName)), file);
    const SettingsFile::ReadResult read = SettingsFile::read();
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.valuesRead, 8);
    QString error;
    QVERIFY2(SettingsFile::write(read.settings, &error), qPrintable(error));
    QCOMPARE(readFile(dir.file(QString::fromLatin1(SettingsFile::FileName))), file);
}

void TestSettingsFileWin::newFileIsUtf8WithCrLf()
{
    WorkDir dir;
    const TrackerSettings values = TrackerSettings::fromList(
        {QStringLiteral("+79001234567"), QString(), QString(), QStringLiteral("интернет"),
         QStringLiteral("h"), QStringLiteral("5"), QStringLiteral("l"), QStringLiteral("p")});
    QString error;
    QVERIFY2(SettingsFile::write(values, &error), qPrintable(error));
    QCOMPARE(
        readFile(dir.file(QString::fromLatin1(SettingsFile::FileName))),
        QByteArray(
            "+79001234567,,,\xd0\xb8\xd0\xbd\xd1\x82\xd0\xb5\xd1\x80\xd0\xbd\xd0\xb5\xd1\x82,h,5,l,p\r\n"));
}

// A file of an earlier version, written in the system's ANSI code page: its
// Cyrillic shows in the boxes, and it is written back in that code page as
// long as every value has bytes there.
void TestSettingsFileWin::codePageFileKeepsItsCodePage_data()
{
    QTest::addColumn<QString>("typed");  // the APN typed before Exit; empty: none
    QTest::addColumn<QByteArray>("written");
    const QByteArray before("1,2,3,\xe8\xed\xf2\xe5\xf0\xed\xe5\xf2,h,5,\xeb\xee\xe3\xe8\xed,p\r\n");
    QTest::newRow("unchanged") << QString() << before;
    QTest::newRow("Cyrillic typed") << QStringLiteral(
        "Москва") << QByteArray("1,2,3,\xcc\xee\xf1\xea\xe2\xe0,h,5,\xeb\xee\xe3\xe8\xed,p\r\n");
    QTest::newRow("a character the code page has not")
        << QStringLiteral("日本")
        << QByteArray("1,2,3,\xe6\x97\xa5\xe6\x9c\xac,h,5,\xd0\xbb\xd0\xbe\xd0\xb3\xd0\xb8\xd0\xbd,p\r\n");
}

void TestSettingsFileWin::codePageFileKeepsItsCodePage()
{
    if (GetACP() != 1251)
        QSKIP("needs the Russian ANSI code page (Wine: LC_ALL=ru_RU.UTF-8)");
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    WorkDir dir;
    const QString path = dir.file(QString::fromLatin1(SettingsFile::FileName));
    writeFile(path, "1,2,3,\xe8\xed\xf2\xe5\xf0\xed\xe5\xf2,h,5,\xeb\xee\xe3\xe8\xed,p\r\n");
    SettingsFile::ReadResult read = SettingsFile::read();
    QCOMPARE(read.settings.apn, QStringLiteral("интернет"));
    QCOMPARE(read.settings.login, QStringLiteral("логин"));
    if (!typed.isEmpty())
        read.settings.apn = typed;
    QString error;
    QVERIFY2(SettingsFile::write(read.settings, &error), qPrintable(error));
    QCOMPARE(readFile(path), written);
}

// The tracker hears Cyrillic in the code page, as earlier versions sent it;
// a value the code page cannot carry sends the whole line as UTF-8.
void TestSettingsFileWin::lineInTheCodePage_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("ASCII") << QStringLiteral("kvtm") << QByteArray("kvtm");
    QTest::newRow("Cyrillic") << QStringLiteral("логин") << QByteArray("\xeb\xee\xe3\xe8\xed");
    QTest::newRow("a character the code page has not")
        << QStringLiteral("日本") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac");
}

void TestSettingsFileWin::lineInTheCodePage()
{
    if (GetACP() != 1251)
        QSKIP("needs the Russian ANSI code page (Wine: LC_ALL=ru_RU.UTF-8)");
    QFETCH(QString, login);
    QFETCH(QByteArray, sent);
    TrackerSettings values = TrackerSettings::defaults();
    values.apn = QStringLiteral("интернет");
    values.login = login;
    const bool inCodePage = !login.startsWith(QChar(0x65e5));
    const QByteArray apn = inCodePage ? QByteArray("\xe8\xed\xf2\xe5\xf0\xed\xe5\xf2") : QStringLiteral("интернет").toUtf8();
    QCOMPARE(TrackerLine::line(values), "!111111111,222222222,333333333," + apn + ",203.0.113.10,7777," + sent + ",kvtm\r\n");
}

// A write killed before its rename leaves its temporary file, the password in
// it, beside the settings file: the next start removes it, and a write that
// ends leaves none.
void TestSettingsFileWin::noCopyOfThePasswordOutlivesAWrite()
{
    WorkDir dir;
    const QString path = dir.file(QString::fromLatin1(SettingsFile::FileName));
    writeFile(path, "1,2,3,apn,h,5,l,OldSecret\r\n");
    const QString left = dir.file(QStringLiteral(".") + QString::fromLatin1(SettingsFile::FileName)
                                  + QStringLiteral(".velmora-tmp"));
    writeFile(left, "1,2,3,apn,h,5,l,HalfWritten");
    const SettingsFile::ReadResult read = SettingsFile::read();
    QCOMPARE(read.settings.password, QStringLiteral("OldSecret"));
    QVERIFY(!QFile::exists(left));

    TrackerSettings values = read.settings;
    values.password = QStringLiteral("NewSecret");
    QString error;
    QVERIFY2(SettingsFile::write(values, &error), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QString::fromLatin1(SettingsFile::FileName)});
    QCOMPARE(readFile(path), QByteArray("1,2,3,apn,h,5,l,NewSecret\r\n"));
}

// The temporary file has one name: while another copy of the program writes
// it (holding it open), a write waits, then says so and leaves the file as
// it was; once the other is done, it goes through.
void TestSettingsFileWin::writeWaitsForAnotherCopysWrite()
{
    WorkDir dir;
    const QString path = dir.file(QString::fromLatin1(SettingsFile::FileName));
    writeFile(path, "1,2,3,apn,h,5,l,p\r\n");
    const QString temporary = QDir::toNativeSeparators(
        dir.file(QStringLiteral(".") + QString::fromLatin1(SettingsFile::FileName) + QStringLiteral(".velmora-tmp")));
    HANDLE other = CreateFileW(reinterpret_cast<const wchar_t *>(temporary.utf16()), GENERIC_WRITE | DELETE, 0,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(other != INVALID_HANDLE_VALUE);
    TrackerSettings values = SettingsFile::read().settings;
    values.apn = QStringLiteral("other");
    QString error;
    QVERIFY(!SettingsFile::write(values, &error));
    QCOMPARE(error, QStringLiteral("файл сейчас записывает другая копия программы"));
    QCOMPARE(readFile(path), QByteArray("1,2,3,apn,h,5,l,p\r\n"));
    CloseHandle(other);
    QVERIFY2(SettingsFile::write(values, &error), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("1,2,3,other,h,5,l,p\r\n"));
}

QTEST_MAIN(TestSettingsFileWin)
#include "tst_settingsfile_win.moc"
