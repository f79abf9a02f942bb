// COM names, as the window lists them, velmora-provision takes them and
// Windows' port map reads them: the one formatter and the one parser.
#include "link/comname.h"

#include <QtTest>

class TestComName : public QObject
{
    Q_OBJECT

private slots:
    void comNumber_data();
    void comNumber();
    void comName_data();
    void comName();
};

void TestComName::comNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");  // 0: no COM name

    QTest::newRow("COM1") << "COM1" << 1;
    QTest::newRow("two digits, not the selector's one") << "COM12" << 12;
    QTest::newRow("the highest") << "COM9999" << 9999;
    QTest::newRow("lower case") << "com12" << 12;
    QTest::newRow("mixed case") << "Com3" << 3;
    QTest::newRow("device namespace") << "\\\\.\\COM3" << 3;
    QTest::newRow("device namespace, lower case") << "\\\\.\\com3" << 3;

    QTest::newRow("empty") << "" << 0;
    QTest::newRow("COM alone") << "COM" << 0;
    QTest::newRow("device namespace alone") << "\\\\.\\" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("COM0 in the device namespace") << "\\\\.\\COM0" << 0;
    QTest::newRow("a leading zero") << "COM07" << 0;
    QTest::newRow("zeros alone") << "COM00" << 0;
    QTest::newRow("too high") << "COM10000" << 0;
    QTest::newRow("digits beyond an int") << "COM99999999999" << 0;
    QTest::newRow("a plus sign") << "COM+3" << 0;
    QTest::newRow("a minus sign") << "COM-3" << 0;
    QTest::newRow("a blank before the number") << "COM 3" << 0;
    QTest::newRow("a blank before the name") << " COM3" << 0;
    QTest::newRow("a blank after the name") << "COM3 " << 0;
    QTest::newRow("a line feed after the name") << "COM1\n" << 0;
    QTest::newRow("a letter after the number") << "COM3x" << 0;
    QTest::newRow("a file named like a port") << "COM1.txt" << 0;
    QTest::newRow("digits of another script") << QStringLiteral("COM\u0661") << 0;
    QTest::newRow("the other namespace prefix") << "\\\\?\\COM3" << 0;
    QTest::newRow("the prefix twice") << "\\\\.\\\\\\.\\COM3" << 0;
    QTest::newRow("a path") << "/dev/ttyUSB0" << 0;
    QTest::newRow("a path ending in a COM name") << "/dev/COM3" << 0;
    QTest::newRow("a digit in the fourth place after another prefix") << "tty5" << 0;
}

void TestComName::comNumber()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    const std::optional<int> n = ::comNumber(name);
    QCOMPARE(n.has_value(), number != 0);
    QCOMPARE(n.value_or(0), number);
}

// Each name formatted reads back as its number.
void TestComName::comName_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << "COM1";
    QTest::newRow("9") << 9 << "COM9";
    QTest::newRow("10") << 10 << "COM10";
    QTest::newRow("the highest") << HighestComNumber << "COM9999";
}

void TestComName::comName()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QCOMPARE(::comName(number), name);
    QCOMPARE(::comNumber(name), std::optional<int>(number));
}

QTEST_GUILESS_MAIN(TestComName)
#include "tst_comname.moc"
