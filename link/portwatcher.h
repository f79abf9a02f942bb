#pragma once

#include "link/portmap.h"
#include "link/portsource.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

// Keeps a port map up to date with its source while the program runs: a
// device plugged in later takes a free COM number, one that goes frees its
// number, and every other number keeps naming its device.
class PortWatcher : public QObject
{
    Q_OBJECT

public:
    PortWatcher(const PortMap &ports, PortSource source, QObject *parent = nullptr);
    ~PortWatcher() override;

    const PortMap &ports() const { return ports_; }

    // Lists the devices now and brings the map up to them.
    void look();

signals:
    // After every look, even one that changed nothing: a port that could not
    // be opened may open now. Numbers in ascending order.
    void looked(const QList<int> &added, const QList<int> &removed);

private:
    void arm();
    void onChange();

    PortMap ports_;
    PortSource source_;
    QFileSystemWatcher watcher_;
    std::unique_ptr<QObject> notifier_;
};
