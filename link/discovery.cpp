/*
 * Probes the devices of the port map to learn which open with the tracker's line settings.
 * discoverPorts probes the mapped numbers up to HighestListedCom in parallel and blocks until
 * every probe returns. PortDiscovery runs probes without blocking: start() files each under a
 * fresh ticket in inHand_, and ended() runs on the object's thread when the probe thread finishes.
 * Only a result whose ticket still matches is recorded in found_ and signalled. noPortReport turns
 * the results into Save's message.
 */
#include "link/discovery.h"

#include "link/comname.h"
#include "link/serialline.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

QList<ProbedPort> discoverPorts(const PortMap &ports) { return discoverPorts(ports, probeDevice); }

// The list is not resized once the threads start, so each thread's reference to its own ProbedPort
// stays valid; each thread writes only that element.
QList<ProbedPort> discoverPorts(const PortMap &ports, const Probe &probe)
{
    QList<ProbedPort> probed;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int n = 1; n <= HighestListedCom; ++n) {
        if (ports.contains(n))
            probed.append({n, PortStatus()});
    }
    // One port alone costs no thread (about a millisecond to start).
    if (probed.size() == 1) {
        probed.first().status = probe(ports.entry(probed.first().comNumber).device);
        return probed;
    }
    // A QThread, not a bare one: the serial line's notifiers need its event dispatcher.
    for (ProbedPort &port : probed) {
        // The device is copied into the lambda, while port and probe are referenced; both outlive
        // the thread because every thread is waited for before the list is returned.
        threads.push_back(std::unique_ptr<QThread>(QThread::create(
            [&port, &probe, device = ports.entry(port.comNumber).device] { port.status = probe(device); })));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        thread->wait();
    return probed;
}

PortDiscovery::PortDiscovery(Probe probe, QObject *parent) : QObject(parent), probe_(std::move(probe)) {}

PortDiscovery::~PortDiscovery()
{
    // Each probe still listed is joined before it is deleted, so no running thread object is
    // destroyed.
    for (QThread *thread : std::as_const(threads_)) {
        thread->wait();
        delete thread;
    }
}

void PortDiscovery::discover(const PortMap &ports) { found_ = discoverPorts(ports, probe_); }

void PortDiscovery::probe(const PortMap &ports, const QList<int> &numbers)
{
    for (const int n : numbers) {
        if (n > HighestListedCom || !ports.contains(n))
            continue;
        const PortMap::Entry entry = ports.entry(n);
        const auto it = inHand_.find(n);
        // The same device and instance are already being probed, so only a rerun is flagged. A
        // different entry under this number gets a new probe, whose ticket outdates the old one.
        if (it != inHand_.end() && it->entry.device == entry.device && it->entry.instance == entry.instance) {
            // What made this probe ask (a group given, a program that let
            // go) may have come after the running probe's open.
            it->again = true;
            continue;
        }
        start(n, entry);
    }
}

void PortDiscovery::forget(int comNumber)
{
    // With the entry gone, the running probe's ticket matches nothing, so ended() drops its
    // result.
    inHand_.remove(comNumber);
    found_.erase(std::remove_if(found_.begin(), found_.end(),
                                [comNumber](const ProbedPort &p) { return p.comNumber == comNumber; }),
                 found_.end());
}

void PortDiscovery::start(int comNumber, const PortMap::Entry &entry)
{
    // Tickets only grow, so a newer start for a number replaces its entry and outdates any earlier
    // probe of it.
    const quint64 ticket = ++nextTicket_;
    inHand_.insert(comNumber, {ticket, entry, false});
    // Shared with the thread, so the status outlives the lambda and can be read once finished
    // fires.
    auto status = std::make_shared<PortStatus>();
    // A QThread, not a bare one: the serial line's notifiers need its event dispatcher.
    QThread *thread =
        QThread::create([status, probe = probe_, device = entry.device] { *status = probe(device); });
    threads_.append(thread);
    // Emitted on the probe's thread, handled on this one's.
    connect(thread, &QThread::finished, this, [this, thread, comNumber, ticket, status] {
        threads_.removeOne(thread);
        thread->wait();  // past its last signal: returns at once
        delete thread;
        ended(comNumber, ticket, *status);
    });
    thread->start();
}

void PortDiscovery::ended(int comNumber, quint64 ticket, const PortStatus &status)
{
    const auto it = inHand_.find(comNumber);
    // A stale ticket (forgotten or superseded) is dropped without a record or a signal.
    if (it != inHand_.end() && it->ticket == ticket) {
        const InHand done = *it;
        inHand_.erase(it);
        record(comNumber, status);
        emit probed(comNumber, status);
        // A rerun follows only if it was asked for during the probe and the port did not open, and
        // only if no handler of probed() has started a new probe of the number.
        if (done.again && status.kind != PortStatus::Kind::Free && !inHand_.contains(comNumber))
            start(comNumber, done.entry);
    }
    // settled() fires whenever the last thread ends, even when its result was dropped.
    if (threads_.isEmpty())
        emit settled();
}

void PortDiscovery::record(int comNumber, const PortStatus &status)
{
    // found_ stays sorted: the first entry not below comNumber is replaced if it is equal, or the
    // new entry goes before it. With 2 and 5 found, recording 3 goes between them.
    auto it = std::find_if(found_.begin(), found_.end(),
                           [comNumber](const ProbedPort &p) { return p.comNumber >= comNumber; });
    if (it != found_.end() && it->comNumber == comNumber)
        it->status = status;
    else
        found_.insert(it, {comNumber, status});
}

QString noDeviceText()
{
    return QCoreApplication::translate(
        "PortDiscovery", "Последовательные порты не найдены. Подключите трекер кабелем USB; если "
                         "он подключён, проверьте кабель и разъём (кабель только для зарядки не "
                         "передаёт данные).");
}

QString noPortReport(const QList<ProbedPort> &probed)
{
    if (probed.isEmpty()) {
        return QCoreApplication::translate("PortDiscovery",
                                           "COM-порт не выбран. %1 Порт появится в списке сам, перезапускать "
                                           "Velmora не нужно. Ничего не отправлено.")
            .arg(noDeviceText());
    }
    QStringList skipped;
    bool listed = false;
    // Free ports are in the selector, so only the others are named with their reasons; whether any
    // port was listed picks the advice that follows.
    for (const ProbedPort &port : probed) {
        if (port.status.kind == PortStatus::Kind::Free)
            listed = true;
        else
            skipped << comName(port.comNumber) + QStringLiteral(" — ") + port.status.describe();
    }
    if (skipped.isEmpty()) {
        return QCoreApplication::translate(
            "PortDiscovery", "COM-порт не выбран: выберите порт от COM1 до COM9 в списке. Ничего "
                             "не отправлено.");
    }
    if (listed) {
        return QCoreApplication::translate(
                   "PortDiscovery", "COM-порт не выбран. Не открылись:\n%1\n\nИли выберите порт от COM1 "
                                    "до COM9 в списке. Ничего не отправлено.")
            .arg(skipped.join(QLatin1Char('\n')));
    }
    return QCoreApplication::translate(
               "PortDiscovery", "COM-порт не выбран. Не открылись:\n%1\n\nОсвободите порт или исправьте "
                                "права и снова нажмите Save: порт, который откроется, появится в списке. "
                                "Ничего не отправлено.")
        .arg(skipped.join(QLatin1Char('\n')));
}

PortStatus probeDevice(const QString &device)
{
    SerialLine line;
    return line.open(device, TrackerLineSettings);
}
