#pragma once

#include "batch.h"
#include "follower.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class PortWatcher;

namespace Provision {

// The command's ports: a follower each, all in this event loop, and with new
// devices a follower for every serial device that appears after the start.
// Devices are followed through the window's own port watcher: COMn through
// the system's ports as the window numbers them, named paths through a
// source of those paths, new devices through their directory's. Ends when
// every follower has ended, with the batch's status.
class Fleet : public QObject
{
    Q_OBJECT

public:
    // newDevices: new devices are followed too; newDevicesDir where they are
    // looked for: empty for the system's serial ports (so is the system's
    // own device folder, /dev), any other directory (/dev/serial/by-id) for
    // every entry, its name being what the device shows of itself.
    // systemPorts: the system's ports as taken at the start (COMn).
    Fleet(const QStringList &ports, bool newDevices, const QString &newDevicesDir, const PortMap &systemPorts,
          Batch *batch, QObject *parent = nullptr);
    ~Fleet() override;

    void start();
    void stop();

signals:
    void done(int status);

private:
    // A follower and where its devices come from.
    struct Followed
    {
        std::unique_ptr<PortFollower> follower;
        PortWatcher *watcher = nullptr;  // none without a watch
        int comNumber = 0;               // COMn: n, always followed; a path: 0
        int number = 0;                  // the watcher's number of the device followed now; 0: none
    };

    Followed &add(const QString &port, PortWatcher *watcher);
    PortWatcher *systemWatcher();
    PortWatcher *watch(PortWatcher *watcher);
    void onLooked(PortWatcher *watcher, const QList<int> &added, const QList<int> &removed);
    bool isNamed(const QString &device) const;
    void onFollowerFinished();

    QStringList ports_;
    bool newDevicesFollowed_;
    QString newDevicesDir_;
    PortMap systemPorts_;
    Batch *batch_;
    std::vector<Followed> followers_;
    PortWatcher *system_ = nullptr;      // COMn, and new serial ports of the system
    PortWatcher *named_ = nullptr;       // the paths named
    PortWatcher *newDevices_ = nullptr;  // new devices: system_, or their directory's
    bool stopping_ = false;
    bool ended_ = false;
};

}  // namespace Provision
