#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <ctime>

// What the benchmark programs share: the middle and the spread of a set of
// figures, and the clock they read.

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "min / median / max" of a set of figures; "-" for none.
inline QString minMedianMax(const QList<double> &v, int precision = 0)
{
    if (v.isEmpty())
        return QStringLiteral("-");
    return QStringLiteral("%1 / %2 / %3")
        .arg(*std::min_element(v.begin(), v.end()), 0, 'f', precision)
        .arg(median(v), 0, 'f', precision)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', precision);
}

inline qint64 monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
