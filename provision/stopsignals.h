#pragma once

#include <QObject>

namespace Provision {

// What asks a run to stop, delivered on the event loop as a signal number:
// Ctrl+C, SIGTERM and SIGHUP (the terminal closed); on Windows Ctrl+C
// (SIGINT), and Ctrl+Break or a console closed (SIGTERM). Each ends the run
// after the trackers in hand, with their rows (and the summary of a watch or
// of several ports). On Unix a signal that was ignored at the start (nohup)
// stays ignored.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;
    bool installed() const { return installed_; }

signals:
    void received(int signalNumber);

private:
    bool installed_ = false;
};

}  // namespace Provision
