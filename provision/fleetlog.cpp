#include "fleetlog.h"

#include "settings/bytetext.h"

#include <QFile>

#include <algorithm>

FleetLog::~FleetLog() = default;

bool FleetLog::open(const QString &path, QString *error, Dialect forNew)
{
    if (!file_.open(path, error))
        return false;
    path_ = path;
    forNew_ = forNew;
    dialect_ = forNew;
    const qint64 size = file_.size(error);
    if (size < 0 || (size > 0 && !readDialect(size, error))) {
        file_.close();
        return false;
    }
    return true;
}

bool FleetLog::readDialect(qint64 size, QString *error)
{
    // The first line tells: a header longer than this is no log of ours.
    QByteArray start;
    if (!file_.read(0, std::min<qint64>(size, 4096), &start, error))
        return false;
    dialect_ = detect(start, forNew_);
    return true;
}

FleetLog::Dialect FleetLog::detect(const QByteArray &start, Dialect ifEmpty)
{
    if (start.isEmpty())
        return ifEmpty;
    if (start.startsWith(ByteOrderMark))
        return Dialect::Excel;
    // Saved again by a spreadsheet, a file may lose its mark but keep its separator.
    qsizetype end = start.indexOf('\n');
    const QByteArray first = end < 0 ? start : start.left(end);
    return first.contains(';') && !first.contains(',') ? Dialect::Excel : Dialect::Csv;
}

bool FleetLog::append(const Row &row, QString *error)
{
    if (!file_.isOpen()) {
        *error = QStringLiteral("журнал не открыт");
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
    const qint64 before = file_.size(error);
    if (before < 0)
        return false;
    QByteArray bytes;
    if (before == 0) {
        // The mark first: without it a spreadsheet takes the file for its own 8-bit code page.
        dialect_ = forNew_;
        if (dialect_ == Dialect::Excel)
            bytes = ByteOrderMark;
        bytes += line(header(), dialect_);
    } else {
        // Read under the lock: another run may have started the file since it was opened.
        if (!readDialect(before, error))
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
    // Plain names for whoever opens the file in a spreadsheet; the values' own from their table.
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
                          text(QFile::encodeName(row.device)), text(row.imei), text(ByteText::encode(row.result))};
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
