#include "fleet.h"

#include "link/comname.h"
#include "link/networkport.h"
#include "link/portwatcher.h"
#include "ports.h"

#include <QFileInfo>

namespace Provision {

Fleet::Fleet(const QStringList &ports, bool newDevices, const QString &newDevicesDir,
             const PortMap &systemPorts, Batch *batch, QObject *parent)
    : QObject(parent), ports_(ports), newDevicesFollowed_(newDevices), newDevicesDir_(newDevicesDir),
      systemPorts_(systemPorts), batch_(batch)
{}

Fleet::~Fleet() = default;

Fleet::Followed &Fleet::add(const QString &port, PortWatcher *watcher)
{
    Followed followed;
    followed.follower = std::make_unique<PortFollower>(port, batch_);
    followed.watcher = watcher;
    followed.comNumber = comNumber(port).value_or(0);
    connect(followed.follower.get(), &PortFollower::finished, this, &Fleet::onFollowerFinished);
    followers_.push_back(std::move(followed));
    return followers_.back();
}

PortWatcher *Fleet::watch(PortWatcher *watcher)
{
    watcher->setParent(this);
    connect(watcher, &PortWatcher::looked, this,
            [this, watcher](const QList<int> &added, const QList<int> &removed) {
                onLooked(watcher, added, removed);
            });
    return watcher;
}

PortWatcher *Fleet::systemWatcher()
{
    // As the window does: the map taken at the start, then only brought up to date.
    if (!system_)
        system_ = watch(new PortWatcher(systemPorts_, PortSource::system()));
    return system_;
}

void Fleet::start()
{
    if (!batch_->watch) {
        // Every follower is there before any can end: a port that fails at
        // once must not end the run under the others.
        for (const QString &port : std::as_const(ports_))
            add(port, nullptr);
        const PortMap &map = systemPorts_;
        for (const Followed &f : followers_) {
            const QString &port = f.follower->port();
            // A network port is looked at by its open: its server says whether the device is there.
            if (f.comNumber ? map.contains(f.comNumber) : isNetworkPortName(port) || QFileInfo::exists(port))
                f.follower->appeared(f.comNumber ? map.entry(f.comNumber) : PortMap::Entry{port, {}, 0, {}});
            else
                f.follower->missing();
        }
        return;
    }

    QStringList paths, network;
    for (const QString &port : std::as_const(ports_)) {
        if (isNetworkPortName(port)) {
            network.append(port);
        } else if (comNumber(port)) {
            add(port, systemWatcher());
            printErr(tr("%1 — номер порта, как в окне Velmora и в velmora-provision --list; "
                        "устройство, подключённое позже, получает наименьший свободный номер")
                         .arg(port.toUpper()));
        } else {
            paths.append(port);
        }
        printErr(tr("Ожидание трекера на %1 (Ctrl+C — завершить)…").arg(port));
    }
    if (!paths.isEmpty()) {
        // Empty at first: the first look finds the named devices there now.
        named_ = watch(new PortWatcher(PortMap(), PortSource::paths(paths)));
        for (const QString &port : std::as_const(paths))
            add(port, named_);
    }
    // A network port's server says whether its device is there: its follower asks it.
    for (const QString &port : std::as_const(network))
        add(port, nullptr);
    if (newDevicesFollowed_) {
        const QStringList systemFolders = PortSource::system().directories;
        if (newDevicesDir_.isEmpty() || systemFolders.contains(newDevicesDir_)) {
            newDevices_ = systemWatcher();
        } else {
            // What is there now is left alone unless named.
            const PortSource source = PortSource::directory(newDevicesDir_);
            PortMap present;
            present.update(source.list());
            newDevices_ = watch(new PortWatcher(present, source));
        }
        // Windows' ports are in no folder.
        const QString where =
            newDevicesDir_.isEmpty() ? systemFolders.join(QStringLiteral(", ")) : newDevicesDir_;
        printErr(where.isEmpty() ? tr("Ожидание новых последовательных портов (Ctrl+C — завершить)…")
                                 : tr("Ожидание новых устройств в %1 (Ctrl+C — завершить)…").arg(where));
    }
    // The named ports there now are trackers too, once they have stayed the settle time.
    for (Followed &f : followers_) {
        if (f.comNumber && system_->ports().contains(f.comNumber)) {
            f.number = f.comNumber;
            f.follower->appeared(system_->ports().entry(f.comNumber));
        }
    }
    if (named_)
        named_->look();
    // A device may have come or gone since the map was taken.
    if (system_)
        system_->look();
    for (const Followed &f : followers_) {
        if (isNetworkPortName(f.follower->port()))
            f.follower->watchNetwork();
    }
}

bool Fleet::isNamed(const QString &device) const
{
    const PortMap map = system_ ? system_->ports() : PortMap();
    const QString key = deviceKey(device, map);
    for (const QString &port : ports_) {
        if (deviceKey(port, map) == key)
            return true;
    }
    return false;
}

void Fleet::onLooked(PortWatcher *watcher, const QList<int> &added, const QList<int> &removed)
{
    if (stopping_ || ended_)
        return;
    for (Followed &f : followers_) {
        if (f.watcher == watcher && f.number && removed.contains(f.number)) {
            f.number = 0;
            f.follower->gone();
        }
    }
    for (const int n : added) {
        const PortMap::Entry entry = watcher->ports().entry(n);
        Followed *followed = nullptr;
        for (Followed &f : followers_) {
            // COMn by its number, a path by its name.
            if (f.watcher == watcher
                && (f.comNumber ? f.comNumber == n : f.follower->port() == entry.device)) {
                followed = &f;
                break;
            }
        }
        if (!followed && watcher == newDevices_ && watcher != nullptr) {
            // A device that a port named on the command line leads to is that port's.
            if (isNamed(entry.device))
                continue;
            followed = &add(entry.device, watcher);
        }
        if (!followed)
            continue;
        followed->number = n;
        followed->follower->appeared(entry);
    }
}

void Fleet::stop()
{
    if (stopping_)
        return;
    stopping_ = true;
    for (const Followed &f : followers_)
        f.follower->stop();
    onFollowerFinished();
}

void Fleet::onFollowerFinished()
{
    if (ended_)
        return;
    if (batch_->logFailed() && !stopping_) {
        stop();
        return;
    }
    // A watch goes on until it is stopped.
    if (batch_->watch && !stopping_)
        return;
    for (const Followed &f : followers_) {
        if (!f.follower->ended())
            return;
    }
    ended_ = true;
    if (batch_->watch || followers_.size() > 1)
        batch_->printSummary();
    emit done(batch_->worst());
}

}  // namespace Provision
