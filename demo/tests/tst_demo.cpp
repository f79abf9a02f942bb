#include "demo/demo.h"
#include "link/portlock.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The demo's Save reaches its tracker as a real line would: at 115200 8N1,
// answered, and told on its output.
class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveReachesTheTracker();

private:
    QTemporaryDir locks;
};

// The lock file of the tracker's port is made in the test's own folder.
void TestDemo::initTestCase()
{
    QVERIFY(locks.isValid());
    PortLock::setDirectories({locks.path()});
}

void TestDemo::saveReachesTheTracker()
{
    QTemporaryDir dir;  // the window reads and writes Quorvel.ini in the working directory
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    // A real settings file in the folder: its password never reaches the output.
    {
        QFile settings(QStringLiteral("Quorvel.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("1,2,3,apn,10.0.0.9,9000,login,Sekret77\r\n");
    }
    QString text;
    QTextStream out(&text);
    QString error;
    const std::unique_ptr<Demo> demo = Demo::create(out, &error);
    QVERIFY2(demo, qPrintable(error));

    QSignalSpy judged(&demo->window(), &MainWindow::replyJudged);
    demo->window().findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    QVERIFY(judged.wait(10000));
    QCOMPARE(judged.at(0).at(0).toBool(), true);
    QCOMPARE(demo->tracker().received().size(), 1);
    QCOMPARE(demo->tracker().received().at(0).settings.describe(), QStringLiteral("115200 8N1 raw"));
    QVERIFY2(text.contains(QStringLiteral("трекер: принято: !1,2,3,apn,10.0.0.9,9000,login,***")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Sekret77")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("трекер: ответ: ")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("не услышано")), qPrintable(text));
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
