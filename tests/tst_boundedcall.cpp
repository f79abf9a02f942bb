// A call that may block for good is waited for at most its deadline, and what
// it returns after that is discarded, not leaked (the Windows serial line's
// open of a port whose driver waits).
#include "link/boundedcall.h"
#include "link/discovery.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <future>

using namespace std::chrono_literals;

class TestBoundedCall : public QObject
{
    Q_OBJECT

private slots:
    void callInTimeGivesItsResult();
    void blockedCallIsGivenUpAndItsResultDiscarded();
    void hangingPortsCostOneDeadline();
};

void TestBoundedCall::callInTimeGivesItsResult()
{
    bool discarded = false;
    const std::optional<int> result = callWithin<int>(
        10s, [] { return 42; }, [&discarded](int &) { discarded = true; });
    QCOMPARE(result.value_or(0), 42);
    QVERIFY(!discarded);
}

void TestBoundedCall::blockedCallIsGivenUpAndItsResultDiscarded()
{
    // The call blocks until the test lets it go; what it then returns must
    // reach discard.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto discarded = std::make_shared<std::promise<int>>();
    std::future<int> discardedValue = discarded->get_future();

    QElapsedTimer clock;
    clock.start();
    const std::optional<int> result = callWithin<int>(
        200ms,
        [released] {
            released.wait();
            return 7;
        },
        [discarded](int &value) { discarded->set_value(value); });
    QVERIFY(!result);
    QVERIFY2(clock.elapsed() >= 150 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    release->set_value();
    QCOMPARE(int(discardedValue.wait_for(10s)), int(std::future_status::ready));
    QCOMPARE(discardedValue.get(), 7);
}

// Start-up probes COM1 to COM9: with every open hanging until its deadline,
// all of them together take about one deadline, not nine.
void TestBoundedCall::hangingPortsCostOneDeadline()
{
    PortMap ports;
    for (int n = 1; n <= HighestListedCom; ++n)
        ports.bind(n, {QStringLiteral("hanging%1").arg(n)});
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::atomic<int> discarded{0};
    const auto hangingOpen = [&](const QString &device) {
        const std::optional<int> opened = callWithin<int>(
            1s,
            [released] {
                released.wait();
                return 1;
            },
            [&discarded](int &) { ++discarded; });
        PortStatus status;
        status.kind = opened ? PortStatus::Kind::Free : PortStatus::Kind::Refused;
        status.device = device;
        return status;
    };

    QElapsedTimer clock;
    clock.start();
    const QList<ProbedPort> probed = discoverPorts(ports, hangingOpen);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(probed.size(), HighestListedCom);
    for (int i = 0; i < probed.size(); ++i) {
        QCOMPARE(probed.at(i).comNumber, i + 1);
        QCOMPARE(probed.at(i).status.kind, PortStatus::Kind::Refused);
        QCOMPARE(probed.at(i).status.device, QStringLiteral("hanging%1").arg(i + 1));
    }
    // One after another they would take nine seconds; a loaded machine gets room.
    QVERIFY2(elapsed >= 900 && elapsed < 4000, qPrintable(QString::number(elapsed)));

    release->set_value();
    QTRY_COMPARE_WITH_TIMEOUT(discarded.load(), HighestListedCom, 10000);
}

QTEST_GUILESS_MAIN(TestBoundedCall)
#include "tst_boundedcall.moc"
