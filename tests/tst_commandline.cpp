#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// velmora as started from a terminal: --help and --version answer without a
// display, and without one the window is refused in one line, not by Qt's
// abort.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void terminal_data();
    void terminal();
};

void TestCommandLine::terminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");  // DISPLAY; WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // what standard output starts with
    QTest::addColumn<QString>("err");  // the one line on standard error, its start
    QTest::newRow("--help") << QStringList{"--help"} << QString() << 0 << "Запуск: velmora" << QString();
    QTest::newRow("-h beside Qt's options") << QStringList{"-style", "fusion", "-h"} << QString() << 0
                                            << "Запуск: velmora" << QString();
    QTest::newRow("--version") << QStringList{"--version"} << QString() << 0 << "velmora 0." << QString();
    QTest::newRow("no display") << QStringList{} << QString() << 1 << QString()
                                << "velmora: нет графического дисплея";
    QTest::newRow("a display that cannot be reached")
        << QStringList{} << QStringLiteral(":9753") << 1 << QString()
        << "velmora: окно не открыть — графический дисплей недоступен";
    QTest::newRow("startup failure without a display")
        << QStringList{"--startup-failure", "каталог не создан"} << QString() << 1 << QString()
        << "velmora: каталог не создан";
    QTest::newRow("startup failure without a reason") << QStringList{"--startup-failure"} << QString() << 2
                                                      << QString() << "velmora: --startup-failure";
}

void TestCommandLine::terminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    QProcess p;
    p.setProcessEnvironment(env);
    QSignalSpy finished(&p, &QProcess::finished);
    p.start(QStringLiteral(VELMORA), arguments);
    QVERIFY(finished.wait(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);  // no abort
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), status);
    QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    if (err.isEmpty()) {
        QCOMPARE(stdErr, QString());
    } else {
        QVERIFY2(stdErr.startsWith(err), qPrintable(stdErr));
        // The reason alone: one line (the launcher's failure adds its own first).
        const int lines = int(stdErr.count(QLatin1Char('\n')));
        QVERIFY2(lines == 1 || (arguments.size() == 2 && lines == 2), qPrintable(stdErr));
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
