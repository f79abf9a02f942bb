// velmora-soak: Save after Save against the simulated tracker, with answers
// of every kind (good, late, short, long, echo, garbage, silence, split, the
// device vanishing), checking each judgement and watching memory. Built with
// sanitizers by `bash tools/dev.sh soak [cycles]`.
#include "app/form1.h"
#include "bench/procstatus.h"
#include "tools/messagecatcher.h"
#include "tools/simtracker.h"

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

double residentMiB(const char *field)
{
    return procStatusKb(field) / 1024.0;
}

enum class Kind { Good, Split, Late, Short, Long, Echo, Garbage, Silence, Vanish };

struct Case
{
    Kind kind;
    const char *name;
    bool imeiExpected;
};

const Case Cases[] = {
    {Kind::Good, "good", true},       {Kind::Split, "split", true},
    {Kind::Late, "late", false},      {Kind::Short, "short", false},
    {Kind::Long, "long", false},      {Kind::Echo, "echo", false},
    {Kind::Garbage, "garbage", false}, {Kind::Silence, "silence", false},
    {Kind::Vanish, "vanish", false},
};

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

} // namespace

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
    const QCommandLineOption cyclesOption(QStringLiteral("cycles"), QStringLiteral("Saves to make."), QStringLiteral("n"), QStringLiteral("1000"));
    parser.addOption(cyclesOption);
    parser.addHelpOption();
    parser.process(app);
    const int cycles = parser.value(cyclesOption).toInt();

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    MessageCatcher messages;
    std::unique_ptr<SimTracker> tracker;
    std::unique_ptr<Form1> form;
    QEventLoop loop;
    bool lastImei = false;
    int wrong = 0, rebuilt = 0;
    double residentAtTenth = 0, heapAtTenth = 0;
    QTextStream out(stdout);
    QElapsedTimer clock;
    clock.start();

    for (int i = 0; i < cycles; ++i) {
        const Case &c = Cases[i % std::size(Cases)];
        if (!form) {
            // A vanished device takes its COM number with it: start afresh,
            // which also puts start-up and tear-down into the soak.
            tracker = std::make_unique<SimTracker>();
            if (!tracker->openPty())
                qFatal("cannot create a pseudo-terminal");
            PortMap map;
            map.bind(1, {tracker->devicePath(), QString()});
            form = std::make_unique<Form1>(map);
            QObject::connect(form.get(), &Form1::replyJudged, &loop, [&](bool imei) {
                lastImei = imei;
                loop.quit();
            });
            ++rebuilt;
        }
        tracker->setOptions(optionsFor(c.kind));
        QMetaObject::Connection vanish;
        if (c.kind == Kind::Vanish)
            vanish = QObject::connect(tracker.get(), &SimTracker::lineReceived, tracker.get(),
                                      &SimTracker::vanish, Qt::QueuedConnection);
        const qsizetype seenBefore = messages.seen.size();
        QTimer::singleShot(0, form->findChild<QPushButton *>(QStringLiteral("Command2")), &QPushButton::click);
        loop.exec();
        const bool messageShown = messages.seen.size() == seenBefore + 1;
        if (lastImei != c.imeiExpected || messageShown == c.imeiExpected) {
            ++wrong;
            out << "cycle " << i << " (" << c.name << "): unexpected judgement" << Qt::endl;
        }
        if (c.kind == Kind::Vanish) {
            QObject::disconnect(vanish);
            form.reset();
            tracker.reset();
        }
        if (i + 1 == qMax(1, cycles / 10)) {
            residentAtTenth = residentMiB("VmRSS:");
            heapAtTenth = liveHeapMiB();
        }
    }
    const double heapAtEnd = liveHeapMiB(), residentAtEnd = residentMiB("VmRSS:");
    form.reset();
    tracker.reset();
    QDir::setCurrent(QDir::rootPath());

    out << QStringLiteral("cycles %1, wrong judgements %2, windows built %3, %4 s\n")
               .arg(cycles).arg(wrong).arg(rebuilt).arg(clock.elapsed() / 1000.0, 0, 'f', 1);
    out << QStringLiteral("live heap: %1 MiB after a tenth of the cycles, %2 MiB at the end\n")
               .arg(heapAtTenth, 0, 'f', 2).arg(heapAtEnd, 0, 'f', 2);
    out << QStringLiteral("resident memory: %1 MiB after a tenth of the cycles, %2 MiB at the end, peak %3 MiB\n")
               .arg(residentAtTenth, 0, 'f', 1).arg(residentAtEnd, 0, 'f', 1).arg(residentMiB("VmHWM:"), 0, 'f', 1);
    out.flush();
    return wrong == 0 ? 0 : 1;
}
