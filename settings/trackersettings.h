#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The eight values the tracker is configured with, in the order of the
// settings file and of the configuration line.
struct TrackerSettings
{
    QString phone1;
    QString phone2;
    QString phone3;
    QString apn;
    QString serverAddress;
    QString serverPort;
    QString login;
    QString password;

    static constexpr int FieldCount = 8;
    using Field = QString TrackerSettings::*;
    struct FieldEntry
    {
        Field value;
        const char *label;   // UTF-8: the box's label in the window, for messages to the operator
        const char *column;  // UTF-8: the plain name of the value, e.g. the log's column heading
    };
    // The values in file order: the file, the line, the window and the log
    // all go by this one table, so that no list of them can fall out of step.
    static const std::array<FieldEntry, FieldCount> Fields;
    // The label the window shows beside the box ("#1", "Server", "Password").
    static QString labelOf(Field value);
    // The value's plain name in Russian ("Номер 1", "Адрес сервера", "Пароль").
    static QString columnOf(Field value);

    // The values used when there is no settings file.
    static TrackerSettings defaults();

    // The values in file order, and back; missing values keep their defaults.
    QStringList toList() const;
    static TrackerSettings fromList(const QStringList &values);

    friend bool operator==(const TrackerSettings &a, const TrackerSettings &b)
    {
        for (const FieldEntry &f : Fields) {
            if (a.*f.value != b.*f.value)
                return false;
        }
        return true;
    }
    friend bool operator!=(const TrackerSettings &a, const TrackerSettings &b) { return !(a == b); }
};

// clang-format off
inline const std::array<TrackerSettings::FieldEntry, TrackerSettings::FieldCount> TrackerSettings::Fields = {{
    {&TrackerSettings::phone1,         "#1",       "Номер 1"},
    {&TrackerSettings::phone2,         "#2",       "Номер 2"},
    {&TrackerSettings::phone3,         "#3",       "Номер 3"},
    {&TrackerSettings::apn,            "APN",      "APN"},
    {&TrackerSettings::serverAddress,  "Server",   "Адрес сервера"},
    {&TrackerSettings::serverPort,     "port",     "Порт сервера"},
    {&TrackerSettings::login,          "Login",    "Логин"},
    {&TrackerSettings::password,       "Password", "Пароль"},
}};
// clang-format on

// A documentation-range address stands in for the maker's server until the
// operator types the real one.
inline constexpr char DefaultServerAddress[] = "203.0.113.10";
