// The settings reader on any bytes, and the writer on any values:
// - whatever a file holds, reading gives at most eight values, and writing
//   those values and reading them back gives them again;
// - any eight values written come back unchanged;
// - any bytes decoded to text and encoded again are the same bytes.
#include "settings/bytetext.h"
#include "settings/settingsfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    if (ByteText::encode(ByteText::decode(bytes)) != bytes)
        std::abort();

    const QStringList read = SettingsFile::parseFields(bytes);
    if (read.size() > TrackerSettings::FieldCount)
        std::abort();
    const TrackerSettings settings = TrackerSettings::fromList(read);
    if (SettingsFile::parseFields(SettingsFile::format(settings)) != settings.toList())
        std::abort();

    // The same bytes as eight values separated by NUL.
    QStringList values = QString::fromUtf8(bytes).split(QChar(0));
    values = values.mid(0, TrackerSettings::FieldCount);
    while (values.size() < TrackerSettings::FieldCount)
        values.append(QString());
    const TrackerSettings typed = TrackerSettings::fromList(values);
    if (SettingsFile::parseFields(SettingsFile::format(typed)) != typed.toList())
        std::abort();
    return 0;
}
