// Ctrl+C, Ctrl+Break and the console's closing, delivered on the event loop.
// The system calls the handler on a thread of its own; for a closing console
// it ends the process once the handler returns, so the handler waits there
// (within the system's few seconds) for the run to have written its summary.
#include "stopsignals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <csignal>

#include <windows.h>

namespace Provision {

namespace {
QPointer<StopSignals> receiver;
HANDLE ended = nullptr;  // set when the run is over

BOOL WINAPI onConsoleEvent(DWORD event)
{
    const int number = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    QMetaObject::invokeMethod(
        receiver.data(),
        [number] {
            if (receiver)
                emit receiver->received(number);
        },
        Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(ended, 4000);
    return TRUE;
}
}  // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    receiver = this;
    ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ended && SetConsoleCtrlHandler(onConsoleEvent, TRUE))
        installed_ = true;
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (ended)
        SetEvent(ended);
    receiver = nullptr;
}

}  // namespace Provision
