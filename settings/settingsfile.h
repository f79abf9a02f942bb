#pragma once

#include "settings/trackersettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one-line settings file: eight comma-separated values, CR LF at the end,
// 8-bit text. Files written by earlier versions hold the values bare; values
// that a bare field cannot carry (a comma, a double quote, a line break,
// leading blanks) are written quoted, with inner quotes doubled, so that
// every value comes back as it was typed.
namespace SettingsFile {

inline constexpr char FileName[] = "Quorvel.ini";

// A plain existence test: nothing is opened.
bool exists(const QString &path = QString::fromLatin1(FileName));

// Splits file content into at most maxFields values, following the field
// rules of the file: blanks before a field are skipped, a field ends at a
// comma or a line end (CR LF, CR or LF), a field that starts with a double
// quote runs to the closing quote. Fewer values come back when the content
// holds fewer.
QStringList parseFields(const QByteArray &content, int maxFields = TrackerSettings::FieldCount);

// The line as written: the eight values, commas, CR LF.
QByteArray format(const TrackerSettings &settings);

struct ReadResult
{
    TrackerSettings settings;  // missing values hold their defaults
    int valuesRead = 0;
    QString error;             // empty when the file could be read
};

// Reads the file; a file that cannot be read gives the defaults and the reason.
ReadResult read(const QString &path = QString::fromLatin1(FileName));

// Replaces the file in one step: when writing fails, the previous file stays whole.
bool write(const TrackerSettings &settings, QString *error,
           const QString &path = QString::fromLatin1(FileName));

} // namespace SettingsFile
