#pragma once

#include "settings/trackersettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one-line settings file: eight comma-separated values, CR LF at the end,
// 8-bit text. Files written by earlier versions hold the values bare; values
// that a bare field cannot carry (a comma, a double quote, a line break,
// leading blanks) are written quoted, with inner quotes doubled, so that
// every value comes back as it was typed. Bytes are kept as they are (see
// ByteText), whatever code page wrote them.
namespace SettingsFile {

inline constexpr char FileName[] = "Quorvel.ini";

// No real settings file comes near this; anything larger is not read (a
// link to /dev/zero, a huge sparse file) so that start-up stays quick and small.
inline constexpr qint64 ReadLimit = 1024 * 1024;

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
    int valuesRead = 0;        // at most FieldCount
    bool moreValues = false;   // the file holds more than FieldCount values; the rest is not used
    QString error;  // empty when the file could be read
};

// Reads the file without blocking: only a regular file (or a link to one) of
// at most ReadLimit bytes is read. Anything else (a FIFO, a device, a
// directory, a larger file) or a failing read gives the defaults and the reason.
// A UTF-8 byte-order mark at the start of the file is skipped; a file in
// UTF-16 (by its mark, or the zero bytes of its ASCII) is not read. A temporary
// file that a killed write left beside the file is removed first.
ReadResult read(const QString &path = QString::fromLatin1(FileName));

// Writes the line, never with a byte-order mark. The file is replaced in one
// step (see ReplaceFile: a temporary file of a fixed name beside it, synced,
// renamed over it, the directory synced), keeping its mode and, where the
// process may, its owner; a new file gets mode 0600, as it holds the GPRS
// password. A process killed meanwhile leaves the old file or the new one,
// and at most that temporary, which the next read or write removes. A link
// to a regular file updates its target and stays a link. Where no temporary
// file can be made beside the file (a directory the operator cannot write)
// but the file itself is writable, the file is rewritten in place. Only a
// regular file is ever written: a device, FIFO, socket or directory of that
// name is left alone and reported. On any failure the previous file stays as
// it was, byte for byte, and error says why.
bool write(const TrackerSettings &settings, QString *error,
           const QString &path = QString::fromLatin1(FileName));

// The file's name for messages: its absolute path.
QString displayName(const QString &path = QString::fromLatin1(FileName));

}  // namespace SettingsFile
