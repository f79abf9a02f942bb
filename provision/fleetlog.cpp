#include "fleetlog.h"

#include "settings/bytetext.h"
#include "settings/settingsfile.h"

#include <QFile>

#include <algorithm>

namespace {

// The first line holds the header; one longer than this is no log of ours.
constexpr qint64 StartLength = 4096;

QByteArray afterMark(const QByteArray &start)
{
    return start.startsWith(FleetLog::ByteOrderMark)
               ? start.mid(qsizetype(sizeof FleetLog::ByteOrderMark - 1))
               : start;
}

QByteArray firstLine(const QByteArray &start)
{
    QByteArray first = afterMark(start);
    if (const qsizetype end = first.indexOf('\n'); end >= 0)
        first.truncate(end);  // no LF: the whole start
    if (first.endsWith('\r'))
        first.chop(1);
    return first;
}

// A line's fields, RFC 4180: a spreadsheet that saved the file again may have quoted them.
QList<QByteArray> split(const QByteArray &line, char separator)
{
    QList<QByteArray> fields{QByteArray()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (quoted && c == '"' && i + 1 < line.size() && line.at(i + 1) == '"')
            fields.last() += line.at(++i);
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == separator)
            fields.append(QByteArray());
        else
            fields.last() += c;
    }
    return fields;
}

}  // namespace

FleetLog::~FleetLog() = default;

QString FleetLog::check(const QString &path, const QString &settingsFile)
{
    bool exists = false;
    QByteArray start;
    QString error;
    if (!LogFile::peek(path, StartLength, &exists, &start, &error))
        return error;
    if (!exists)
        return {};
    // By what the file is, not by its name: ./Quorvel.ini, an absolute path, a link.
    if (!settingsFile.isEmpty() && LogFile::sameFile(path, settingsFile))
        return tr("это файл настроек, из которого берутся значения (%1); для журнала укажите другой файл")
            .arg(SettingsFile::displayName(settingsFile));
    return detect(start, Dialect::Csv) ? QString() : notALog(start);
}

QString FleetLog::notALog(const QByteArray &start)
{
    const QByteArray first = firstLine(start);
    const QString rule =
        tr("строки дописываются только в журнал velmora-provision или в новый (пустой) файл");
    if (first.isEmpty())
        return tr("первая строка пустая — не заголовок журнала; %1").arg(rule);
    // The first values only: a settings file's password comes eighth.
    constexpr int ShownFields = 4;
    constexpr int ShownCharacters = 40;
    qsizetype end = first.size();
    for (qsizetype i = 0, separators = 0; i < first.size(); ++i) {
        if ((first.at(i) == ',' || first.at(i) == ';') && ++separators == ShownFields) {
            end = i;
            break;
        }
    }
    QString shown = ByteText::decode(first.left(end));
    if (shown.size() > ShownCharacters)
        shown.truncate(QChar::isLowSurrogate(shown.at(ShownCharacters).unicode()) ? ShownCharacters - 1
                                                                                  : ShownCharacters);
    const bool cut = ByteText::encode(shown).size() < first.size();
    const bool settings = SettingsFile::parseFields(first, TrackerSettings::FieldCount + 1).size()
                          == TrackerSettings::FieldCount;
    const QString line = ByteText::legible(ByteText::encode(shown)) + (cut ? QStringLiteral("…") : QString());
    return settings
               ? tr("первая строка «%1» — не заголовок журнала, похоже на файл настроек; %2").arg(line, rule)
               : tr("первая строка «%1» — не заголовок журнала; %2").arg(line, rule);
}

bool FleetLog::open(const QString &path, QString *error, Dialect forNew)
{
    if (!file_.open(path, error))
        return false;
    path_ = path;
    forNew_ = forNew;
    dialect_ = forNew;
    QByteArray start;
    if (!readStart(&start, error) || !takeDialect(start, error)) {
        file_.close();
        return false;
    }
    return true;
}

bool FleetLog::readStart(QByteArray *start, QString *error)
{
    const qint64 size = file_.size(error);
    return size >= 0 && file_.read(0, std::min<qint64>(size, StartLength), start, error);
}

bool FleetLog::takeDialect(const QByteArray &start, QString *error)
{
    const std::optional<Dialect> dialect = detect(start, forNew_);
    if (!dialect) {
        *error = notALog(start);
        return false;
    }
    dialect_ = *dialect;
    return true;
}

std::optional<FleetLog::Dialect> FleetLog::detect(const QByteArray &start, Dialect ifEmpty)
{
    if (afterMark(start).isEmpty())
        return ifEmpty;
    // The header's separator, whatever else the file has: a spreadsheet's
    // "CSV UTF-8" puts a mark before commas, and one saving again may drop it.
    const QByteArray first = firstLine(start);
    for (const Dialect dialect : {Dialect::Csv, Dialect::Excel}) {
        if (split(first, dialect == Dialect::Excel ? ';' : ',') == header())
            return dialect;
    }
    return std::nullopt;
}

bool FleetLog::append(const Row &row, QString *error)
{
    if (!file_.isOpen()) {
        *error = tr("журнал не открыт");
        return false;
    }
    if (!file_.lock(error))
        return false;
    const bool written = appendLocked(row, error);
    file_.unlock();
    return written;
}

bool FleetLog::appendLocked(const Row &row, QString *error)
{
    // Read under the lock: another run may have started the file since it was opened.
    QByteArray start;
    const qint64 before = file_.size(error);
    if (before < 0 || !readStart(&start, error))
        return false;
    QByteArray bytes;
    if (afterMark(start).isEmpty()) {
        // The mark first: without it a spreadsheet takes the file for its own
        // 8-bit code page. A file that is only a mark (an emptied log saved
        // by a spreadsheet) keeps it.
        dialect_ = forNew_;
        if (dialect_ == Dialect::Excel && before == 0)
            bytes = ByteOrderMark;
        bytes += line(header(), dialect_);
    } else {
        if (!takeDialect(start, error))
            return false;
        // A file whose last line was left open by some other writer: start a line of our own.
        QByteArray last;
        if (file_.read(before - 1, 1, &last, error) && last != "\n")
            bytes = "\r\n";
    }
    bytes += line(fields(row), dialect_);
    return file_.append(bytes, before, error);
}

QList<QByteArray> FleetLog::header()
{
    // Plain names for whoever opens the file in a spreadsheet; the values' own
    // from their table. Data, not interface: never translated.
    QList<QByteArray> names{"Время", "Порт", "Устройство", "IMEI", "Результат"};
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields)
        names.append(f.column);
    return names;
}

QList<QByteArray> FleetLog::fields(const Row &row)
{
    TrackerSettings shown = row.values;
    // An empty password stays visibly empty; any other is hidden.
    if (!shown.password.isEmpty())
        shown.password = QStringLiteral("***");
    // The log is text, UTF-8 throughout, whatever bytes went over the line:
    // bytes of an 8-bit code page as their characters where the system has
    // it, else as \xHH (ByteText::toText); UTF-8 values as they are.
    const auto text = [](const QByteArray &bytes) { return ByteText::toText(bytes).toUtf8(); };
    // Local time with its offset from UTC: what the clock on the bench said, and when that was.
    const QDateTime time = row.time.toOffsetFromUtc(row.time.offsetFromUtc());
    QList<QByteArray> out{time.toString(Qt::ISODate).toLatin1(), text(QFile::encodeName(row.port)),
                          text(QFile::encodeName(row.device)), text(row.imei),
                          text(ByteText::encode(row.result))};
    for (const QString &value : shown.toList())
        out.append(text(ByteText::encode(value)));
    return out;
}

QByteArray FleetLog::quote(const QByteArray &field, Dialect dialect)
{
    // Stored values are kept exactly: a leading = + - @ is not prefixed,
    // since phone numbers start with + and the log records what was sent.
    const char separator = dialect == Dialect::Excel ? ';' : ',';
    if (!field.contains(separator) && !field.contains('"') && !field.contains('\r') && !field.contains('\n'))
        return field;
    QByteArray quoted = field;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

QByteArray FleetLog::line(const QList<QByteArray> &fields, Dialect dialect)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += dialect == Dialect::Excel ? ';' : ',';
        out += quote(fields.at(i), dialect);
    }
    return out + "\r\n";
}
