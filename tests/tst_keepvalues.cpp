/*
 * Checks that the settings file survives the window byte for byte. startSaveExit writes a line and
 * binds COM1 of a bench to a simulated tracker. For sendable rows it presses Save and compares the
 * line the tracker received; it then presses Exit and compares the file with the bytes first
 * written. failedExitWriteIsReported breaks the final write three ways. It expects a hidden
 * window, exactly one message naming the file's absolute path, and either the old bytes or the
 * substituted FIFO or device node still in place.
 */
#include "fixture.h"

#include "settings/settingsfile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// What the operator typed is never lost: a start and an Exit give back the
// file's very bytes, Save sends them as they are, and an Exit whose write
// fails says so and leaves the old file.
class TestKeepValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startSaveExit_data();
    void startSaveExit();
    void failedExitWriteIsReported_data();
    void failedExitWriteIsReported();

private:
    static void exitWindow(MainWindow &form)
    {
        form.findChild<QPushButton *>(QStringLiteral("exitButton"))->click();
    }
};

void TestKeepValues::initTestCase()
{
    // Exit hides the window; without this line the application would quit in the middle of the
    // test.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestKeepValues::startSaveExit_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("sendable");
    QTest::newRow("plain") << QByteArray("111,222,333,apn,10.0.0.1,8080,log,pw\r\n") << true;
    QTest::newRow("CP1251 in APN, login and password")
        << QByteArray("111,222,333,\xe8\xed\xf2\xe5\xf0\xed\xe5\xf2,10.0.0.1,7777,\xeb\xee\xe3\xe8\xed,\xcf\xe0\xf0\xee\xeb\xfc\r\n")
        << true;
    QTest::newRow("UTF-8 and stray bytes side by side")
        << QByteArray("111,222,333,\xd0\xb0\xff\xd0,10.0.0.1,7777,log,pw\r\n") << true;
    QTest::newRow("a value of 40,000 characters")
        << QByteArray("111,222,333,apn,10.0.0.1,7777,log," + QByteArray(40000, 'p') + "\r\n") << true;
    // Rows with quoted values are not sent, yet Exit must still write the line back unchanged.
    QTest::newRow("quoted values") << QByteArray("111,222,333,\"a,b\",10.0.0.1,7777,\"lo,g\",\"p\"\"w\"\r\n")
                                   << false;
}

void TestKeepValues::startSaveExit()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, sendable);
    WorkDir dir;
    Bench bench;
    // On a thread of its own: it reads a long line while the window waits for it to go out.
    TrackerThread tracker({});
    QVERIFY(tracker.start(bench.dir.filePath(QStringLiteral("COM1"))));
    bench.ports.bind(1, {tracker.tracker->devicePath(), QString()});
    QList<QByteArray> lines;
    // The signal comes from the tracker's thread; the queued connection fills lines on the test
    // thread.
    connect(tracker.tracker, &SimTracker::lineReceived, this, [&](const QByteArray &l) { lines << l; },
            Qt::QueuedConnection);
    MessageCatcher messages;
    writeFile(dir.file("Quorvel.ini"), line);
    MainWindow form(bench.ports);
    form.show();
    if (sendable) {
        QSignalSpy judged(&form, &MainWindow::replyJudged);
        form.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QVERIFY(judged.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 5000);
        // What reaches the tracker is the file's line with "!" in front.
        QCOMPARE(lines.at(0), "!" + line);
    }
    exitWindow(form);
    QVERIFY(messages.seen.isEmpty());
    // With no edit made, the file holds exactly the bytes written before the start.
    QCOMPARE(readFile(dir.file("Quorvel.ini")), line);
}

void TestKeepValues::failedExitWriteIsReported_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("full disk at the final flush") << "fsize";
    QTest::newRow("a FIFO took the file's name") << "fifo";
    QTest::newRow("a link to a device node") << "device";
}

void TestKeepValues::failedExitWriteIsReported()
{
    QFETCH(QString, how);
    WorkDir dir;
    const QByteArray previous = "1,2,3,apn,10.0.0.1,80,log,pw\r\n";
    writeFile(dir.file("Quorvel.ini"), previous);
    MessageCatcher messages;
    MainWindow form{PortMap()};
    form.show();
    // The operator's edit that the failed write must not silently drop.
    form.findChild<QLineEdit *>(QStringLiteral("apnBox"))->setText(QStringLiteral("edited.apn"));

    const QByteArray name = QFile::encodeName(dir.file("Quorvel.ini"));
    // The old limit and SIGXFSZ handler are kept so that both can be restored right after Exit.
    rlimit previousLimit{};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; with the
    // signal ignored, the write fails instead.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    if (how == "fsize") {
        rlimit small = previousLimit;
        // The previous line is 30 bytes and the edited line is longer, so a limit of 20 stops the
        // write.
        small.rlim_cur = 20;  // below the new line's length
        setrlimit(RLIMIT_FSIZE, &small);
    } else if (how == "fifo") {
        QVERIFY(QFile::remove(dir.file("Quorvel.ini")));
        QCOMPARE(mkfifo(name, 0600), 0);
    } else if (how == "device") {
        const QByteArray node = QFile::encodeName(dir.file("null"));
        // Making a device node needs root; otherwise the row is skipped.
        if (mknod(node, S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (needs root)");
        QVERIFY(QFile::remove(dir.file("Quorvel.ini")));
        QCOMPARE(symlink(node, name), 0);
    }
    exitWindow(form);
    // Restored before any check, so a failing QCOMPARE cannot leave the small limit in force for
    // later tests.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    signal(SIGXFSZ, previousHandler);

    // A failed write still closes the window; the only sign of it is the message.
    QVERIFY(!form.isVisible());
    QCOMPARE(messages.seen.size(), 1);
    const QString absolute = QFileInfo(dir.file("Quorvel.ini")).absoluteFilePath();
    QVERIFY2(messages.seen.at(0).text.contains(absolute), qPrintable(messages.seen.at(0).text));
    struct stat st;
    QCOMPARE(stat(name, &st), 0);
    // The old bytes being intact shows that the failed write did not cut the file short in place.
    if (how == "fsize")
        QCOMPARE(readFile(dir.file("Quorvel.ini")), previous);
    else if (how == "fifo")
        QVERIFY(S_ISFIFO(st.st_mode));
    else
        QVERIFY(S_ISCHR(st.st_mode));
}

QTEST_MAIN(TestKeepValues)
#include "tst_keepvalues.moc"
