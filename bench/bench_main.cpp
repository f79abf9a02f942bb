// velmora-bench: prints a table of the figures the program is held to.
//   start-up    process start to the first frame, peak memory then and CPU time per start,
//               of velmora, the same window written plainly and two floors, interleaved,
//               offscreen and on xcb under a private Xvfb
//   discovery   probing COM1 to COM9: no ports, nine pseudo-terminals, the system's ports
//   reply       end of the writes to the judgement, over Saves against the simulated tracker
// Options: --runs N (start-up runs of each, default 21), --platform offscreen|xcb|both,
// --saves N (default 100), --baseline PATH, --startup-only, --only NAME.
#include "bench/stats.h"
#include "app/mainwindow.h"
#include "link/discovery.h"
#include "settings/settingsfile.h"
#include "simtracker/simtracker.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed unchanged to posix_spawnp, so Xvfb starts with the bench's own environment rather than
// the edited list the timed programs get.
extern char **environ;

namespace {

// Every table goes to stdout through this one stream; each table is flushed when done, so it is
// out before the next step starts writing.
QTextStream out(stdout);

// One start of a program, from just before it is spawned to its first frame
// (see firstframe.cpp for that moment), with its peak resident memory then
// and the CPU time of the whole run (start, first frame, quit).
// Reads from fd until a line end has come, the writer has closed it, or
// nothing has come for timeoutMs.
QByteArray readLine(int fd, int timeoutMs)
{
    // Returns whatever arrived, which may lack a line end or run past it; callers test for '\n' to
    // tell a whole line from a timeout or a closed writer. The timeout restarts for each chunk, so
    // bytes trickling in can stretch the wait past timeoutMs.
    QByteArray line;
    pollfd pfd{fd, POLLIN, 0};
    while (!line.contains('\n') && poll(&pfd, 1, timeoutMs) > 0) {
        char buf[128];
        const ssize_t n = read(fd, buf, sizeof buf);
        // Zero means the writer closed its end; a negative value is a read error. Both end the
        // loop with what has come so far.
        if (n <= 0)
            break;
        line.append(buf, n);
    }
    return line;
}

// Figures of one start: ms from just before the spawn to the reported frame, the peak memory in
// KiB as the program reported it, and the child's user plus system CPU from wait4. ok holds only
// when failure stayed empty.
struct Run
{
    double ms = 0;
    double peakKb = 0;
    double cpuMs = 0;
    bool ok = false;
    QString failure;  // how the run went wrong, with the program's stderr
};

// args follow the executable path in argv, so one executable can appear as several programs that
// differ only in their arguments.
struct Program
{
    QString name;
    QString path;
    QStringList args;
};

// Spawns the program with the first-frame library preloaded and its report on
// descriptor 3; its stdout and stderr go to a file of the run, kept when the
// run fails.
Run runOnce(const Program &program, const QString &dir, const QStringList &environment)
{
    Run run;
    // With O_CLOEXEC the read end never reaches the child. The write end still arrives as
    // descriptor 3, because dup2 leaves the new descriptor without close-on-exec.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        qFatal("pipe: %s", strerror(errno));
    const QByteArray logPath = QFile::encodeName(dir + QStringLiteral("/run.log"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: the report goes to 3 first, then the log is opened as stdout, and only
    // then is stdout copied onto stderr, so both streams land in the same log.
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const QByteArray exe = QFile::encodeName(program.path);
    // argStore owns the bytes while argv holds pointers into them, so it must outlive the spawn.
    // argv[0] is the path itself.
    std::vector<QByteArray> argStore{exe};
    for (const QString &a : program.args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child gets exactly this list and nothing inherited beyond it.
    std::vector<QByteArray> envStore;
    for (const QString &e : environment)
        envStore.push_back(e.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The program's own working directory holds the settings file it reads.
    const QByteArray previous = QFile::encodeName(QDir::currentPath());
    // posix_spawn starts the child in the parent's current directory, so the bench moves there for
    // the spawn and moves straight back after it.
    QDir::setCurrent(dir);
    pid_t pid = -1;
    // The child's report carries its own monotonic nanosecond time, and t0 is subtracted from it.
    // Both must therefore come from the same clock.
    const qint64 t0 = monotonicNs();
    const int spawned = posix_spawn(&pid, exe.constData(), &actions, nullptr, argv.data(), envp.data());
    QDir::setCurrent(QFile::decodeName(previous));
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end, so a child that exits without reporting gives
    // readLine an end of file at once instead of a 20 s wait.
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        run.failure = QStringLiteral("cannot start %1: %2")
                          .arg(program.path, QString::fromLocal8Bit(strerror(spawned)));
        return run;
    }

    const QByteArray line = readLine(report[0], 20000);
    close(report[0]);
    if (!line.contains('\n'))
        kill(pid, SIGKILL);  // no frame in 20 s: a hang is a failed run
    int status = 0;
    rusage usage{};
    // Retried only on EINTR. It reaps the child and collects its resource usage in one call.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Worked example: user 0.150000 s and system 0.030000 s give (0+0)*1e3 + (150000+30000)/1e3 =
    // 180 ms.
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // The expected line is "frame <ns> <KiB>". With t0 = 1000000000000 and a report of "frame
    // 1000250000000 41234", ms is 250 and peakKb is 41234.
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.value(0) == "frame") {
        run.ms = (parts.value(1).toLongLong() - t0) / 1e6;
        run.peakKb = parts.value(2).toDouble();
    }
    QFile log(QFile::decodeName(logPath));
    const QByteArray output = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    // Only the first cause is kept. A missing frame wins over a signal, and a signal wins over a
    // nonzero exit status.
    if (parts.value(0) != "frame")
        run.failure = QStringLiteral("no first frame");
    else if (WIFSIGNALED(status))
        run.failure = QStringLiteral("killed by signal %1 (%2)")
                          .arg(WTERMSIG(status))
                          .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure = QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    // Output is attached only to a failed run, after the cause.
    if (!run.failure.isEmpty())
        run.failure += QStringLiteral("; output:\n") + QString::fromLocal8Bit(output);
    run.ok = run.failure.isEmpty();
    return run;
}

// A private X server for the xcb runs, on a display number it picks itself
// (-displayfd), stopped by the destructor.
class Xvfb
{
public:
    // -displayfd 3 makes Xvfb write its display number on the pipe once it accepts clients, so the
    // read gives both the number and the readiness. display_ stays empty if the spawn fails or
    // nothing comes within 10 s.
    Xvfb()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char *argv[] = {const_cast<char *>("Xvfb"),
                        const_cast<char *>("-displayfd"),
                        const_cast<char *>("3"),
                        const_cast<char *>("-nolisten"),
                        const_cast<char *>("tcp"),
                        const_cast<char *>("-screen"),
                        const_cast<char *>("0"),
                        const_cast<char *>("1280x1024x24"),
                        nullptr};
        // The p variant looks "Xvfb" up on PATH.
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        const QByteArray number = pid_ > 0 ? readLine(fds[0], 10000) : QByteArray();
        close(fds[0]);
        if (number.contains('\n'))
            display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    // SIGTERM, then a wait so the server is reaped before the bench goes on.
    ~Xvfb()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    QString display() const { return display_; }

private:
    pid_t pid_ = -1;
    QString display_;
};

// Accepted runs of one program after the warm-up round, each list in run order.
struct Figures
{
    QList<double> ms, kb, cpu;
};

// Worked example: KiB values {40960, 43008, 45056} with scale 1024 and 2 decimals give "40.00 /
// 42.00 / 44.00". An empty list prints "-".
QString spread(const QList<double> &v, double scale = 1, int decimals = 1)
{
    if (v.isEmpty())
        return QStringLiteral("-");
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1 / %2 / %3")
        .arg(*lo / scale, 0, 'f', decimals)
        .arg(median(v) / scale, 0, 'f', decimals)
        .arg(*hi / scale, 0, 'f', decimals);
}

// Start-up to the first frame on one platform: each program once per round,
// in the same order, so that the machine's drift falls on all alike.
bool startup(const QList<Program> &programs, int runs, const QString &platform, const QString &display)
{
    // Every run of every program writes run.log here with truncation, so after a failure only the
    // last run's log is left.
    QTemporaryDir dir;
    QString error;
    // Writes the default settings to the file that runOnce's change of directory puts before each
    // program.
    SettingsFile::write(TrackerSettings::defaults(), &error, dir.filePath(QStringLiteral("Quorvel.ini")));
    QStringList environment;
    // Drops the variables the bench sets itself below, so each of them appears once and with the
    // bench's value.
    for (const QString &e : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (!e.startsWith(QLatin1String("QT_QPA_PLATFORM=")) && !e.startsWith(QLatin1String("DISPLAY="))
            && !e.startsWith(QLatin1String("LD_PRELOAD=")) && !e.startsWith(QLatin1String("VELMORA_FRAME_")))
            environment << e;
    }
    environment << QStringLiteral("QT_QPA_PLATFORM=") + platform
                << QStringLiteral("LD_PRELOAD=") + QStringLiteral(VELMORA_FIRSTFRAME_LIB)
                << QStringLiteral("VELMORA_FRAME_FD=3");
    if (!display.isEmpty())
        environment << QStringLiteral("DISPLAY=") + display;

    QMap<QString, Figures> figures;
    int failures = 0;
    for (int round = -1; round < runs; ++round) {  // round -1 warms the caches and is not counted
        for (const Program &p : programs) {
            const Run r = runOnce(p, dir.path(), environment);
            // Failures are counted in every round, the warm-up included, and the failed run adds
            // no figures.
            if (!r.ok) {
                ++failures;
                QTextStream(stderr) << platform << ' ' << p.name << " run " << round + 1 << ": " << r.failure
                                    << '\n';
                continue;
            }
            if (round >= 0) {
                figures[p.name].ms << r.ms;
                figures[p.name].kb << r.peakKb;
                figures[p.name].cpu << r.cpuMs;
            }
        }
    }

    // operator[] inserts an empty entry when no plain peer was timed (for example with --only
    // velmora); every ratio then prints "-".
    const Figures &peer = figures[QStringLiteral("plain peer")];
    out << QStringLiteral(
               "\nStart-up to the first frame, %1, %2 interleaved runs of each (min / median / max):\n\n")
               .arg(platform == QLatin1String("xcb") ? QStringLiteral("xcb on Xvfb") : platform)
               .arg(runs);
    out << "| program | first frame, ms | ratio to peer | peak RSS, MiB | ratio to peer | CPU user+sys, ms | "
           "ratio to peer |\n"
           "|---|---|---|---|---|---|---|\n";
    for (const Program &p : programs) {
        const Figures &f = figures[p.name];
        // A ratio of medians, e.g. 180 ms against 120 ms gives "1.50".
        auto ratio = [](const QList<double> &a, const QList<double> &b) {
            return a.isEmpty() || b.isEmpty() ? QStringLiteral("-")
                                              : QString::number(median(a) / median(b), 'f', 2);
        };
        out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n")
                   .arg(p.name, spread(f.ms), ratio(f.ms, peer.ms), spread(f.kb, 1024, 2),
                        ratio(f.kb, peer.kb), spread(f.cpu), ratio(f.cpu, peer.cpu));
    }
    if (failures) {
        // Kept for what the failed runs left there (a core file, with core_pattern "core").
        dir.setAutoRemove(false);
        out << QStringLiteral("\n%1 runs failed (see stderr); their directory %2 is kept\n")
                   .arg(failures)
                   .arg(dir.path());
    }
    out.flush();
    // The caller combines this into the exit status, so one failed run anywhere makes the bench
    // exit with 1.
    return failures == 0;
}

// *found is set by every repeat, so it holds the count from the last one. The result is the median
// wall-clock time in ms.
double timeDiscovery(const PortMap &map, int repeats, int *found)
{
    QList<double> ms;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        *found = int(discoverPorts(map).size());
        ms << clock.nsecsElapsed() / 1e6;
    }
    return median(ms);
}

void discovery()
{
    int found = 0;
    // An empty map: the cost of discovery with nothing to probe.
    const double none = timeDiscovery(PortMap(), 20, &found);
    out << QStringLiteral("| discovery, no ports (median of 20) | %1 ms | %2 listed | |\n")
               .arg(none, 0, 'f', 3)
               .arg(found);

    // The trackers stay in the vector so their pseudo-terminals remain open through all 20
    // repeats. Each is bound to COM1 to COM9 with an empty description.
    std::vector<std::unique_ptr<SimTracker>> trackers;
    PortMap nine;
    for (int n = 1; n <= 9; ++n) {
        trackers.push_back(std::make_unique<SimTracker>());
        trackers.back()->openPty();
        nine.bind(n, {trackers.back()->devicePath(), QString()});
    }
    const double full = timeDiscovery(nine, 20, &found);
    out << QStringLiteral("| discovery, nine pseudo-terminals (median of 20) | %1 ms | %2 listed | |\n")
               .arg(full, 0, 'f', 3)
               .arg(found);

    // Listing the system's ports is timed once, apart from probing them, and shown in the row's
    // last column.
    QElapsedTimer clock;
    clock.start();
    const PortMap system = PortMap::fromSystem();
    const double enumerate = clock.nsecsElapsed() / 1e6;
    const double probe = timeDiscovery(system, 5, &found);
    out << QStringLiteral("| discovery, this machine's ports (median of 5) | %1 ms | %2 listed | listing "
                          "them: %3 ms |\n")
               .arg(probe, 0, 'f', 3)
               .arg(found)
               .arg(enumerate, 0, 'f', 3);
    out.flush();
}

void replyWindow(int saves)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The window is built with the empty temporary directory as the current one. Its settings are
    // therefore looked for there, not in the bench's directory.
    QDir::setCurrent(dir.path());
    SimTracker tracker;
    tracker.openPty();
    PortMap map;
    map.bind(1, {tracker.devicePath(), QString()});
    // Built with the default probe and never shown. Save works through its button's click signal
    // alone.
    MainWindow form(map);
    auto *save = form.findChild<QPushButton *>(QStringLiteral("saveButton"));
    auto *imeiBox = form.findChild<QLineEdit *>(QStringLiteral("imeiBox"));
    // The judgement is the moment the IMEI is shown; each Save gets an IMEI of
    // its own so that the box changes every time.
    QElapsedTimer clock;
    QList<double> deviation;
    QObject::connect(&form, &MainWindow::lineSent, [&] { clock.start(); });
    // The time from the end of the writes, measured against 500 ms. An IMEI shown 501.2 ms after
    // lineSent gives a deviation of +1.2 ms.
    QObject::connect(imeiBox, &QLineEdit::textChanged,
                     [&] { deviation << clock.nsecsElapsed() / 1e6 - 500.0; });
    int imeis = 0;
    QEventLoop loop;
    // Each judgement ends one pass of the nested loop. imeis counts only the judgements that
    // showed an IMEI.
    QObject::connect(&form, &MainWindow::replyJudged, [&](bool imei) {
        imeis += imei;
        loop.quit();
    });
    for (int i = 0; i < saves; ++i) {
        SimTracker::Options options;
        options.imei = QByteArray::number(356938035600000LL + i);
        tracker.setOptions(options);
        // Queued, so the click happens after loop.exec() has started. A quit that came before exec
        // would have no effect, and the loop would then wait forever.
        QTimer::singleShot(0, save, &QPushButton::click);
        loop.exec();
    }
    QDir::setCurrent(previous);
    // The worst case is taken on magnitudes, so replies that come early count as much as late
    // ones.
    QList<double> absolute;
    for (double d : deviation)
        absolute << std::abs(d);
    const double worst = absolute.isEmpty() ? 0 : *std::max_element(absolute.begin(), absolute.end());
    out << QStringLiteral("| reply window: end of writes to IMEI shown, %1 Saves | median deviation %2 ms "
                          "(target <= 2) | worst %3 ms (target <= 20) | %4 IMEIs shown |\n")
               .arg(saves)
               .arg(median(deviation), 0, 'f', 3)
               .arg(worst, 0, 'f', 3)
               .arg(imeis);
    out.flush();
}

}  // namespace

int main(int argc, char *argv[])
{
    // QGuiApplication would take --platform for its own plugin: it is read
    // here, and the bench itself always runs offscreen.
    QString which = QStringLiteral("both");
    // Every platform argument is taken out here; the rest, argv[0] included, goes to QApplication
    // unchanged.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const QByteArray a = argv[i];
        if ((a == "--platform" || a == "-platform") && i + 1 < argc)
            which = QString::fromLocal8Bit(argv[++i]);
        else if (a.startsWith("--platform="))
            which = QString::fromLocal8Bit(a.mid(11));
        else
            args.push_back(argv[i]);
    }
    if (which != QLatin1String("offscreen") && which != QLatin1String("xcb")
        && which != QLatin1String("both")) {
        std::fprintf(stderr, "--platform: offscreen, xcb or both\n");
        // Exit status 2 is kept for a bad --platform value, apart from the 1 that failed runs
        // give.
        return 2;
    }
    // The count excludes the terminating null pointer added on the next line.
    int count = int(args.size());
    args.push_back(nullptr);
    // Set before QApplication exists, so the bench's own window in replyWindow always uses the
    // offscreen plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(count, args.data());
    QCommandLineParser parser;
    const QCommandLineOption runs(
        QStringLiteral("runs"), QStringLiteral("Start-up runs of each program (at least 21 for the table)."),
        QStringLiteral("n"), QStringLiteral("21"));
    const QCommandLineOption saves(QStringLiteral("saves"), QStringLiteral("Saves for the reply window."),
                                   QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption baseline(
        QStringLiteral("baseline"),
        QStringLiteral("Another velmora build to time beside this one (e.g. the main branch's)."),
        QStringLiteral("path"));
    const QCommandLineOption startupOnly(QStringLiteral("startup-only"),
                                         QStringLiteral("Only the start-up tables."));
    const QCommandLineOption only(
        QStringLiteral("only"),
        QStringLiteral("Time only this program (velmora, plain peer, bare, label); for repeated runs."),
        QStringLiteral("name"));
    parser.addOptions({runs, saves, baseline, startupOnly, only});
    parser.addHelpOption();
    parser.setApplicationDescription(
        QStringLiteral("--platform offscreen|xcb|both: where start-up is timed (default both)."));
    parser.process(app);

    QList<Program> programs{
        {QStringLiteral("velmora"), QStringLiteral(VELMORA_EXE), {}},
        {QStringLiteral("plain peer"), QStringLiteral(VELMORA_PEER_EXE), {}},
        {QStringLiteral("bare window"), QStringLiteral(VELMORA_FLOOR_EXE), {QStringLiteral("bare")}},
        {QStringLiteral("bare window + one label"),
         QStringLiteral(VELMORA_FLOOR_EXE),
         {QStringLiteral("label")}},
    };
    if (parser.isSet(baseline))
        programs.insert(1, {QStringLiteral("velmora baseline"), parser.value(baseline), {}});
    if (parser.isSet(only)) {
        // A prefix match: "bare" keeps both floor programs, and "velmora" keeps the baseline as
        // well.
        programs.removeIf([&](const Program &p) { return !p.name.startsWith(parser.value(only)); });
        if (programs.isEmpty())
            qFatal("--only: no such program");
    }

    bool clean = true;
    if (which == QLatin1String("offscreen") || which == QLatin1String("both"))
        clean &= startup(programs, parser.value(runs).toInt(), QStringLiteral("offscreen"), QString());
    if (which == QLatin1String("xcb") || which == QLatin1String("both")) {
        // Scoped to this branch, so the X server stops as soon as the xcb tables are done.
        Xvfb xvfb;
        if (!xvfb.display().isEmpty()) {
            clean &= startup(programs, parser.value(runs).toInt(), QStringLiteral("xcb"), xvfb.display());
        } else if (which == QLatin1String("xcb")) {
            // Fatal only when xcb alone was asked for; with both, the offscreen tables have
            // already been printed and xcb is reported as skipped.
            qFatal("cannot start Xvfb (Debian package xvfb)");
        } else {
            out << "\nxcb: skipped, Xvfb cannot be started (Debian package xvfb)\n";
            out.flush();
        }
    }
    if (parser.isSet(startupOnly))
        return clean ? 0 : 1;

    // Header of the second table. Its rows come from discovery() and replyWindow().
    out << "\n| figure | Velmora | compared with | |\n|---|---|---|---|\n";
    out.flush();
    discovery();
    replyWindow(parser.value(saves).toInt());
    return clean ? 0 : 1;
}
