// A call that may block for good is waited for at most its deadline, and what
// it returns after that is discarded, not leaked (the Windows serial line's
// open of a port whose driver waits).
#include "link/boundedcall.h"

#include <QElapsedTimer>
#include <QtTest>

#include <future>

using namespace std::chrono_literals;

class TestBoundedCall : public QObject
{
    Q_OBJECT

private slots:
    void callInTimeGivesItsResult();
    void blockedCallIsGivenUpAndItsResultDiscarded();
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

QTEST_GUILESS_MAIN(TestBoundedCall)
#include "tst_boundedcall.moc"
