#pragma once

#include <QObject>

namespace Provision {

// What asks a run to stop, delivered on the event loop as a signal number:
// Ctrl+C and SIGTERM; on Windows Ctrl+C (SIGINT), and Ctrl+Break or a console
// closed (SIGTERM).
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
