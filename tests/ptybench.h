#pragma once

// Simulated trackers on pseudo-terminals, each bound to a COM number, and
// other processes that hold a port: for the suites that drive a real serial
// line (Unix only). Qt Core and the serial layer, no window.

#include "link/comname.h"
#include "link/portlock.h"
#include "link/portmap.h"
#include "simtracker/simtracker.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <map>
#include <memory>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Fails the running test when a line reached the tracker at settings other
// than 115200 8N1 on a raw line. The pseudo-terminals start at the system's
// defaults, so this holds only when the program set the line itself.
inline void checkLineSettings(const SimTracker &tracker)
{
    for (const SimTracker::ReceivedLine &line : tracker.received()) {
        if (line.settingsKnown && line.settings.describe() != QLatin1String("115200 8N1 raw")) {
            const QString what = QStringLiteral("%1 received %2 at %3")
                                     .arg(tracker.devicePath(), QString::fromLatin1(line.bytes.trimmed()),
                                          line.settings.describe());
            QTest::qFail(qPrintable(what), __FILE__, __LINE__);
            return;
        }
    }
}

// The lock directories are the test's own while this lives: lock files are
// looked for, and made, there alone.
class LockDirectories
{
public:
    explicit LockDirectories(const QStringList &directories) { PortLock::setDirectories(directories); }
    ~LockDirectories() { PortLock::setDirectories(before_); }
    LockDirectories(const LockDirectories &) = delete;
    LockDirectories &operator=(const LockDirectories &) = delete;

private:
    QStringList before_ = PortLock::directories();
};

// Simulated trackers on pseudo-terminals, each bound to a COM number by a
// symbolic link in the bench's own directory, so that a test never opens a
// /dev/pts/N that the system has since handed to another process. Lock files
// are looked for, and made, in the bench's own lock directory only.
class Bench
{
public:
    Bench() { QDir(dir.path()).mkpath(QStringLiteral("locks")); }
    // Every line any test sent through the bench went at the tracker's settings.
    ~Bench()
    {
        for (const auto &[number, tracker] : trackers)
            checkLineSettings(*tracker);
    }
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    // Null, with the reason logged, when no pseudo-terminal could be made.
    SimTracker *add(int comNumber)
    {
        auto tracker = std::make_unique<SimTracker>();
        QString error;
        if (!dir.isValid() || !tracker->openPty(&error)
            || !tracker->linkAs(dir.filePath(comName(comNumber)), &error)) {
            qWarning("cannot set up a simulated tracker on COM%d: %s", comNumber, qPrintable(error));
            return nullptr;
        }
        ports.bind(comNumber, {tracker->devicePath(), QStringLiteral("simulated tracker")});
        return (trackers[comNumber] = std::move(tracker)).get();
    }
    SimTracker *at(int comNumber) { return trackers.at(comNumber).get(); }
    // Binds a COM number to a path that names no device.
    void bindMissing(int comNumber)
    {
        ports.bind(comNumber, {dir.filePath(QStringLiteral("gone%1").arg(comNumber)), QString()});
    }
    QString lockDir() const { return dir.filePath(QStringLiteral("locks")); }

    QTemporaryDir dir;
    PortMap ports;
    std::map<int, std::unique_ptr<SimTracker>> trackers;

private:
    const LockDirectories locks_{{lockDir()}};
};

// A tracker served from a thread of its own, so that it goes on reading while
// the window's thread waits for its writes to go out.
struct TrackerThread
{
    explicit TrackerThread(const SimTracker::Options &options)
    {
        tracker = new SimTracker;
        tracker->setOptions(options);
    }
    bool start(const QString &link)
    {
        if (!tracker->openPty() || !tracker->linkAs(link))
            return false;
        tracker->moveToThread(&thread);
        thread.start();
        return true;
    }
    ~TrackerThread()
    {
        const auto checkAndDelete = [t = tracker] {
            checkLineSettings(*t);
            delete t;
        };
        if (thread.isRunning())
            QMetaObject::invokeMethod(tracker, checkAndDelete, Qt::BlockingQueuedConnection);
        else
            checkAndDelete();
        thread.quit();
        thread.wait();
    }
    SimTracker *tracker = nullptr;
    QThread thread;
};

// A process other than the test's: one that lives until the object goes, one
// that has ended already, or one that holds a flock(2) on a device as picocom
// does. The child only waits; it runs nothing of Qt's.
class OtherProcess
{
public:
    enum class Kind { Live, Dead, Flocking };

    explicit OtherProcess(Kind kind, const QString &device = QString())
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray path = device.toLocal8Bit();
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            if (kind == Kind::Dead)
                ::_exit(0);
            if (kind == Kind::Flocking) {
                const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    ::_exit(1);
            }
            const char ok = 'y';
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        if (pid > 0 && kind != Kind::Dead) {
            running = ::read(ready[0], &ok, 1) == 1;
        } else if (pid > 0) {
            ::waitpid(pid, nullptr, 0);  // reaped: its PID names no process now
        }
        ::close(ready[0]);
    }
    ~OtherProcess()
    {
        if (running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    OtherProcess(const OtherProcess &) = delete;
    OtherProcess &operator=(const OtherProcess &) = delete;

    pid_t pid = -1;
    bool running = false;
};

// The folders of links to devices (by-id, by-path) are the test's own while
// this lives: tests cannot make links in /dev/serial.
class LinkDirectories
{
public:
    explicit LinkDirectories(const QStringList &directories) { PortLock::setLinkDirectories(directories); }
    ~LinkDirectories() { PortLock::setLinkDirectories(before_); }
    LinkDirectories(const LinkDirectories &) = delete;
    LinkDirectories &operator=(const LinkDirectories &) = delete;

private:
    QStringList before_ = PortLock::linkDirectories();
};

// The calling thread, and the threads it starts meanwhile, without the powers
// that let root pass over file modes and a sticky directory (CAP_DAC_OVERRIDE,
// CAP_FOWNER): what a technician's own account may not remove, the test may
// not either, root or not. Only the effective set is lowered, so the powers
// come back when this goes. Nothing changes for a user who has no such powers.
class WithoutOverride
{
public:
    WithoutOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutOverride()
    {
        if (lowered_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutOverride(const WithoutOverride &) = delete;
    WithoutOverride &operator=(const WithoutOverride &) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

// A lock directory whose lock files this program may not remove (with
// WithoutOverride, root included), holding one a process left: "sticky"
// makes it as Debian's /run/lock is (mode 1777) with the directory and the
// file another user's (it needs root to be set up; false otherwise), "read-only"
// a directory of mode 0555. Modes are put back when it goes, so that it can be removed.
class UnremovableLocks
{
public:
    static constexpr uid_t Nobody = 65534;

    UnremovableLocks(const QString &path, const QString &kind) : path_(path), kind_(kind) {}
    ~UnremovableLocks() { ::chmod(QFile::encodeName(path_).constData(), 0755); }
    UnremovableLocks(const UnremovableLocks &) = delete;
    UnremovableLocks &operator=(const UnremovableLocks &) = delete;

    // Writes the lock file and takes the rights away; false when they cannot be.
    bool leave(const QString &name, const QByteArray &content)
    {
        const QByteArray dir = QFile::encodeName(path_);
        const QByteArray file = QFile::encodeName(QDir(path_).filePath(name));
        if (!QDir().mkpath(path_))
            return false;
        QFile lock(QString::fromLocal8Bit(file));
        if (!lock.open(QIODevice::WriteOnly) || lock.write(content) != content.size())
            return false;
        lock.close();
        if (kind_ == QLatin1String("sticky"))
            return ::chown(file.constData(), Nobody, Nobody) == 0 && ::chown(dir.constData(), Nobody, Nobody) == 0
                   && ::chmod(dir.constData(), 01777) == 0;
        return ::chmod(dir.constData(), 0555) == 0;
    }

private:
    QString path_;
    QString kind_;
};
