#pragma once

#include "logfile.h"
#include "settings/trackersettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QList>

#include <optional>

// The fleet log: one CSV row (RFC 4180) per tracker, appended and on disk
// before the next tracker starts. Two dialects: plain CSV (commas, UTF-8),
// and the one a spreadsheet in a Russian locale opens as it is (semicolons,
// a UTF-8 byte-order mark); a file that has rows keeps its own, told by its
// header. An existing file is never truncated or rewritten; the header goes
// only into a new or empty file, and rows only after the log's own header:
// a file that starts otherwise (the settings file, notes) is no log and is
// refused. Several programs may append to the same file: each row is written
// under an exclusive lock in a single write.
class FleetLog
{
    Q_DECLARE_TR_FUNCTIONS(FleetLog)

public:
    struct Row
    {
        QDateTime time;   // written as local time with its offset: 2026-05-04T09:30:00+03:00
        QString port;     // as named on the command line: a path or COMn
        QString device;   // the device behind it
        QByteArray imei;  // empty when none fitted
        QString result;   // ok, no-answer, wrong-length:N <what came>, port-error: ...
        TrackerSettings values;
    };

    enum class Dialect { Csv, Excel };

    FleetLog() = default;
    ~FleetLog();
    FleetLog(const FleetLog &) = delete;
    FleetLog &operator=(const FleetLog &) = delete;

    // Opens (or creates) the file for appending; refuses anything but a
    // regular file, so that a FIFO or a device cannot hang or swallow rows.
    // A new or empty file is written in forNew; one with rows in its own.
    bool open(const QString &path, QString *error, Dialect forNew = Dialect::Csv);
    // Whether path can be a run's log, told without making or changing
    // anything: empty when it can, else why not, in the operator's words.
    // Refused: what open() refuses, the settings file in use (the same file
    // whatever name or link leads to it) and a file that is no log.
    static QString check(const QString &path, const QString &settingsFile = {});
    bool isOpen() const { return file_.isOpen(); }
    // The dialect rows go in: the file's own, or forNew while it is empty.
    Dialect dialect() const { return dialect_; }
    QString path() const { return path_; }

    // Appends the row and waits until it is on disk. A write cut short (a
    // full disk, a file size limit) is taken back, so the file never ends
    // in half a row.
    bool append(const Row &row, QString *error);

    // The header row: the same words in every language, so that a log keeps
    // one header whoever writes to it, and scripts find their columns.
    static QList<QByteArray> header();
    static QList<QByteArray> fields(const Row &row);
    // One field, quoted when it holds the separator, a double quote, CR or LF.
    static QByteArray quote(const QByteArray &field, Dialect dialect = Dialect::Csv);
    static QByteArray line(const QList<QByteArray> &fields, Dialect dialect = Dialect::Csv);
    // The dialect of a file from its first bytes: the one its header is
    // written in, after any byte-order mark; ifEmpty when it has nothing
    // after the mark; none when its first line is not the log's header.
    static std::optional<Dialect> detect(const QByteArray &start, Dialect ifEmpty);
    // Why a file that starts with these bytes is no log: what its first line is.
    static QString notALog(const QByteArray &start);
    static constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

private:
    // The file's first bytes, enough for its header.
    bool readStart(QByteArray *start, QString *error);
    // The dialect the start of the file says; false, with what the file is, for no log.
    bool takeDialect(const QByteArray &start, QString *error);
    bool appendLocked(const Row &row, QString *error);

    LogFile file_;
    QString path_;
    Dialect forNew_ = Dialect::Csv;
    Dialect dialect_ = Dialect::Csv;
};
