/*
 * Spawns one run of the program named by VELMORA_PROVISION with posix_spawn, with stdin from
 * /dev/null and stdout and stderr written to out.txt and err.txt in dir, and returns its wall
 * time, CPU time and peak resident size. While the child runs, a nested event loop keeps the
 * caller's objects served. It is woken by a pidfd when the child exits, or, where pidfd_open
 * fails, by polling every millisecond. wait4 then reaps the child and supplies the rusage figures.
 * A run fails, with a message in *failure, when it cannot start, ends by a signal or with a
 * non-zero status, or prints other than expectedImeis lines.
 */
#pragma once

// One run of velmora-provision, timed, for the fleet benchmarks: the wall
// time from spawn to exit, its CPU time and peak memory; the caller's event
// loop keeps serving the simulated trackers while it runs.
#include "bench/stats.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

// Times are in milliseconds; peakKb is ru_maxrss, which Linux reports in kilobytes.
struct Figures
{
    double wallMs = 0;
    double cpuMs = 0;
    double peakKb = 0;
};

// One run of the program in dir, its output to files there; the event loop
// keeps serving the trackers until it exits (a pidfd tells when, at once).
inline std::optional<Figures> runProgram(const QString &dir, const QStringList &arguments, int expectedImeis,
                                  QString *failure)
{
    const QByteArray exe = QByteArrayLiteral(VELMORA_PROVISION);
    // store owns the argument bytes and argv points into them, so store must not grow once argv is
    // filled and must outlive posix_spawn.
    std::vector<QByteArray> store{exe};
    for (const QString &a : arguments)
        store.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray outPath = QFile::encodeName(dir + QStringLiteral("/out.txt"));
    const QByteArray errPath = QFile::encodeName(dir + QStringLiteral("/err.txt"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child opens descriptors 0, 1 and 2 before exec; out.txt and err.txt are truncated on
    // each run.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    pid_t pid = -1;
    // t0 is taken before the spawn, so wall time includes process creation.
    const qint64 t0 = monotonicNs();
    const int spawned = posix_spawn(&pid, exe.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, hence strerror(spawned).
    if (spawned != 0) {
        *failure = QStringLiteral("cannot start %1: %2")
                       .arg(QString::fromLocal8Bit(exe), QString::fromLocal8Bit(strerror(spawned)));
        return std::nullopt;
    }
    // A pidfd becomes readable when the process exits; -1 here falls back to polling.
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    qint64 t1 = 0;
    if (pidfd >= 0) {
        QEventLoop loop;
        QSocketNotifier exited(pidfd, QSocketNotifier::Read);
        QObject::connect(&exited, &QSocketNotifier::activated, &loop, [&] {
            t1 = monotonicNs();
            loop.quit();
        });
        // After 60 s the child is killed; t1 stays 0 and WIFEXITED fails, so the run is reported
        // as failed.
        QTimer::singleShot(60000, &loop, [&] {
            ::kill(pid, SIGKILL);
            loop.quit();
        });
        loop.exec();
        ::close(pidfd);
    } else {
        // No pidfd: look every millisecond.
        siginfo_t info{};
        // WNOWAIT leaves the child unreaped so wait4 below still gets its status and rusage;
        // si_pid stays 0 while it runs.
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    int status = 0;
    rusage usage{};
    // This is the only reap; it blocks until the child is gone and is retried when a signal
    // interrupts it.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // t1 is still 0 after the timeout or on the polling path, so it is taken after the reap.
    if (t1 == 0)
        t1 = monotonicNs();
    Figures f;
    f.wallMs = (t1 - t0) / 1e6;
    // User plus system time; e.g. 1 s 200000 µs user and 0 s 50000 µs system give 1000 + 250 =
    // 1250 ms.
    f.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
              + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    f.peakKb = double(usage.ru_maxrss);
    QFile outFile(QFile::decodeName(outPath));
    const QByteArray printed = outFile.open(QIODevice::ReadOnly) ? outFile.readAll() : QByteArray();
    // One IMEI per line: with expectedImeis 3 and output "a\nb\n", two newlines fail the run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || printed.count('\n') != expectedImeis) {
        QFile errFile(QFile::decodeName(errPath));
        *failure = QStringLiteral("status %1, %2 IMEIs of %3; stderr:\n%4")
                       .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                       .arg(printed.count('\n'))
                       .arg(expectedImeis)
                       .arg(QString::fromLocal8Bit(errFile.open(QIODevice::ReadOnly) ? errFile.readAll()
                                                                                     : QByteArray()));
        return std::nullopt;
    }
    return f;
}
