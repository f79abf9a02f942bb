/*
 * Orders device names naturally and keeps the map of COM numbers current as devices come and go.
 * naturalLess walks both strings side by side, comparing digit runs by value and other characters
 * one by one. update first keeps or drops each bound entry against the devices present, then gives
 * every device it does not know a number, so a kept device never changes number.
 */
#include "link/portmap.h"

bool PortMap::naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Compare digit runs by value: drop leading zeros, then longer is larger.
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            // Leading zeros are dropped but one digit always stays, so "000" compares as "0".
            while (da.size() > 1 && da.front() == QLatin1Char('0'))
                da = da.mid(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0'))
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a.at(i) != b.at(j))
                return a.at(i) < b.at(j);
            ++i;
            ++j;
        }
    }
    // When one string runs out, the one with fewer characters left sorts first; equal remainders
    // give false, so "COM07" and "COM7" sort as equal.
    return a.size() - i < b.size() - j;
}

PortMap::Change PortMap::update(const QList<Entry> &present, const std::function<int(const Entry &)> &fixedNumber)
{
    Change change;
    QStringList devices;
    for (const Entry &e : present)
        devices.append(e.device);
    for (auto it = entries_.begin(); it != entries_.end();) {
        const qsizetype i = devices.indexOf(it->device);
        // An instance of 0 on either side counts as a match, so only two known and different
        // instances mark another device at the same path.
        if (i >= 0 && (present.at(i).instance == it->instance || !present.at(i).instance || !it->instance)) {
            // A map bound by hand knows no instance: it learns it here.
            const quint64 instance = it->instance ? it->instance : present.at(i).instance;
            *it = present.at(i);
            it->instance = instance;
            ++it;
        } else {
            change.removed.append(it.key());
            it = entries_.erase(it);
        }
    }
    // Built after the removals, so a path whose instance changed counts as new below and is added
    // again.
    QStringList known;
    for (const Entry &e : std::as_const(entries_))
        known.append(e.device);
    // next is never reset: numbers are only taken in this loop. With 1 and 3 bound, two new
    // devices take 2 and then 4.
    int next = 1;
    for (const Entry &e : present) {
        if (known.contains(e.device))
            continue;
        int number = fixedNumber ? fixedNumber(e) : 0;
        // A fixed number that is already taken falls back to the lowest free one.
        if (number <= 0 || entries_.contains(number)) {
            while (entries_.contains(next))
                ++next;
            number = next;
        }
        entries_.insert(number, e);
        known.append(e.device);
        change.added.append(number);
    }
    // removed is already ascending because the QMap is walked in key order; added may come out of
    // order from fixedNumber.
    std::sort(change.added.begin(), change.added.end());
    return change;
}
