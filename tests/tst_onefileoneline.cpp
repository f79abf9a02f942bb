#include "fixture.h"

#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

// One settings file, one line: given the same Quorvel.ini, the window and
// velmora-provision send the tracker the same bytes, or the companion sends
// nothing and says which value the window would have sent otherwise.
//
// Both serve one simulated tracker, the companion first: the window's line,
// sent once the companion has ended, is the last the tracker receives, so
// anything the companion sent stands before it.
class TestOneFileOneLine : public QObject
{
    Q_OBJECT

private slots:
    void bothFrontEnds_data();
    void bothFrontEnds();
};

namespace {
// In every row; never to be shown by the companion, whatever it says.
const QByteArray Password = "parol";
}  // namespace

void TestOneFileOneLine::bothFrontEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("told");  // what the companion's refusal says; empty when it sends

    const auto line = [](const QByteArray &phone1, const QByteArray &apn, const QByteArray &port,
                         const QByteArray &password) {
        return phone1 + ",222,333," + apn + ",10.0.0.1," + port + ",login," + password + "\r\n";
    };
    const QByteArray cp1251 = "\xe8\xed\xf2\xe5\xf0\xed\xe5\xf2";  // "интернет"
    const QString port = QStringLiteral("«port» (порт сервера)");

    // clang-format off
    QTest::newRow("plain values") << line("111", "internet", "7777", Password) << QStringList();
    QTest::newRow("blanks after the APN") << line("111", "\"internet  \"", "7777", Password) << QStringList();
    QTest::newRow("APN in CP1251") << line("111", cp1251, "7777", Password) << QStringList();
    QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + line("111", "internet", "7777", Password) << QStringList();
    QTest::newRow("port 07777") << line("111", "internet", "07777", Password)
                                << QStringList{port, "«07777»", "«7777»"};
    QTest::newRow("port +7777") << line("111", "internet", "+7777", Password)
                                << QStringList{port, "«+7777»", "«7777»"};
    QTest::newRow("port 12ab") << line("111", "internet", "12ab", Password)
                               << QStringList{port, "«12ab»", "«12»"};
    QTest::newRow("port with a blank before it") << line("111", "internet", "\" 7777\"", Password)
                                                 << QStringList{port, "« 7777»", "«7777»"};
    // A number, but none a port: told as such, not as what the window would clip it to.
    QTest::newRow("port 99999") << line("111", "internet", "99999", Password)
                                << QStringList{port, "от 1 до 65535"};
    QTest::newRow("number #1 with blanks before it") << line("\"  111\"", "internet", "7777", Password)
                                                     << QStringList{"«#1» (номер 1)", "«  111»", "«111»"};
    QTest::newRow("APN with blanks before it") << line("111", "\" internet\"", "7777", Password)
                                               << QStringList{"«APN»", "« internet»", "«internet»"};
    QTest::newRow("CP1251 APN with blanks before it") << line("111", "\"  " + cp1251 + "\"", "7777", Password)
                                                      << QStringList{"«APN»"};
    QTest::newRow("password with blanks before it") << line("111", "internet", "7777", "\"  " + Password + "\"")
                                                    << QStringList{"«Password»", "«***»", "пробел"};
    // clang-format on
}

void TestOneFileOneLine::bothFrontEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, told);
    WorkDir dir;
    Bench bench;
    SimTracker *tracker = bench.add(1);
    QVERIFY(tracker);
    writeFile(dir.file(QStringLiteral("Quorvel.ini")), file);

    QProcess companion;
    companion.setWorkingDirectory(dir.path());
    // Its lock file goes where the window's does: to the bench's own folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_LOCK_DIRS"), bench.lockDir());
    companion.setProcessEnvironment(env);
    QSignalSpy finished(&companion, &QProcess::finished);
    companion.start(QStringLiteral(VELMORA_PROVISION),
                    {QStringLiteral("--settings"), dir.file(QStringLiteral("Quorvel.ini")),
                     bench.dir.filePath(QStringLiteral("COM1"))});
    QVERIFY(finished.wait(30000));
    QCOMPARE(companion.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(companion.readAllStandardError());
    const int linesFromCompanion = int(tracker->lines().size());

    MessageCatcher messages;
    MainWindow form(bench.ports);
    form.show();
    QSignalSpy judged(&form, &MainWindow::replyJudged);
    form.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    QVERIFY(judged.wait(10000));
    QVERIFY2(judged.at(0).at(0).toBool(), "the window's Save was not answered");
    QVERIFY(messages.seen.isEmpty());
    const QList<QByteArray> lines = tracker->lines();
    QCOMPARE(lines.size(), linesFromCompanion + 1);
    const QByteArray fromWindow = lines.last();

    if (told.isEmpty()) {
        QVERIFY2(companion.exitCode() == 0, qPrintable(err));
        QCOMPARE(lines, (QList<QByteArray>{fromWindow, fromWindow}));
    } else {
        QVERIFY2(companion.exitCode() == 2, qPrintable(err));
        QCOMPARE(lines, QList<QByteArray>{fromWindow});
        for (const QString &words : std::as_const(told))
            QVERIFY2(err.contains(words), qPrintable(err));
    }
    QVERIFY2(!err.contains(QString::fromLatin1(Password)), qPrintable(err));
}

QTEST_MAIN(TestOneFileOneLine)
#include "tst_onefileoneline.moc"
