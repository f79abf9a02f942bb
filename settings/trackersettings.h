#pragma once

#include <QCoreApplication>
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
        // UTF-8: the box's label in the window, for messages to the operator; in
        // every language as the window has always shown it.
        const char *label;
        // UTF-8: the plain name of the value in Russian, as it is written: the log's column
        // heading, which is data and stays so in every language.
        const char *column;
    };
    // The values in file order: the file, the line, the window and the log
    // all go by this one table, so that no list of them can fall out of step.
    static const std::array<FieldEntry, FieldCount> Fields;
    // The label the window shows beside the box ("#1", "Server", "Password").
    static QString labelOf(Field value);
    // The value's plain name in the operator's language, for messages
    // ("Номер 1", "Адрес сервера", "Пароль"; "Phone number 1" in English).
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
    {&TrackerSettings::phone1,         "#1",       QT_TRANSLATE_NOOP("TrackerSettings", "Номер 1")},
    {&TrackerSettings::phone2,         "#2",       QT_TRANSLATE_NOOP("TrackerSettings", "Номер 2")},
    {&TrackerSettings::phone3,         "#3",       QT_TRANSLATE_NOOP("TrackerSettings", "Номер 3")},
    {&TrackerSettings::apn,            "APN",      QT_TRANSLATE_NOOP("TrackerSettings", "APN")},
    {&TrackerSettings::serverAddress,  "Server",   QT_TRANSLATE_NOOP("TrackerSettings", "Адрес сервера")},
    {&TrackerSettings::serverPort,     "port",     QT_TRANSLATE_NOOP("TrackerSettings", "Порт сервера")},
    {&TrackerSettings::login,          "Login",    QT_TRANSLATE_NOOP("TrackerSettings", "Логин")},
    {&TrackerSettings::password,       "Password", QT_TRANSLATE_NOOP("TrackerSettings", "Пароль")},
}};
// clang-format on

// A documentation-range address stands in for the maker's server until the
// operator types the real one.
inline constexpr char DefaultServerAddress[] = "203.0.113.10";
