#include "settings/settingsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SettingsFile {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Consumes a delimiter at pos (comma, CR LF, CR or LF); returns whether it
// was a comma, after which one more (possibly empty) field follows.
bool consumeDelimiter(const QByteArray &in, qsizetype &pos)
{
    if (pos >= in.size())
        return false;
    const char c = in.at(pos++);
    if (c == '\r' && pos < in.size() && in.at(pos) == '\n')
        ++pos;
    return c == ',';
}

bool needsQuotes(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (value.front() == QLatin1Char(' ') || value.front() == QLatin1Char('\t'))
        return true;
    for (QChar c : value) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r')
            || c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

} // namespace

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

QStringList parseFields(const QByteArray &in, int maxFields)
{
    QStringList fields;
    qsizetype pos = 0;
    bool fieldFollows = !in.isEmpty();
    while (fieldFollows && fields.size() < maxFields) {
        while (pos < in.size() && isBlank(in.at(pos)))
            ++pos;
        QByteArray value;
        if (pos < in.size() && in.at(pos) == '"') {
            ++pos;
            while (pos < in.size()) {
                const char c = in.at(pos++);
                if (c != '"') {
                    value += c;
                } else if (pos < in.size() && in.at(pos) == '"') {
                    value += '"';  // a doubled quote stands for one
                    ++pos;
                } else {
                    break;
                }
            }
            // Whatever stands between the closing quote and the delimiter is not part of the value.
            while (pos < in.size() && in.at(pos) != ',' && !isLineEnd(in.at(pos)))
                ++pos;
        } else {
            const qsizetype start = pos;
            while (pos < in.size() && in.at(pos) != ',' && !isLineEnd(in.at(pos)))
                ++pos;
            value = in.mid(start, pos - start);
        }
        fields.append(QString::fromLocal8Bit(value));
        fieldFollows = consumeDelimiter(in, pos) || pos < in.size();
    }
    return fields;
}

QByteArray format(const TrackerSettings &settings)
{
    QByteArray line;
    const QStringList values = settings.toList();
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += ',';
        const QString &value = values.at(i);
        if (needsQuotes(value)) {
            QString quoted = value;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            line += '"' + quoted.toLocal8Bit() + '"';
        } else {
            line += value.toLocal8Bit();
        }
    }
    line += "\r\n";
    return line;
}

ReadResult read(const QString &path)
{
    ReadResult result;
    result.settings = TrackerSettings::defaults();
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        result.error = QStringLiteral("it is a directory");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    const QStringList values = parseFields(content);
    result.valuesRead = int(values.size());
    result.settings = TrackerSettings::fromList(values);
    return result;
}

bool write(const TrackerSettings &settings, QString *error, const QString &path)
{
    QSaveFile file(path);
    const QByteArray line = format(settings);
    if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace SettingsFile
