#pragma once

#include <QString>
#include <QStringList>

#include <array>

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
    using Field = QString TrackerSettings::*;
    // The values in file order: the file, the line and the window all go by
    // this one table, so that no list of them can fall out of step.
    static const std::array<Field, FieldCount> Fields;

    // The values used when there is no settings file.
    static TrackerSettings defaults();

    // The values in file order, and back; missing values keep their defaults.
    QStringList toList() const;
    static TrackerSettings fromList(const QStringList &values);

    friend bool operator==(const TrackerSettings &a, const TrackerSettings &b)
    {
        for (Field f : Fields) {
            if (a.*f != b.*f)
                return false;
        }
        return true;
    }
    friend bool operator!=(const TrackerSettings &a, const TrackerSettings &b) { return !(a == b); }
};

inline const std::array<TrackerSettings::Field, TrackerSettings::FieldCount> TrackerSettings::Fields = {
    &TrackerSettings::PhoneNum1, &TrackerSettings::PhoneNum2,    &TrackerSettings::PhoneNum3,
    &TrackerSettings::GPRSAPN,   &TrackerSettings::IPadres,      &TrackerSettings::MyPort,
    &TrackerSettings::GPRSlogin, &TrackerSettings::GPRSpassword,
};

// A documentation-range address stands in for the maker's server until the
// operator types the real one.
inline constexpr char DefaultServerAddress[] = "203.0.113.10";
