// COM names, as the window lists them, velmora-provision takes them and
// Windows' port map reads them: the one formatter and the one parser. Beside
// them the names of network ports, rfc2217:// and rfc2217s://.
#include "link/comname.h"
#include "link/networkport.h"

#include <QtTest>

// Checks the COM-name parser and formatter and the network port parser against tables of names.
// Each test slot calls a free function with its own name through `::`, because inside the member
// function the slot's name would hide the free function.
class TestComName : public QObject
{
    Q_OBJECT

private slots:
    void comNumber_data();
    void comNumber();
    void comName_data();
    void comName();
    void networkPort_data();
    void networkPort();
};

void TestComName::comNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");  // 0: no COM name

    // Accepted forms: "COM" in any letter case and an optional `\\.\` device prefix. The C++
    // literal "\\\\.\\COM3" is `\\.\COM3` when the program runs.
    QTest::newRow("COM1") << "COM1" << 1;
    QTest::newRow("two digits, not the selector's one") << "COM12" << 12;
    QTest::newRow("the highest") << "COM9999" << 9999;
    QTest::newRow("lower case") << "com12" << 12;
    QTest::newRow("mixed case") << "Com3" << 3;
    QTest::newRow("device namespace") << "\\\\.\\COM3" << 3;
    QTest::newRow("device namespace, lower case") << "\\\\.\\com3" << 3;

    // Everything from here must parse to nothing. The name must be exact: nothing before or after
    // it, no sign or blank, and no leading zero, so "COM07" is refused even though 07 is 7.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("COM alone") << "COM" << 0;
    QTest::newRow("device namespace alone") << "\\\\.\\" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("COM0 in the device namespace") << "\\\\.\\COM0" << 0;
    QTest::newRow("a leading zero") << "COM07" << 0;
    QTest::newRow("zeros alone") << "COM00" << 0;
    // One past the highest accepted number, 9999, so the upper bound is exact.
    QTest::newRow("too high") << "COM10000" << 0;
    // Far more digits than an int holds: the parser must refuse the name rather than wrap to some
    // number that happens to fit.
    QTest::newRow("digits beyond an int") << "COM99999999999" << 0;
    QTest::newRow("a plus sign") << "COM+3" << 0;
    QTest::newRow("a minus sign") << "COM-3" << 0;
    QTest::newRow("a blank before the number") << "COM 3" << 0;
    QTest::newRow("a blank before the name") << " COM3" << 0;
    QTest::newRow("a blank after the name") << "COM3 " << 0;
    QTest::newRow("a line feed after the name") << "COM1\n" << 0;
    QTest::newRow("a letter after the number") << "COM3x" << 0;
    QTest::newRow("a file named like a port") << "COM1.txt" << 0;
    // A digit outside ASCII would pass a Unicode-aware digit test, so only the ASCII digits 0 to 9
    // may count.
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
    // An optional with no value stands for "no COM name". The table's 0 maps to that, so has_value
    // must equal number != 0 and value_or(0) must equal number.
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
    // The formatter's upper bound: HighestComNumber must format to the same "COM9999" that the
    // parser table above accepts as the highest.
    QTest::newRow("the highest") << HighestComNumber << "COM9999";
}

void TestComName::comName()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QCOMPARE(::comName(number), name);
    // Formatting then parsing must give back the same number, so the two functions cannot drift
    // apart.
    QCOMPARE(::comNumber(name), std::optional<int>(number));
}

void TestComName::networkPort_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("network");  // meant as a network port
    QTest::addColumn<QString>("host");  // empty: no port (a local one, or malformed)
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("inClear");  // the line crosses a network unencrypted

    // clang-format off
    QTest::newRow("loopback") << "rfc2217://127.0.0.1:4001" << true << "127.0.0.1" << 4001 << false << false;
    QTest::newRow("localhost") << "rfc2217://localhost:4001" << true << "localhost" << 4001 << false << false;
    // The square brackets around an IPv6 address are not part of the host that is returned.
    QTest::newRow("IPv6 loopback") << "rfc2217://[::1]:4001" << true << "::1" << 4001 << false << false;
    QTest::newRow("another host") << "rfc2217://bench-box:4001" << true << "bench-box" << 4001 << false << true;
    QTest::newRow("another address") << "rfc2217://192.168.1.20:4001" << true << "192.168.1.20" << 4001 << false << true;
    QTest::newRow("another host, TLS") << "rfc2217s://bench-box:4001" << true << "bench-box" << 4001 << true << false;
    QTest::newRow("upper case scheme") << "RFC2217://bench-box:65535" << true << "bench-box" << 65535 << false << true;
    QTest::newRow("a trailing slash") << "rfc2217://bench-box:4001/" << true << "bench-box" << 4001 << false << true;

    // These names use the rfc2217 scheme, so they still count as network ports, but each is
    // malformed: a missing or out-of-range port, a missing host, or extra user, path or query
    // parts. Parsing therefore fails.
    QTest::newRow("no port") << "rfc2217://bench-box" << true << "" << 0 << false << false;
    QTest::newRow("port 0") << "rfc2217://bench-box:0" << true << "" << 0 << false << false;
    QTest::newRow("port too high") << "rfc2217://bench-box:65536" << true << "" << 0 << false << false;
    QTest::newRow("no host") << "rfc2217://:4001" << true << "" << 0 << false << false;
    QTest::newRow("pyserial's options") << "rfc2217://bench-box:4001?ign_set_control" << true << "" << 0 << false << false;
    QTest::newRow("a path") << "rfc2217://bench-box:4001/dev/ttyUSB0" << true << "" << 0 << false << false;
    QTest::newRow("a user") << "rfc2217://me@bench-box:4001" << true << "" << 0 << false << false;
    QTest::newRow("a device") << "/dev/ttyUSB0" << false << "" << 0 << false << false;
    QTest::newRow("a COM name") << "COM3" << false << "" << 0 << false << false;
    QTest::newRow("another scheme") << "socket://bench-box:4001" << false << "" << 0 << false << false;
    // clang-format on
}

void TestComName::networkPort()
{
    QFETCH(QString, name);
    QFETCH(bool, network);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QFETCH(bool, inClear);
    QCOMPARE(isNetworkPortName(name), network);
    // The reason starts empty, so the next checks can tell whether the parser wrote one. For local
    // names it must stay empty.
    QString why;
    const std::optional<NetworkPort> parsed = ::networkPort(name, &why);
    QCOMPARE(parsed.has_value(), !host.isEmpty());
    // A name meant as a network port that is none says why.
    QCOMPARE(!why.isEmpty(), network && host.isEmpty());
    // The remaining fields exist only when parsing succeeded.
    if (!parsed)
        return;
    QCOMPARE(parsed->name, name);
    QCOMPARE(parsed->host, host);
    QCOMPARE(int(parsed->port), port);
    QCOMPARE(parsed->tls, tls);
    QCOMPARE(parsed->sendsInClear(), inClear);
}

QTEST_GUILESS_MAIN(TestComName)
#include "tst_comname.moc"
