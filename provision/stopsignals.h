#pragma once

#include <QObject>

class QSocketNotifier;

namespace Provision {

// Ctrl+C and SIGTERM, delivered on the event loop.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;
    bool installed() const { return notifier_ != nullptr; }

signals:
    void received(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};

}  // namespace Provision
