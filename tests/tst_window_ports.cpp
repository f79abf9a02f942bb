#include "fixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A probe whose opens of the devices it is told of hang, as a Windows port
// whose driver waits does: until the test lets them go, or at most `bound`,
// after which they fail as the bounded open does. Other devices are probed
// for real. The state is shared with the probes, which may outlive a test.
class HangingProbe
{
public:
    explicit HangingProbe(std::chrono::milliseconds bound = 1s) { state_->bound = bound; }
    // A test that ends early lets its hangs go: the window waits for its probes.
    ~HangingProbe() { release(PortStatus::Kind::Refused); }
    HangingProbe(const HangingProbe &) = delete;
    HangingProbe &operator=(const HangingProbe &) = delete;

    // The next `times` opens of the device hang.
    void hang(const QString &device, int times = std::numeric_limits<int>::max())
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->hangs.insert(device, times);
    }
    // Ends every hang, those in hand and those to come: each gives `kind`.
    void release(PortStatus::Kind kind)
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->released)
            state_->released = kind;
        state_->wake.notify_all();
    }
    // Hangs begun so far.
    int started() const
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->started;
    }

    Probe probe() const
    {
        return [state = state_](const QString &device) {
            std::unique_lock<std::mutex> lock(state->mutex);
            const auto it = state->hangs.find(device);
            if (it == state->hangs.end() || *it <= 0) {
                lock.unlock();
                return probeDevice(device);
            }
            --*it;
            ++state->started;
            if (state->wake.wait_for(lock, state->bound, [&state] { return state->released.has_value(); }))
                return PortStatus(*state->released, device);
            return PortStatus(PortStatus::Kind::Refused, device, {},
                              LineFault::after(LineFault::Kind::OpenTimedOut, int(state->bound.count())));
        };
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::chrono::milliseconds bound{};
        QMap<QString, int> hangs;
        std::optional<PortStatus::Kind> released;
        int started = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The longest time the event loop went without running a 5 ms timer, from
// the watch's start on.
class LoopWatch : public QObject
{
public:
    LoopWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    qint64 longest() const { return std::max(longest_, clock_.elapsed() - last_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

}  // namespace

// The port list while ports come, go and hang on open: the window's thread
// never waits on a device, and what it lists stays as without hangs.
class TestWindowPorts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void neverWaitsOnAPort_data();
    void neverWaitsOnAPort();
    void lateAnswerOfAnotherDevice_data();
    void lateAnswerOfAnotherDevice();
    void askedAgainWhileHanging();

private:
    QComboBox *selector() { return form->findChild<QComboBox *>(QStringLiteral("portSelector")); }
    QStringList listed()
    {
        QStringList items;
        for (int i = 0; i < selector()->count(); ++i)
            items << selector()->itemText(i);
        return items;
    }
    QString device(const char *name) const { return QDir(devices->path()).filePath(QLatin1String(name)); }
    QString target(const char *name) const { return QDir(targets->path()).filePath(QLatin1String(name)); }
    // A device that is only a name: the hanging probe never opens it.
    void plug(const char *name) { writeFile(device(name), QByteArray()); }
    // The window on the devices there now, following them from now on.
    void open(const HangingProbe &probe)
    {
        const PortSource source = PortSource::directory(devices->path(), {QStringLiteral("ttyV*")});
        PortMap map;
        map.update(source.list());
        form = std::make_unique<MainWindow>(map, probe.probe());
        form->followPorts(source);
    }
    // What the last probe of the port found; nothing when none is known.
    std::optional<PortStatus::Kind> statusOf(int comNumber)
    {
        for (const ProbedPort &p : form->probedPorts()) {
            if (p.comNumber == comNumber)
                return p.status.kind;
        }
        return std::nullopt;
    }

    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<QTemporaryDir> devices;
    std::unique_ptr<QTemporaryDir> targets;  // what links in devices lead to
    std::unique_ptr<QTemporaryDir> locks;
    std::unique_ptr<LockDirectories> lockDirectories;
    std::unique_ptr<MessageCatcher> messages;
    std::unique_ptr<MainWindow> form;
};

void TestWindowPorts::init()
{
    dir = std::make_unique<WorkDir>();
    devices = std::make_unique<QTemporaryDir>();
    targets = std::make_unique<QTemporaryDir>();
    locks = std::make_unique<QTemporaryDir>();
    QVERIFY(devices->isValid() && targets->isValid() && locks->isValid());
    lockDirectories = std::make_unique<LockDirectories>(QStringList{locks->path()});
    messages = std::make_unique<MessageCatcher>();
}

void TestWindowPorts::cleanup()
{
    form.reset();
    messages.reset();
    lockDirectories.reset();
    locks.reset();
    targets.reset();
    devices.reset();
    dir.reset();
}

void TestWindowPorts::neverWaitsOnAPort_data()
{
    QTest::addColumn<bool>("saveWithNoPort");
    QTest::newRow("ports appear while their opens hang") << false;
    QTest::newRow("Save with no port chosen while opens hang") << true;
}

// Two ports whose opens hang for the open's whole bound, as a Bluetooth port
// without its partner does on Windows: while they are probed, the event loop
// never stops for longer than 50 ms (one after another on the window's
// thread they stopped it for seconds), a port that opens is listed, and the
// hanging ones are not.
void TestWindowPorts::neverWaitsOnAPort()
{
    QFETCH(bool, saveWithNoPort);
    HangingProbe probe;
    probe.hang(device("ttyVa"));
    probe.hang(device("ttyVb"));
    SimTracker tracker;
    QVERIFY(tracker.openPty());
    if (saveWithNoPort) {
        plug("ttyVa");
        plug("ttyVb");
    }
    open(probe);
    const LoopWatch loop;

    if (saveWithNoPort) {
        QCOMPARE(listed(), QStringList());
        form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(messages->seen.size(), 1, 10000);
        const QString text = messages->seen.at(0).text;
        for (const QString &line :
             {QStringLiteral("COM1 — ") + device("ttyVa"), QStringLiteral("COM2 — ") + device("ttyVb")})
            QVERIFY2(text.contains(line), qPrintable(text + QStringLiteral("\n-- lacks: ") + line));
    } else {
        QVERIFY(tracker.linkAs(device("ttyV1")));
        plug("ttyVa");
        plug("ttyVb");
        QTRY_VERIFY_WITH_TIMEOUT(
            statusOf(2) == PortStatus::Kind::Refused && statusOf(3) == PortStatus::Kind::Refused, 10000);
        QCOMPARE(listed(), QStringList{QStringLiteral("COM1")});
        QCOMPARE(form->ports().entry(1).device, device("ttyV1"));
    }
    QVERIFY(probe.started() >= 2);
    QVERIFY2(loop.longest() <= 50,
             qPrintable(QStringLiteral("the event loop stopped for %1 ms").arg(loop.longest())));
}

void TestWindowPorts::lateAnswerOfAnotherDevice_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("the device went") << false;
    QTest::newRow("another device took its path and number") << true;
}

// A probe that hangs past its device's going: the open it then reports is
// of a device that is no longer there, and lists nothing.
void TestWindowPorts::lateAnswerOfAnotherDevice()
{
    QFETCH(bool, replaced);
    HangingProbe probe(30s);
    probe.hang(device("ttyV1"), 1);
    writeFile(target("first"), QByteArray());
    writeFile(target("second"), QByteArray());
    open(probe);
    QVERIFY(QFile::link(target("first"), device("ttyV1")));
    QTRY_COMPARE_WITH_TIMEOUT(probe.started(), 1, 10000);
    const quint64 first = form->ports().entry(1).instance;

    QVERIFY(QFile::remove(device("ttyV1")));
    if (replaced) {
        // Not a serial device: its own probe, which does not hang, finds it refuses.
        QVERIFY(QFile::link(target("second"), device("ttyV1")));
        QTRY_VERIFY_WITH_TIMEOUT(form->ports().contains(1) && form->ports().entry(1).instance != first
                                     && statusOf(1).has_value(),
                                 10000);
        QVERIFY(statusOf(1) != PortStatus::Kind::Free);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!form->ports().contains(1), 10000);
    }
    const std::optional<PortStatus::Kind> found = statusOf(1);

    probe.release(PortStatus::Kind::Free);  // the first device's open comes through at last
    QTRY_VERIFY_WITH_TIMEOUT(!form->probingPorts(), 10000);
    QCOMPARE(listed(), QStringList());
    QCOMPARE(statusOf(1), found);
}

// A look while a port's probe hangs (the system gave the device its group
// meanwhile, say) asks for that port once more: when the hanging open
// fails, the port is probed again and listed when it opens.
void TestWindowPorts::askedAgainWhileHanging()
{
    HangingProbe probe(30s);
    probe.hang(device("ttyV1"), 1);
    SimTracker tracker;
    QVERIFY(tracker.openPty());
    open(probe);
    QVERIFY(tracker.linkAs(device("ttyV1")));
    QTRY_COMPARE_WITH_TIMEOUT(probe.started(), 1, 10000);
    plug("ttyV2");  // a change in the folder: the ports are looked at again
    QTRY_VERIFY_WITH_TIMEOUT(form->ports().contains(2), 10000);
    QCOMPARE(listed(), QStringList());

    probe.release(PortStatus::Kind::NoPermission);
    QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList{QStringLiteral("COM1")}, 10000);
    QCOMPARE(statusOf(1), PortStatus::Kind::Free);
}

QTEST_MAIN(TestWindowPorts)
#include "tst_window_ports.moc"
