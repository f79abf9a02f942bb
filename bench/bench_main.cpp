// velmora-bench: prints a table of the figures the program is held to.
//   start-up    process start to window shown, against a bare Qt window (median of runs)
//   memory      peak resident memory of the same two
//   discovery   probing COM1 to COM9: no ports, nine pseudo-terminals, the system's ports
//   reply       end of the writes to the judgement, over Saves against the simulated tracker
// Options: --runs N (start-up runs of each, default 21), --saves N (default 100).
#include "app/form1.h"
#include "link/mscomm.h"
#include "settings/settingsfile.h"
#include "tools/simtracker.h"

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
#include <cmath>

namespace {

QTextStream out(stdout);

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Run
{
    double ms;
    double peakKb;
};

Run runProbe(const QString &mode, const QString &dir)
{
    QProcess probe;
    probe.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-startup-probe"),
                {mode});
    if (!probe.waitForStarted(10000))
        qFatal("cannot start the probe");
    QByteArray line;
    while (!line.contains('\n') && probe.waitForReadyRead(10000))
        line += probe.readAllStandardOutput();
    const double ms = clock.nsecsElapsed() / 1e6;
    probe.waitForFinished(10000);
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.value(0) != "shown")
        qFatal("unexpected probe output: %s", line.constData());
    return {ms, parts.value(1).toDouble()};
}

void startup(int runs)
{
    QTemporaryDir dir;
    QString error;
    SettingsFile::write(TrackerSettings::defaults(), &error, dir.filePath(QStringLiteral("Quorvel.ini")));
    const QStringList modes{QStringLiteral("velmora"), QStringLiteral("bare"), QStringLiteral("label")};
    QMap<QString, QList<double>> ms, kb;
    for (const QString &mode : modes)
        runProbe(mode, dir.path());  // warm the file cache for each
    for (int i = 0; i < runs; ++i) {
        for (const QString &mode : modes) {
            const Run r = runProbe(mode, dir.path());
            ms[mode] << r.ms;
            kb[mode] << r.peakKb;
        }
    }
    const double am = median(ms["velmora"]), bm = median(ms["bare"]), lm = median(ms["label"]);
    const double ak = median(kb["velmora"]), bk = median(kb["bare"]), lk = median(kb["label"]);
    out << QStringLiteral("| start-up to window shown (median of %1) | %2 ms | bare Qt window %3 ms: ratio %4 (target <= 1.10) | bare window with one label %5 ms: ratio %6 |\n")
               .arg(runs).arg(am, 0, 'f', 1).arg(bm, 0, 'f', 1).arg(am / bm, 0, 'f', 2)
               .arg(lm, 0, 'f', 1).arg(am / lm, 0, 'f', 2);
    out << QStringLiteral("| peak resident memory (median of %1) | %2 MiB | bare Qt window %3 MiB: ratio %4 (target <= 1.10) | bare window with one label %5 MiB: ratio %6 |\n")
               .arg(runs).arg(ak / 1024, 0, 'f', 1).arg(bk / 1024, 0, 'f', 1).arg(ak / bk, 0, 'f', 2)
               .arg(lk / 1024, 0, 'f', 1).arg(ak / lk, 0, 'f', 2);
    out.flush();
}

double timeDiscovery(const PortMap &map, int repeats, int *found)
{
    QList<double> ms;
    for (int i = 0; i < repeats; ++i) {
        MSComm comm(map);
        QElapsedTimer clock;
        clock.start();
        *found = int(discoverPorts(comm).size());
        ms << clock.nsecsElapsed() / 1e6;
    }
    return median(ms);
}

void discovery()
{
    int found = 0;
    const double none = timeDiscovery(PortMap(), 20, &found);
    out << QStringLiteral("| discovery, no ports (median of 20) | %1 ms | %2 listed | |\n").arg(none, 0, 'f', 3).arg(found);

    std::vector<std::unique_ptr<SimTracker>> trackers;
    PortMap nine;
    for (int n = 1; n <= 9; ++n) {
        trackers.push_back(std::make_unique<SimTracker>());
        trackers.back()->openPty();
        nine.bind(n, {trackers.back()->devicePath(), QString()});
    }
    const double full = timeDiscovery(nine, 20, &found);
    out << QStringLiteral("| discovery, nine pseudo-terminals (median of 20) | %1 ms | %2 listed | |\n").arg(full, 0, 'f', 3).arg(found);

    QElapsedTimer clock;
    clock.start();
    const PortMap system = PortMap::fromSystem();
    const double enumerate = clock.nsecsElapsed() / 1e6;
    const double probe = timeDiscovery(system, 5, &found);
    out << QStringLiteral("| discovery, this machine's ports (median of 5) | %1 ms | %2 listed | listing them: %3 ms |\n")
               .arg(probe, 0, 'f', 3).arg(found).arg(enumerate, 0, 'f', 3);
    out.flush();
}

void replyWindow(int saves)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    SimTracker tracker;
    tracker.openPty();
    PortMap map;
    map.bind(1, {tracker.devicePath(), QString()});
    Form1 form(map);
    auto *save = form.findChild<QPushButton *>(QStringLiteral("Command2"));
    auto *imeiBox = form.findChild<QLineEdit *>(QStringLiteral("TextIMEI"));
    // The judgement is the moment the IMEI is shown; each Save gets an IMEI of
    // its own so that the box changes every time.
    QElapsedTimer clock;
    QList<double> deviation;
    QObject::connect(&form, &Form1::lineSent, [&] { clock.start(); });
    QObject::connect(imeiBox, &QLineEdit::textChanged, [&] { deviation << clock.nsecsElapsed() / 1e6 - 500.0; });
    int imeis = 0;
    QEventLoop loop;
    QObject::connect(&form, &Form1::replyJudged, [&](bool imei) {
        imeis += imei;
        loop.quit();
    });
    for (int i = 0; i < saves; ++i) {
        SimTracker::Options options;
        options.imei = QByteArray::number(356938035600000LL + i);
        tracker.setOptions(options);
        QTimer::singleShot(0, save, &QPushButton::click);
        loop.exec();
    }
    QDir::setCurrent(previous);
    QList<double> absolute;
    for (double d : deviation)
        absolute << std::abs(d);
    const double worst = absolute.isEmpty() ? 0 : *std::max_element(absolute.begin(), absolute.end());
    out << QStringLiteral("| reply window: end of writes to IMEI shown, %1 Saves | median deviation %2 ms (target <= 2) | worst %3 ms (target <= 20) | %4 IMEIs shown |\n")
               .arg(saves).arg(median(deviation), 0, 'f', 3).arg(worst, 0, 'f', 3).arg(imeis);
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Start-up runs of each."), QStringLiteral("n"), QStringLiteral("21"));
    const QCommandLineOption saves(QStringLiteral("saves"), QStringLiteral("Saves for the reply window."), QStringLiteral("n"), QStringLiteral("100"));
    parser.addOptions({runs, saves});
    parser.addHelpOption();
    parser.process(app);

    out << "| figure | Velmora | compared with | |\n|---|---|---|---|\n";
    out.flush();
    startup(parser.value(runs).toInt());
    discovery();
    replyWindow(parser.value(saves).toInt());
    return 0;
}
