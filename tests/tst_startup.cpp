/*
 * Checks what the main window does when it is built. It reads the settings file from the current
 * directory into its working values and the eight edit boxes, and reports a file it cannot read,
 * or reads otherwise than written, only after it is shown. It also fills the port selector from
 * the ports it is given. Each test first makes a fresh WorkDir, so a missing file means defaults.
 * Each data-driven slot pairs a _data function, which adds rows, with a test that fetches those
 * columns by name, so the two must agree on names and types.
 */
#include "fixture.h"

#include "settings/settingsfile.h"

#include <QComboBox>
#include <QLineEdit>

// Start-up: settings into the working values and the boxes, then port discovery.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void noFileGivesDefaults();
    void storedValues_data();
    void storedValues();
    void unreadableFileIsReported();
    void fileToldAboutAtStart_data();
    void fileToldAboutAtStart();
    void discovery_data();
    void discovery();
};

// Reads the boxes in the same order as the file's fields and TrackerSettings::toList. The result
// can then be compared directly with a stored line or with defaults().toList().
static QStringList boxTexts(MainWindow &form)
{
    QStringList texts;
    for (const char *name : {"phone1Box", "phone2Box", "phone3Box", "apnBox", "serverAddressBox", "serverPortBox", "loginBox", "passwordBox"})
        texts << form.findChild<QLineEdit *>(QLatin1String(name))->text();
    return texts;  // in file order
}

// With no settings file, the defaults must reach both the working values and the boxes, and
// construction must not create the file.
void TestStartup::noFileGivesDefaults()
{
    WorkDir dir;
    MainWindow form{PortMap()};
    QCOMPARE(form.workingValues(), TrackerSettings::defaults());
    QCOMPARE(boxTexts(form), TrackerSettings::defaults().toList());
    QVERIFY(!QFile::exists(dir.file("Quorvel.ini")));
}

// Each row holds the raw file bytes, what the boxes show and what the working values keep. The
// last two differ only where a leading blank is shown but not kept. A port above 65535, or longer
// than five characters, becomes 65535, and a port with extra characters is cut to its number, so
// 0080x gives 80.
void TestStartup::storedValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("as stored")
        << QByteArray("1,2,3,apn,10.1.1.1,80,log,pw\r\n")
        << QStringList{"1", "2", "3", "apn", "10.1.1.1", "80", "log", "pw"}
        << QStringList{"1", "2", "3", "apn", "10.1.1.1", "80", "log", "pw"};
    QTest::newRow("port above the highest")
        << QByteArray("1,2,3,apn,ip,70000,log,pw\r\n")
        << QStringList{"1", "2", "3", "apn", "ip", "65535", "log", "pw"}
        << QStringList{"1", "2", "3", "apn", "ip", "65535", "log", "pw"};
    QTest::newRow("port of more than five characters")
        << QByteArray("1,2,3,apn,ip,123456,log,pw\r\n")
        << QStringList{"1", "2", "3", "apn", "ip", "65535", "log", "pw"}
        << QStringList{"1", "2", "3", "apn", "ip", "65535", "log", "pw"};
    QTest::newRow("port normalised") << QByteArray("1,2,3,apn,ip,0080x,log,pw\r\n")
        << QStringList{"1", "2", "3", "apn", "ip", "80", "log", "pw"}
        << QStringList{"1", "2", "3", "apn", "ip", "80", "log", "pw"};
    QTest::newRow("first number with leading blanks (quoted)")
        << QByteArray("\"  123\",2,3,apn,ip,80,log,pw\r\n")
        << QStringList{"123", "2", "3", "apn", "ip", "80", "log", "pw"}
        << QStringList{"123", "2", "3", "apn", "ip", "80", "log", "pw"};
    // Quoted leading blanks reach the APN, login and password boxes as written, but the working
    // values drop them. The first phone number, in the row before, loses its blanks in both
    // places.
    QTest::newRow("APN with leading blanks shows them, keeps none")
        << QByteArray("1,2,3,\" apn\",ip,80,\" log\",\" pw\"\r\n")
        << QStringList{"1", "2", "3", " apn", "ip", "80", " log", " pw"}
        << QStringList{"1", "2", "3", "apn", "ip", "80", "log", "pw"};
    // Missing trailing fields take their defaults, so a line of only 1,2 gets the default third
    // phone, APN, server, port, login and password.
    QTest::newRow("fewer values: defaults for the rest")
        << QByteArray("1,2\r\n")
        << QStringList{"1", "2", "333333333", "internet", "203.0.113.10", "7777", "kvtm", "kvtm"}
        << QStringList{"1", "2", "333333333", "internet", "203.0.113.10", "7777", "kvtm", "kvtm"};
    QTest::newRow("value with a comma, quoted")
        << QByteArray("1,2,3,\"a,b\",ip,80,log,pw\r\n")
        << QStringList{"1", "2", "3", "a,b", "ip", "80", "log", "pw"}
        << QStringList{"1", "2", "3", "a,b", "ip", "80", "log", "pw"};
}

void TestStartup::storedValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, values);
    WorkDir dir;
    writeFile(dir.file("Quorvel.ini"), file);
    MainWindow form{PortMap()};
    QCOMPARE(boxTexts(form), boxes);
    QCOMPARE(form.workingValues().toList(), values);
    QCOMPARE(readFile(dir.file("Quorvel.ini")), file);  // start-up only reads
}

// A directory with the settings file's name makes the file exist but be unreadable. The window
// falls back to defaults and holds the message back until it is shown.
void TestStartup::unreadableFileIsReported()
{
    WorkDir dir;
    QVERIFY(QDir(dir.path()).mkdir("Quorvel.ini"));
    MessageCatcher catcher;
    MainWindow form{PortMap()};
    QCOMPARE(form.workingValues(), TrackerSettings::defaults());
    QVERIFY(catcher.seen.isEmpty());  // nothing pops up before the window is there
    form.show();
    // The message may arrive from the event loop after show rather than inside it, so this waits
    // instead of checking at once. Exactly one message, naming the file, under the window's title.
    QTRY_COMPARE(catcher.seen.size(), 1);
    QVERIFY(catcher.seen.at(0).text.contains(QStringLiteral("Quorvel.ini")));
    QCOMPARE(catcher.seen.at(0).title, QStringLiteral("Velmora"));
}

// Rows whose file loads, but not as written. The third row's folder name holds %2 and %1, and the
// text must still contain the path unchanged and the message's own wording.
void TestStartup::fileToldAboutAtStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("folder");  // the working directory, under the test's own; empty: that one
    QTest::newRow("nine values") << QByteArray("1,2,3,a,b,10.0.0.1,80,log,pw\r\n")
                                 << QStringLiteral("больше 8 значений") << QString();
    // The literal is split so the digit after the byte order mark bytes is not read as part of the
    // preceding hex escape.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                          "1\0,\0"
                                          "2\0")
                            << QStringLiteral("UTF-16") << QString();
    // The file is named as it is, whatever its folder's name holds, and the message keeps its own numbers.
    QTest::newRow("nine values, in a folder named with %2") << QByteArray("1,2,3,a,b,10.0.0.1,80,log,pw\r\n")
                                                            << QStringLiteral("больше 8 значений; показаны первые 8")
                                                            << QStringLiteral("at 100%2%1");
}

// A file the window reads otherwise than it stands is told once the window is there.
void TestStartup::fileToldAboutAtStart()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    QFETCH(QString, folder);
    WorkDir dir;
    // A non-empty folder becomes a subdirectory of the WorkDir and the current directory, so the
    // file is written and looked up there.
    if (!folder.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkdir(folder));
        QVERIFY(QDir::setCurrent(dir.file(folder)));
    }
    // Written by relative name, so it lands in whichever directory is current after the folder
    // step.
    writeFile(QStringLiteral("Quorvel.ini"), content);
    MessageCatcher catcher;
    MainWindow form{PortMap()};
    form.show();
    QTRY_COMPARE(catcher.seen.size(), 1);
    QVERIFY2(catcher.seen.at(0).text.contains(told), qPrintable(catcher.seen.at(0).text));
    // The full absolute path of the file must appear between guillemets, built from the directory
    // that is current at this point.
    QVERIFY2(catcher.seen.at(0).text.contains(QStringLiteral("«") + QDir::current().absoluteFilePath("Quorvel.ini")
                                              + QStringLiteral("»")),
             qPrintable(catcher.seen.at(0).text));
}

// present lists the COM numbers given a device on the Bench. held lists those already opened by
// another SerialLine before the window exists. listed is the selector's expected items in order.
void TestStartup::discovery_data()
{
    QTest::addColumn<QList<int>>("present");  // COM numbers with a device
    QTest::addColumn<QList<int>>("held");     // of those, held by another program
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("COM2 and COM5") << QList<int>{2, 5} << QList<int>{} << QStringList{"COM2", "COM5"};
    QTest::newRow("no port") << QList<int>{} << QList<int>{} << QStringList{};
    QTest::newRow("a held port is not listed") << QList<int>{1, 3} << QList<int>{1} << QStringList{"COM3"};
    QTest::newRow("only held ports") << QList<int>{4} << QList<int>{4} << QStringList{};
    QTest::newRow("ten and above are never probed") << QList<int>{9, 10, 11} << QList<int>{} << QStringList{"COM9"};
}

void TestStartup::discovery()
{
    QFETCH(QList<int>, present);
    QFETCH(QList<int>, held);
    QFETCH(QStringList, listed);
    WorkDir dir;
    Bench bench;
    for (int n : present)
        QVERIFY(bench.add(n));
    // The holders stay open until the test ends, so the window finds those ports taken. Each open
    // is first checked to have succeeded with Free.
    std::vector<std::unique_ptr<SerialLine>> holders;
    for (int n : held) {
        holders.push_back(std::make_unique<SerialLine>());
        QCOMPARE(holders.back()->open(bench.at(n)->devicePath(), TrackerLineSettings).kind, PortStatus::Kind::Free);
    }

    MainWindow form(bench.ports);
    auto *combo = form.findChild<QComboBox *>("portSelector");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
        // Each item's tooltip carries its device path, which lies under the Bench's directory.
        QVERIFY(combo->itemData(i, Qt::ToolTipRole).toString().contains(bench.dir.path()));
    }
    QCOMPARE(items, listed);
    // With nothing listed, the selector is disabled and shows the bare text COM. Otherwise the
    // first listed port is current.
    QCOMPARE(combo->isEnabled(), !listed.isEmpty());
    QCOMPARE(combo->currentText(), listed.isEmpty() ? QStringLiteral("COM") : listed.first());
    // Discovery leaves the save side with no port open.
    QVERIFY(!form.save().isPortOpen());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
