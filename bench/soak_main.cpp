// velmora-soak: Save after Save against the simulated tracker, with answers
// of every kind (good, late, short, long, echo, garbage, silence, split, the
// device vanishing, after which the window is built anew), watching the live
// heap: it fails when the heap grows by more than a bound between a tenth of
// the cycles and the end, or when a Save is never judged. Whether each
// judgement is right is tst_save's business. Built with sanitizers by
// `bash tools/dev.sh soak [cycles]`, where LeakSanitizer adds what is
// unreachable at exit.
#include "app/mainwindow.h"
#include "bench/procstatus.h"
#include "link/portlock.h"
#include "tests/support/messagecatcher.h"
#include "simtracker/simtracker.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>
#include <memory>

// Live heap bytes as the sanitizer allocator counts them, when it is there:
// the resident size of a sanitized process also holds its quarantine of freed blocks.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

double liveHeapMiB()
{
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes() / 1048576.0;
    return mallinfo2().uordblks / 1048576.0;
}

double residentMiB(const char *field) { return procStatusKb(field) / 1024.0; }

enum class Kind { Good, Split, Late, Short, Long, Echo, Garbage, Silence, Vanish };

// Vanish last: the heap is sampled after it, each time with no window.
const Kind Kinds[] = {Kind::Good, Kind::Split,   Kind::Late,    Kind::Short, Kind::Long,
                      Kind::Echo, Kind::Garbage, Kind::Silence, Kind::Vanish};

SimTracker::Options optionsFor(Kind kind)
{
    SimTracker::Options o;
    switch (kind) {
    case Kind::Good:
        break;
    case Kind::Split:
        o.pieces = 3;
        o.pauseMs = 60;
        break;
    case Kind::Late:
        o.delayMs = 700;  // well past the 500 ms window, even on a busy machine
        break;
    case Kind::Short:
        o.imei = "1234567";
        break;
    case Kind::Long:
        o.reply = SimTracker::Reply::ImeiCrLf;
        break;
    case Kind::Echo:
        o.reply = SimTracker::Reply::Echo;
        break;
    case Kind::Garbage:
        o.reply = SimTracker::Reply::Garbage;
        break;
    case Kind::Silence:
    case Kind::Vanish:
        o.reply = SimTracker::Reply::Silence;
        break;
    }
    return o;
}

}  // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform says this for every message box; it says nothing about the program.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            previous(type, context, text);
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    const QCommandLineOption cyclesOption(QStringLiteral("cycles"), QStringLiteral("Saves to make."),
                                          QStringLiteral("n"), QStringLiteral("1000"));
    // Sampled with no window, like with like, the live heap moves by a few
    // KiB over hundreds of Saves. The bound lets through 64 KiB and 64 bytes
    // per Save after that; a MainWindow, a port, a timer or a reply buffer kept
    // per Save or per window goes past it.
    const QCommandLineOption growthOption(
        QStringLiteral("max-heap-growth"),
        QStringLiteral("Live heap growth allowed, in KiB (default: 64 + 1/16 per Save)."),
        QStringLiteral("KiB"));
    const QCommandLineOption traceOption(QStringLiteral("trace-heap"),
                                         QStringLiteral("Print the live heap each time it is sampled."));
    parser.addOption(cyclesOption);
    parser.addOption(growthOption);
    parser.addOption(traceOption);
    parser.addHelpOption();
    parser.process(app);
    bool ok = false, growthOk = true;
    const int cycles = parser.value(cyclesOption).toInt(&ok);
    const double maxGrowthMiB = parser.isSet(growthOption)
                                    ? parser.value(growthOption).toDouble(&growthOk) / 1024.0
                                    : (64.0 + cycles / 16.0) / 1024.0;
    const bool traceHeap = parser.isSet(traceOption);
    if (!ok || cycles < 2 * int(std::size(Kinds)) || !growthOk || maxGrowthMiB < 0) {
        QTextStream(stderr) << "--cycles takes a number of at least " << 2 * std::size(Kinds)
                            << " (two windows' worth), --max-heap-growth a number of KiB\n";
        return 2;
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    // The port's lock file goes to the run's own folder, as in the tests.
    PortLock::setDirectories({dir.path()});
    MessageCatcher messages;
    std::unique_ptr<SimTracker> tracker;
    std::unique_ptr<MainWindow> form;
    QEventLoop loop;
    // Every Save ends in a judgement within the window; ten times that is a hang.
    QTimer hang;
    hang.setSingleShot(true);
    hang.setInterval(5000);
    QObject::connect(&hang, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool judged = false;
    int unjudged = 0, rebuilt = 0;
    double residentAtTenth = -1, heapAtTenth = -1, heapAtEnd = -1;
    QTextStream out(stdout);
    QElapsedTimer clock;
    clock.start();

    for (int i = 0; i < cycles; ++i) {
        const Kind kind = Kinds[i % std::size(Kinds)];
        if (!form) {
            // A vanished device takes its COM number with it: start afresh,
            // which also puts start-up and tear-down into the soak.
            tracker = std::make_unique<SimTracker>();
            if (!tracker->openPty())
                qFatal("cannot create a pseudo-terminal");
            PortMap map;
            map.bind(1, {tracker->devicePath(), QString()});
            form = std::make_unique<MainWindow>(map);
            QObject::connect(form.get(), &MainWindow::replyJudged, &loop, [&] {
                judged = true;
                loop.quit();
            });
            ++rebuilt;
        }
        tracker->setOptions(optionsFor(kind));
        QMetaObject::Connection vanish;
        if (kind == Kind::Vanish)
            vanish = QObject::connect(tracker.get(), &SimTracker::lineReceived, tracker.get(),
                                      &SimTracker::vanish, Qt::QueuedConnection);
        judged = false;
        QTimer::singleShot(0, form->findChild<QPushButton *>(QStringLiteral("saveButton")),
                           &QPushButton::click);
        hang.start();
        loop.exec();
        hang.stop();
        messages.seen.clear();  // the soak's own record would grow with every message
        if (!judged) {
            ++unjudged;
            out << "cycle " << i << ": Save never judged" << Qt::endl;
        }
        if (kind == Kind::Vanish) {
            QObject::disconnect(vanish);
            form.reset();
            tracker.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Sampled with no window and no port, so that samples compare like with like.
            const double heap = liveHeapMiB();
            if (traceHeap)
                out << "cycle " << i << ": live heap " << heap << " MiB" << Qt::endl;
            if (heapAtTenth < 0 && i + 1 >= cycles / 10) {
                heapAtTenth = heap;
                residentAtTenth = residentMiB("VmRSS:");
            } else {
                heapAtEnd = heap;
            }
        }
    }
    const double residentAtEnd = residentMiB("VmRSS:");
    form.reset();
    tracker.reset();
    QDir::setCurrent(QDir::rootPath());

    const double growth = heapAtEnd - heapAtTenth;
    const bool heapOk = heapAtTenth >= 0 && heapAtEnd >= 0 && growth <= maxGrowthMiB;
    out << QStringLiteral("cycles %1, Saves never judged %2, windows built %3, %4 s\n")
               .arg(cycles)
               .arg(unjudged)
               .arg(rebuilt)
               .arg(clock.elapsed() / 1000.0, 0, 'f', 1);
    out << QStringLiteral("live heap: %1 MiB after a tenth of the cycles, %2 MiB at the end: %3 MiB more, %4 "
                          "allowed%5\n")
               .arg(heapAtTenth, 0, 'f', 2)
               .arg(heapAtEnd, 0, 'f', 2)
               .arg(growth, 0, 'f', 3)
               .arg(maxGrowthMiB, 0, 'f', 3)
               .arg(heapOk ? QString() : QStringLiteral(": TOO MUCH"));
    out << QStringLiteral(
               "resident memory: %1 MiB after a tenth of the cycles, %2 MiB at the end, peak %3 MiB\n")
               .arg(residentAtTenth, 0, 'f', 1)
               .arg(residentAtEnd, 0, 'f', 1)
               .arg(residentMiB("VmHWM:"), 0, 'f', 1);
    out.flush();
    return unjudged == 0 && heapOk ? 0 : 1;
}
