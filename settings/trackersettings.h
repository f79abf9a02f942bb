#pragma once

#include <QString>
#include <QStringList>

// The eight values the tracker is configured with, in the order of the
// settings file and of the configuration line.
struct TrackerSettings
{
    QString PhoneNum1;
    QString PhoneNum2;
    QString PhoneNum3;
    QString GPRSAPN;
    QString IPadres;
    QString MyPort;
    QString GPRSlogin;
    QString GPRSpassword;

    static constexpr int FieldCount = 8;

    // The values used when there is no settings file.
    static TrackerSettings defaults();

    // The values in file order, and back; missing values keep their defaults.
    QStringList toList() const;
    static TrackerSettings fromList(const QStringList &values);

    friend bool operator==(const TrackerSettings &a, const TrackerSettings &b)
    {
        return a.toList() == b.toList();
    }
    friend bool operator!=(const TrackerSettings &a, const TrackerSettings &b) { return !(a == b); }
};

// A documentation-range address stands in for the maker's server until the
// operator types the real one.
inline constexpr char DefaultServerAddress[] = "203.0.113.10";
