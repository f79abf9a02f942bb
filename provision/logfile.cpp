/*
 * Checks, opens and writes the log's file through RegularFile, turning each failure into the
 * operator's words via described(). peek() judges a path without making or changing anything.
 * open() keeps the handle in handle_, which size(), read(), append() and close() then use.
 * append() writes at the size the caller read under the lock, so a row either ends up on disk
 * whole or is cut back.
 */
#include "logfile.h"

#include "settings/regularfile.h"
#include "settings/systemerror.h"

#include <QDir>
#include <QFileInfo>

namespace {

using SystemError::When;

// A regular file's failure is told by its system code; a directory or any other kind of file gets
// a fixed phrase, whatever the code.
QString described(const RegularFile::Failure &failure, When when = When::WhileOpen)
{
    if (failure.kind == RegularFile::Kind::Regular)
        return SystemError::describe(failure.code, when);
    return failure.kind == RegularFile::Kind::Directory ? LogFile::tr("это каталог")
                                                        : LogFile::tr("это не обычный файл");
}

}  // namespace

bool LogFile::peek(const QString &path, qint64 length, bool *exists, QByteArray *start, QString *error)
{
    start->clear();
    RegularFile::Kind kind = RegularFile::Kind::Regular;
    RegularFile::Failure failure;
    if (!RegularFile::lookAt(path, exists, &kind, &failure)) {
        *error = described(failure, When::Opening);
        return false;
    }
    // A new file is made where its folder is; with none, the open would say what it says here.
    const bool folder = *exists || QFileInfo(path).absoluteDir().exists();
    if (*exists && kind != RegularFile::Kind::Regular) {
        *error = described(RegularFile::Failure{kind, 0}, When::Opening);
        return false;
    }
    if (!folder) {
        *error = tr("нет каталога, в котором он был бы создан");
        return false;
    }
    // For a name not there yet, only the folder's write permission decides, and start stays empty.
    if (!*exists) {
        if (QFileInfo(QFileInfo(path).absolutePath()).isWritable())
            return true;
        *error = tr("нет прав на запись в каталог, в котором он был бы создан");
        return false;
    }
    const RegularFile::Handle handle = RegularFile::open(path, RegularFile::Mode::Read, &failure);
    // A failed open and a failed read both end here, and failure holds whichever of the two
    // failed.
    if (handle == RegularFile::Closed || !RegularFile::read(handle, 0, length, start, &failure)) {
        RegularFile::close(handle);
        *error = described(failure, When::Opening);
        return false;
    }
    RegularFile::close(handle);
    if (QFileInfo(path).isWritable())
        return true;
    *error = tr("нет прав на запись");
    return false;
}

void LogFile::close()
{
    RegularFile::close(handle_);
    // Reset so that isOpen() reports false afterwards.
    handle_ = Closed;
}

bool LogFile::open(const QString &path, QString *error)
{
    // Read as well as append: the start of the file tells its dialect, the
    // last byte whether it ends its line.
    RegularFile::Failure failure;
    bool created = false;
    // created is set only when this call made the file, so only then is its name put on disk.
    const RegularFile::Handle handle = RegularFile::open(path, RegularFile::Mode::Append, &failure, &created);
    if (handle == RegularFile::Closed) {
        *error = described(failure, When::Opening);
        return false;
    }
    if (created)
        keepName(path);
    handle_ = handle;
    return true;
}

qint64 LogFile::size(QString *error) const
{
    RegularFile::Failure failure;
    const qint64 size = RegularFile::size(handle_, &failure);
    if (size < 0)
        *error = described(failure);
    return size;
}

bool LogFile::read(qint64 offset, qint64 length, QByteArray *bytes, QString *error) const
{
    RegularFile::Failure failure;
    if (!RegularFile::read(handle_, offset, length, bytes, &failure)) {
        *error = described(failure);
        return false;
    }
    return true;
}

bool LogFile::append(const QByteArray &bytes, qint64 before, QString *error)
{
    // At the end the file had under the lock: nobody else writes meanwhile.
    RegularFile::Failure failure;
    // Example: a 40-byte row written at 100; if the write fails part-way, the file is cut back to
    // 100, and the error mentions a leftover part of a row only if that cut fails too.
    if (!RegularFile::writeAt(handle_, before, bytes, &failure)) {
        // Take back the piece that went in; under the lock nobody appended after it.
        RegularFile::Failure ignored;
        *error = RegularFile::truncate(handle_, before, &ignored)
                     ? described(failure)
                     : tr("%1; в конце файла может остаться часть строки").arg(described(failure));
        return false;
    }
    // Success is reported only once the row is flushed; a failed sync leaves the written bytes in
    // place.
    if (!RegularFile::sync(handle_, &failure)) {
        *error = described(failure);
        return false;
    }
    return true;
}
