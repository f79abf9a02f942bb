// velmora-fleet-bench: configuring N simulated trackers on N pseudo-terminals
// with velmora-provision, for N = 1, 4, 16 and 64 (--sizes), two ways:
//   one command   velmora-provision PORT1 ... PORTN: one Save a port, at once
//   N in a row    N runs of velmora-provision PORT, one after the other
// For each: the wall time (spawn to exit), the CPU time (user + system) and
// the peak resident memory of the program, min/median/max over --runs runs
// (default 5). The trackers are served from this process's event loop while
// the program runs; each run is checked to have printed N IMEIs and ended 0.
#include "bench/runprogram.h"
#include "bench/stats.h"
#include "simtracker/simtracker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Shared output stream for the whole table; it is flushed after the header and after each size's
// rows, so results appear while the later sizes are still running.
QTextStream out(stdout);

// Collects the figures of every run as three parallel lists, so that each column's min / median /
// max is taken over the same runs.
struct Series
{
    QList<double> wall, cpu, peak;
    void add(const Figures &f)
    {
        wall << f.wallMs;
        cpu << f.cpuMs;
        peak << f.peakKb;
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("velmora-provision on N simulated trackers at once, against N runs in a row"));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each (default 5)."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption sizesOption(QStringLiteral("sizes"),
                                         QStringLiteral("Tracker counts (default 1,4,16,64)."),
                                         QStringLiteral("list"), QStringLiteral("1,4,16,64"));
    const QCommandLineOption noRowOption(QStringLiteral("no-in-a-row"),
                                         QStringLiteral("Time the one command only."));
    const QCommandLineOption noLogOption(QStringLiteral("no-log"),
                                         QStringLiteral("Run without --log (no row written, no fsync)."));
    parser.addOptions({runsOption, sizesOption, noRowOption, noLogOption});
    parser.process(app);
    // A missing, non-numeric or zero --runs gives toInt() 0, which is raised to 1.
    const int runs = qMax(1, parser.value(runsOption).toInt());
    QList<int> sizes;
    // Entries that do not parse or are not positive are dropped: "4,x,-1,16" gives 4 and 16.
    // Duplicates are kept and measured twice. If nothing is left, only the header is printed and
    // the exit code is 0.
    for (const QString &n : parser.value(sizesOption).split(QLatin1Char(',')))
        if (n.toInt() > 0)
            sizes << n.toInt();

    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary directory");
    {
        // One settings file serves every run. The inner scope closes it before any program reads
        // it.
        QFile settings(dir.filePath(QStringLiteral("Quorvel.ini")));
        if (!settings.open(QIODevice::WriteOnly)
            || settings.write("1,2,3,apn,10.0.0.9,9000,login,secret\r\n") < 0)
            qFatal("cannot write the settings file");
    }

    out << "velmora-provision on N simulated trackers (pseudo-terminals), " << runs
        << " runs each; min / median / max\n"
        << "one command: velmora-provision --settings F --log L PORT1..PORTN; in a row: N runs of "
           "velmora-provision --settings F --log L PORT\n"
        << "floor: one reply window (500 ms) plus the line's time at 115200 baud (3.4 ms for its 39 "
           "bytes)\n\n";
    out << qSetFieldWidth(0);
    out << "   N | mode        | wall ms                  | CPU ms                   | peak RSS KiB\n";
    out << "-----+-------------+--------------------------+--------------------------+---------------------"
           "\n";
    out.flush();

    // Keyed by N: QMap keeps its keys sorted, so firstKey() and lastKey() are the smallest and
    // largest sizes measured. A repeated N overwrites its earlier median.
    QMap<int, double> peakMedian;
    bool allOk = true;
    for (const int n : sizes) {
        // Trackers are rebuilt for each size and destroyed at the end of its iteration.
        std::vector<std::unique_ptr<SimTracker>> trackers;
        QStringList ports;
        for (int i = 0; i < n; ++i) {
            auto t = std::make_unique<SimTracker>();
            SimTracker::Options o;
            // Each tracker gets a distinct IMEI: tracker 3 answers 356938035600003.
            o.imei = QByteArray::number(356938035600000LL + i);
            t->setOptions(o);
            QString error;
            // Ports are named by symlinks t0, t1, … in the temporary directory. A link left by the
            // previous size is removed first, since QFile::link does not overwrite an existing
            // file.
            const QString link = dir.filePath(QStringLiteral("t%1").arg(i));
            QFile::remove(link);
            if (!t->openPty(&error) || !QFile::link(t->devicePath(), link))
                qFatal("cannot make tracker %d: %s", i, qPrintable(error));
            ports << link;
            trackers.push_back(std::move(t));
        }
        QStringList logArgs{QStringLiteral("--settings"), dir.filePath(QStringLiteral("Quorvel.ini"))};
        if (!parser.isSet(noLogOption))
            logArgs << QStringLiteral("--log") << dir.filePath(QStringLiteral("fleet.csv"));
        Series together, inRow;
        QString failure;
        // The first failure ends this size's runs; failure then holds its message.
        for (int r = 0; r < runs && failure.isEmpty(); ++r) {
            if (const auto f = runProgram(dir.path(), logArgs + ports, n, &failure))
                together.add(*f);
            // The N-in-a-row runs are skipped under --no-in-a-row, or once the one-command run has
            // failed.
            if (parser.isSet(noRowOption) || !failure.isEmpty())
                continue;
            // Wall and CPU times add up over the N sequential runs. Peak is the largest single
            // run's peak, because the runs never overlap.
            Figures sum;
            for (const QString &port : ports) {
                const auto f = runProgram(dir.path(), logArgs + QStringList{port}, 1, &failure);
                // A failed run has set failure; the partial sum is then discarded below.
                if (!f)
                    break;
                sum.wallMs += f->wallMs;
                sum.cpuMs += f->cpuMs;
                sum.peakKb = qMax(sum.peakKb, f->peakKb);
            }
            if (failure.isEmpty())
                inRow.add(sum);
        }
        // A failing size prints one "failed" row and makes the exit code 1, but the remaining
        // sizes are still measured.
        if (!failure.isEmpty()) {
            out << QStringLiteral("%1 | failed: %2\n").arg(n, 4).arg(failure);
            allOk = false;
            continue;
        }
        peakMedian.insert(n, median(together.peak));
        // arg(n, 4) right-aligns N in four columns; the -24 widths left-align each figure to the
        // header's columns.
        out << QStringLiteral("%1 | one command | %2 | %3 | %4\n")
                   .arg(n, 4)
                   .arg(minMedianMax(together.wall), -24)
                   .arg(minMedianMax(together.cpu), -24)
                   .arg(minMedianMax(together.peak));
        // The list is empty under --no-in-a-row, and then the row is omitted.
        if (!inRow.wall.isEmpty())
            out << QStringLiteral("%1 | %2 | %3 | %4 | %5\n")
                       .arg(n, 4)
                       .arg(QStringLiteral("%1 in a row").arg(n), -11)
                       .arg(minMedianMax(inRow.wall), -24)
                       .arg(minMedianMax(inRow.cpu), -24)
                       .arg(minMedianMax(inRow.peak));
        out.flush();
    }
    // Needs two distinct sizes. The slope is the change in median peak divided by the change in N:
    // 30000 KiB at N=1 and 36300 KiB at N=64 give 6300 / 63 = 100 KiB per port.
    if (peakMedian.size() >= 2) {
        const int first = peakMedian.firstKey(), last = peakMedian.lastKey();
        out << QStringLiteral("\nmemory per port (one command, median peak RSS from N=%1 to N=%2): %3 KiB\n")
                   .arg(first)
                   .arg(last)
                   .arg((peakMedian.last() - peakMedian.first()) / (last - first), 0, 'f', 0);
    }
    // Nonzero when any size failed.
    return allOk ? 0 : 1;
}
