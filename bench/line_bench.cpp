// velmora-line-bench: the open and the round trip (the line out, the 15
// characters back) of the one line interface, on a simulated tracker's
// pseudo-terminal opened here (SerialLine) and on the same kind of tracker
// behind a ser2net on 127.0.0.1 (NetworkLine, rfc2217://), interleaved, --runs
// times each (default 200). Prints min/median/max in milliseconds. Needs
// ser2net on PATH or in /usr/sbin; the trackers are served from this
// process's event loop.
#include "bench/stats.h"
#include "bench/waitfor.h"
#include "link/networkline.h"
#include "link/serialline.h"
#include "link/trackerline.h"
#include "simtracker/simtracker.h"
#include "tests/ser2net.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

struct Figures
{
    double openMs = 0;
    double roundTripMs = 0;
};

std::optional<Figures> once(Line &line, const QString &port, SimTracker &tracker)
{
    const QByteArray sent = TrackerLine::line(TrackerSettings::defaults());
    QByteArray reply;
    std::optional<PortStatus> status;
    const auto opened = QObject::connect(&line, &Line::opened, [&](const PortStatus &s) { status = s; });
    const auto received = QObject::connect(&line, &Line::received, [&] { reply += line.readAll(); });
    Figures f;
    QElapsedTimer clock;
    clock.start();
    line.openPort(port, TrackerLineSettings);
    const bool open =
        waitFor([&] { return status.has_value(); }, 10000) && status->kind == PortStatus::Kind::Free;
    f.openMs = double(clock.nsecsElapsed()) / 1e6;
    bool answered = false;
    if (open) {
        clock.restart();
        answered = line.write(sent, 5000).ok
                   && waitFor([&] { return reply.size() >= TrackerLine::ImeiLength; }, 5000);
        f.roundTripMs = double(clock.nsecsElapsed()) / 1e6;
    }
    QObject::disconnect(opened);
    QObject::disconnect(received);
    // The next open finds the tracker at rest, its pseudo-terminal closed
    // again (ser2net ends its session after the client has gone).
    bool closed = false;
    const auto rest = QObject::connect(&tracker, &SimTracker::portClosed, [&] { closed = true; });
    line.close();
    waitFor([&] { return closed; }, 2000);
    QObject::disconnect(rest);
    if (!answered)
        return std::nullopt;
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Opens and round trips of each line"),
                            QStringLiteral("n"), QStringLiteral("200"));
    parser.addOption(runs);
    parser.process(app);
    const int n = qMax(1, parser.value(runs).toInt());
    QTextStream out(stdout);

    SimTracker local;
    SimTracker served;
    Ser2net server;
    if (!local.openPty() || !served.openPty() || !server.start(served.ptyPath())) {
        out << "cannot set up the trackers or ser2net\n";
        return 1;
    }
    SerialLine serial;
    NetworkLine network;
    QList<double> serialOpen, serialTrip, netOpen, netTrip;
    for (int i = 0; i < n; ++i) {
        const std::optional<Figures> s = once(serial, local.ptyPath(), local);
        const std::optional<Figures> t = once(network, server.url(), served);
        if (!s || !t) {
            out << "run " << i << ": no answer on the " << (s ? "network" : "local") << " line\n";
            return 1;
        }
        serialOpen << s->openMs;
        serialTrip << s->roundTripMs;
        netOpen << t->openMs;
        netTrip << t->roundTripMs;
    }
    const auto row = [&](const char *what, const QList<double> &v) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        out << qSetFieldWidth(36) << Qt::left << what << qSetFieldWidth(0) << QString::number(*low, 'f', 3)
            << "  " << QString::number(median(v), 'f', 3) << "  " << QString::number(*high, 'f', 3) << '\n';
    };
    out << "ms, " << n << " runs each, interleaved               min    median  max\n";
    row("open, local pseudo-terminal", serialOpen);
    row("open, rfc2217:// (ser2net)", netOpen);
    row("round trip, local pseudo-terminal", serialTrip);
    row("round trip, rfc2217:// (ser2net)", netTrip);
    return 0;
}
