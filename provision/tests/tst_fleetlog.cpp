#include "fleetlog.h"
#include "settings/bytetext.h"
#include "settings/codepage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The fleet log on its own: RFC 4180 quoting, the header only in a new or
// empty file, appending without ever truncating, and no half row left behind
// when the disk refuses the write.
class TestFleetLog : public QObject
{
    Q_OBJECT

private slots:
    void quoting_data();
    void quoting();
    void passwordHidden_data();
    void passwordHidden();
    void valuesAsText();
    void appendsToWhatIsThere_data();
    void appendsToWhatIsThere();
    void refusesWhatIsNoLog_data();
    void refusesWhatIsNoLog();
    void refusesTheSettingsFile_data();
    void refusesTheSettingsFile();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();
    void writeCutShortLeavesNoHalfRow();
    void twoProcessesAtOnce();
    void excelQuoting_data();
    void excelQuoting();
    void dialectKeptOnAppend_data();
    void dialectKeptOnAppend();
    void excelLogInASpreadsheetReader();

private:
    static FleetLog::Row row(const QByteArray &imei = "356938035643809")
    {
        FleetLog::Row r;
        r.time = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 7), Qt::UTC);
        r.port = QStringLiteral("/dev/ttyUSB0");
        r.device = QStringLiteral("/dev/ttyUSB0");
        r.imei = imei;
        r.result = QStringLiteral("ok");
        r.values = TrackerSettings::defaults();
        return r;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    }
};

// Column names a spreadsheet user reads, in UTF-8.
static const QByteArray Header =
    "Время,Порт,Устройство,IMEI,Результат,Номер 1,Номер 2,Номер 3,APN,Адрес сервера,Порт сервера,Логин,Пароль\r\n";
static const QByteArray DefaultRow =
    "2024-05-01T10:00:07Z,/dev/ttyUSB0,/dev/ttyUSB0,356938035643809,ok,111111111,222222222,333333333,internet,203.0.113.10,7777,kvtm,***\r\n";

void TestFleetLog::quoting_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("internet") << QByteArray("internet");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
    QTest::newRow("quote") << QByteArray("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("CR") << QByteArray("a\rb") << QByteArray("\"a\rb\"");
    QTest::newRow("LF") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
    // Kept as stored: a phone number starts with +, and the log records what was sent.
    QTest::newRow("leading plus") << QByteArray("+380501112233") << QByteArray("+380501112233");
    QTest::newRow("leading equals") << QByteArray("=1+1") << QByteArray("=1+1");
    QTest::newRow("8-bit") << QByteArray("\xd0\xbb\xff") << QByteArray("\xd0\xbb\xff");
}

void TestFleetLog::quoting()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, written);
    QCOMPARE(FleetLog::quote(field), written);
}

void TestFleetLog::passwordHidden_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("a password") << QStringLiteral("s3cr,et") << QByteArray("***");
    QTest::newRow("none") << QString() << QByteArray();
}

void TestFleetLog::passwordHidden()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, shown);
    FleetLog::Row r = row();
    r.values.password = password;
    const QList<QByteArray> fields = FleetLog::fields(r);
    QCOMPARE(fields.size(), 13);
    QCOMPARE(fields.last(), shown);
    QVERIFY(!FleetLog::line(fields).contains("s3cr"));
}

// The log is UTF-8 text throughout: a value's bytes in an 8-bit code page (a
// CP1251 settings file, as the settings reader keeps them) are written as the
// characters they stand for where the system has that code page, and as
// visible escapes where it has none; never as the raw bytes.
void TestFleetLog::valuesAsText()
{
    const QByteArray cp1251("\xeb\xee\xe3\xe8\xed");  // "логин"
    FleetLog::Row r = row(QByteArray("35693803564380\xff"));
    r.values.login = ByteText::decode(cp1251);
    r.values.apn = QStringLiteral("точка");
    r.values.serverAddress = ByteText::decode("точка\xff");
    const QList<QByteArray> fields = FleetLog::fields(r);
    QCOMPARE(fields.at(8), QByteArray("\xd1\x82\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0"));
    const std::optional<QString> inCodePage = CodePage::decode(cp1251);
    QCOMPARE(fields.at(11), inCodePage ? inCodePage->toUtf8() : QByteArray("\\xEB\\xEE\\xE3\\xE8\\xED"));
    if (!CodePage::available()) {
        QCOMPARE(fields.at(9), QByteArray("точка\\xFF"));
        QCOMPARE(fields.at(3), QByteArray("35693803564380\\xFF"));
    }
    for (const QByteArray &field : fields) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(field);
        QVERIFY2(!utf8.hasError(), field.constData());
    }
}

void TestFleetLog::appendsToWhatIsThere_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file: header") << false << QByteArray() << Header + DefaultRow;
    QTest::newRow("empty file: header") << true << QByteArray() << Header + DefaultRow;
    QTest::newRow("rows there: appended, no header") << true << Header + DefaultRow << Header + DefaultRow + DefaultRow;
    QTest::newRow("last line left open: a line of its own")
        << true << Header + DefaultRow.chopped(2) << Header + DefaultRow + DefaultRow;
    QTest::newRow("a header alone, its line left open") << true << Header.chopped(2) << Header + DefaultRow;
    // A spreadsheet's "CSV UTF-8" of an emptied log: the mark is the file's, the rows go after it.
    QTest::newRow("only a mark: the header after it")
        << true << QByteArray(FleetLog::ByteOrderMark) << QByteArray(FleetLog::ByteOrderMark) + Header + DefaultRow;
}

void TestFleetLog::appendsToWhatIsThere()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fleet.csv"));
    if (exists)
        write(path, before);
    FleetLog log;
    QString error;
    QVERIFY2(log.open(path, &error), qPrintable(error));
    QVERIFY2(log.append(row(), &error), qPrintable(error));
    QCOMPARE(read(path), after);
    // A second log on the same file (another run) only adds its row.
    FleetLog again;
    QVERIFY(again.open(path, &error));
    QVERIFY(again.append(row(), &error));
    QCOMPARE(read(path), after + DefaultRow);
}

void TestFleetLog::refusesWhatIsNoLog_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("said");  // what the error says was found
    QTest::newRow("notes") << QByteArray("notes\r\n") << QStringList{"«notes»"};
    QTest::newRow("notes after a mark") << QByteArray("\xEF\xBB\xBFnotes\r\n") << QStringList{"«notes»"};
    QTest::newRow("notes on a line left open") << QByteArray("notes") << QStringList{"«notes»"};
    // The password in it is not shown: the first values only.
    QTest::newRow("a settings file") << QByteArray("1,2,3,apn,10.0.0.9,9000,login,secret\r\n")
                                     << QStringList{"«1,2,3,apn…»", "похоже на файл настроек"};
    QTest::newRow("other columns") << QByteArray("time,port,device,imei,result\r\n" + DefaultRow)
                                   << QStringList{"«time,port,device,imei…»"};
    QTest::newRow("a header cut short") << QByteArray("Время,Порт,Устройство\r\n") << QStringList{"«Время,Порт,Устройство»"};
    QTest::newRow("an empty first line") << QByteArray("\r\n") + Header << QStringList{"первая строка пустая"};
    QTest::newRow("8-bit bytes") << QByteArray("\xe0\xef\xed\r\n") << QStringList{"«\\xE0\\xEF\\xED»"};
}

// A file that has something in it and does not start with the log's own
// header is no log: nothing is appended to it, and the error says what its
// first line is.
void TestFleetLog::refusesWhatIsNoLog()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    write(path, content);
    const QString checked = FleetLog::check(path);
    for (const QString &words : said)
        QVERIFY2(checked.contains(words), qPrintable(checked));
    QVERIFY2(!checked.contains(QLatin1String("secret")), qPrintable(checked));
    FleetLog log;
    QString error;
    QVERIFY(!log.open(path, &error));
    QCOMPARE(error, checked);
    QVERIFY(!log.isOpen());
    QCOMPARE(read(path), content);
}

void TestFleetLog::refusesTheSettingsFile_data()
{
    QTest::addColumn<QString>("log");  // the log's name for the settings file "Quorvel.ini"
    QTest::addColumn<QByteArray>("settings");
    const QByteArray line = "1,2,3,apn,10.0.0.9,9000,login,secret\r\n";
    QTest::newRow("its own name") << "Quorvel.ini" << line;
    QTest::newRow("through ./") << "./Quorvel.ini" << line;
    QTest::newRow("through a folder and ..") << "sub/../Quorvel.ini" << line;
    QTest::newRow("a symbolic link to it") << "symlink:settings.lnk" << line;
    QTest::newRow("a hard link to it") << "hardlink:fleet.csv" << line;
    // An empty file has no first line to give it away: only what it is.
    QTest::newRow("empty, by its own name") << "Quorvel.ini" << QByteArray();
}

// The settings file in use is never the log, whatever name leads to it.
void TestFleetLog::refusesTheSettingsFile()
{
    QFETCH(QString, log);
    QFETCH(QByteArray, settings);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString file = dir.filePath(QStringLiteral("Quorvel.ini"));
    write(file, settings);
    const QString name = log.section(QLatin1Char(':'), -1);
    const QByteArray at = QFile::encodeName(dir.filePath(name));
    if (log.startsWith(QLatin1String("symlink:")))
        QCOMPARE(::symlink("Quorvel.ini", at.constData()), 0);
    else if (log.startsWith(QLatin1String("hardlink:")))
        QCOMPARE(::link(QFile::encodeName(file).constData(), at.constData()), 0);
    const QString checked = FleetLog::check(dir.filePath(name), file);
    QVERIFY2(checked.contains(QStringLiteral("файл настроек")), qPrintable(checked));
    QVERIFY2(!checked.contains(QLatin1String("secret")), qPrintable(checked));
    QCOMPARE(read(file), settings);
    // Another file of that content is refused for its first line, not for being the settings.
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    if (!settings.isEmpty()) {
        write(other, settings);
        QVERIFY(!FleetLog::check(other, file).isEmpty());
    }
    QCOMPARE(FleetLog::check(dir.filePath(QStringLiteral("new.csv")), file), QString());
}

void TestFleetLog::refusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("directory") << "dir" << "это каталог";
    QTest::newRow("FIFO without a reader") << "fifo" << "это не обычный файл";
    QTest::newRow("missing directory") << "missing" << "нет такого файла или каталога";
}

void TestFleetLog::refusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("fleet.csv"));
    if (kind == QLatin1String("dir"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("fleet.csv")));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        path = dir.filePath(QStringLiteral("no/fleet.csv"));
    FleetLog log;
    QString error;
    QVERIFY(!log.open(path, &error));  // and does not hang on the FIFO
    QCOMPARE(error, reason);
    QVERIFY(!log.isOpen());
}

void TestFleetLog::writeCutShortLeavesNoHalfRow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fleet.csv"));
    const QByteArray before = Header + DefaultRow;
    write(path, before);
    FleetLog log;
    QString error;
    QVERIFY(log.open(path, &error));

    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = rlim_t(before.size() + 20);  // room for part of a row only
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool appended = log.append(row("356938035643810"), &error);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!appended);
    QVERIFY(!error.isEmpty());
    QCOMPARE(read(path), before);
    // And the log goes on once there is room again.
    QVERIFY(log.append(row(), &error));
    QCOMPARE(read(path), before + DefaultRow);
}

// Two runs sharing one new log, appending at the same moment: one header,
// and every row whole on a line of its own.
void TestFleetLog::twoProcessesAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fleet.csv"));
    constexpr int Rows = 50;
    int go[2];
    QCOMPARE(::pipe(go), 0);
    QList<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(go[1]);
            char byte;
            // Both start when the test says so.
            if (::read(go[0], &byte, 1) != 0)
                ::_exit(3);
            FleetLog log;
            QString error;
            if (!log.open(path, &error))
                ::_exit(1);
            FleetLog::Row r = row();
            r.port = QStringLiteral("writer%1").arg(w);
            r.values.apn = QString(4000, QLatin1Char('a' + w));  // rows long enough to be written in pieces
            for (int i = 0; i < Rows; ++i) {
                if (!log.append(r, &error))
                    ::_exit(2);
            }
            ::_exit(0);
        }
        writers << pid;
    }
    ::close(go[0]);
    ::close(go[1]);  // go
    for (const pid_t pid : writers) {
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    const QByteArray all = read(path);
    QVERIFY(all.startsWith(Header));
    QCOMPARE(all.count("Время,"), 1);
    QList<QByteArray> lines = all.mid(Header.size()).split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 2 * Rows);
    int perWriter[2] = {0, 0};
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split(',');
        QCOMPARE(f.size(), 13);
        const int w = f.at(1) == "writer0" ? 0 : 1;
        QCOMPARE(f.at(1), QByteArray(w == 0 ? "writer0" : "writer1"));
        QCOMPARE(f.at(8), QByteArray(4000, char('a' + w)));
        QCOMPARE(f.at(12), QByteArray("***\r"));
        ++perWriter[w];
    }
    QCOMPARE(perWriter[0], Rows);
    QCOMPARE(perWriter[1], Rows);
}

void TestFleetLog::excelQuoting_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("semicolon") << QByteArray("a;b") << QByteArray("\"a;b\"");
    QTest::newRow("comma needs nothing") << QByteArray("a,b") << QByteArray("a,b");
    QTest::newRow("quote") << QByteArray("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("LF") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
}

void TestFleetLog::excelQuoting()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, written);
    QCOMPARE(FleetLog::quote(field, FleetLog::Dialect::Excel), written);
}

// The header and rows of either dialect, as a new file gets them.
static QByteArray excelOf(const QByteArray &csv)
{
    QByteArray out = csv;
    return out.replace(',', ';');
}

void TestFleetLog::dialectKeptOnAppend_data()
{
    const QByteArray mark(FleetLog::ByteOrderMark);
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("excelAsked");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file, excel") << QByteArray() << true << mark + excelOf(Header + DefaultRow);
    QTest::newRow("empty file, excel") << QByteArray("") << true << mark + excelOf(Header + DefaultRow);
    QTest::newRow("csv rows, excel asked: csv kept")
        << Header + DefaultRow << true << Header + DefaultRow + DefaultRow;
    QTest::newRow("excel rows, csv asked: excel kept")
        << mark + excelOf(Header + DefaultRow) << false << mark + excelOf(Header + DefaultRow + DefaultRow);
    QTest::newRow("saved again by a spreadsheet without the mark: semicolons kept")
        << excelOf(Header + DefaultRow) << false << excelOf(Header + DefaultRow + DefaultRow);
    // Notepad and a spreadsheet's "CSV UTF-8" save a mark before commas: the header tells, not the mark.
    QTest::newRow("commas after a mark, excel asked: commas kept")
        << mark + Header + DefaultRow << true << mark + Header + DefaultRow + DefaultRow;
    QTest::newRow("commas after a mark, csv asked: commas kept")
        << mark + Header + DefaultRow << false << mark + Header + DefaultRow + DefaultRow;
}

void TestFleetLog::dialectKeptOnAppend()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, excelAsked);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fleet.csv"));
    if (!before.isNull())
        write(path, before);
    const FleetLog::Dialect asked = excelAsked ? FleetLog::Dialect::Excel : FleetLog::Dialect::Csv;
    FleetLog log;
    QString error;
    QVERIFY2(log.open(path, &error, asked), qPrintable(error));
    QVERIFY2(log.append(row(), &error), qPrintable(error));
    QCOMPARE(read(path), after);
    const FleetLog::Dialect own = after.contains(';') ? FleetLog::Dialect::Excel : FleetLog::Dialect::Csv;
    QCOMPARE(log.dialect(), own);
}

// What a spreadsheet makes of the Excel dialect: Python's csv module reading it
// as Excel does (its dialect with ';'), each value in a column of its own.
void TestFleetLog::excelLogInASpreadsheetReader()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fleet.csv"));
    FleetLog log;
    QString error;
    QVERIFY(log.open(path, &error, FleetLog::Dialect::Excel));
    FleetLog::Row r = row();
    r.values.apn = QStringLiteral("точка;доступа");
    r.values.login = QStringLiteral("a,\"b\"");
    QVERIFY2(log.append(r, &error), qPrintable(error));
    r.result = QStringLiteral("port-error: устройство не найдено");
    r.imei.clear();
    QVERIFY2(log.append(r, &error), qPrintable(error));

    // Read as a spreadsheet would, rows out as JSON with the text kept.
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                       "    print(json.dumps(list(csv.reader(f, dialect='excel', delimiter=';'))))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, path});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), 3);
    QStringList header;
    for (const QJsonValue &v : rows.at(0).toArray())
        header << v.toString();
    QCOMPARE(header, QString::fromUtf8(Header).trimmed().split(QLatin1Char(',')));
    for (int i = 1; i <= 2; ++i) {
        const QJsonArray values = rows.at(i).toArray();
        QCOMPARE(values.size(), 13);
        QCOMPARE(values.at(1).toString(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(values.at(8).toString(), QStringLiteral("точка;доступа"));
        QCOMPARE(values.at(11).toString(), QStringLiteral("a,\"b\""));
        QCOMPARE(values.at(12).toString(), QStringLiteral("***"));
    }
    QCOMPARE(rows.at(1).toArray().at(3).toString(), QStringLiteral("356938035643809"));
    QCOMPARE(rows.at(2).toArray().at(4).toString(), QStringLiteral("port-error: устройство не найдено"));
}

QTEST_GUILESS_MAIN(TestFleetLog)
#include "tst_fleetlog.moc"
