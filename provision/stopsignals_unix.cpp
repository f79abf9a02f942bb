// The stop signals through a self-pipe: the handler only writes a byte.
// SIGHUP (the terminal closed) stops a run as SIGTERM does: the trackers in
// hand are judged and logged, and what can no longer be shown is lost
// quietly (a write to a hung-up terminal fails with EIO, into a closed pipe
// with EPIPE); the log is the record.
#include "stopsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Provision {

namespace {
int signalPipe[2] = {-1, -1};
constexpr int StopNumbers[] = {SIGINT, SIGTERM, SIGHUP};
unsigned caught = 0;  // a bit for each of them handled here

extern "C" void onStopSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    // A reader that has gone (| head, a closed terminal) must not end the
    // program between a tracker's configuration and its row in the log.
    ::signal(SIGPIPE, SIG_IGN);
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    installed_ = true;
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1)
            emit received(int(byte));
    });
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : StopNumbers) {
        // A signal ignored by whoever started the program stays ignored: under
        // nohup a watch outlives its terminal, as asked.
        struct sigaction before
        {
        };
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
        caught |= 1u << number;
    }
}

StopSignals::~StopSignals()
{
    for (const int number : StopNumbers) {
        if (caught & (1u << number))
            ::signal(number, SIG_DFL);
    }
}

}  // namespace Provision
