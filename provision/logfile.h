#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// The log's file as the system holds it: only a regular file is opened (a
// FIFO or a device would hang or swallow rows); several programs may append
// to it, each row under the file's exclusive lock; a row goes in whole or is
// taken back, and is on disk before the next. Errors come in the operator's
// words. The file is opened and written through RegularFile; the lock is
// the platform's (logfile_<platform>.cpp).
class LogFile
{
    Q_DECLARE_TR_FUNCTIONS(LogFile)

public:
    LogFile() = default;
    ~LogFile() { close(); }
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // What an open of path would find, without making or changing anything:
    // false, with the error in the operator's words, for what is no regular
    // file, cannot be read or written, or a name whose folder is missing or
    // may not be written. exists tells
    // whether a file stands there, start holds its first bytes (at most length).
    static bool peek(const QString &path, qint64 length, bool *exists, QByteArray *start, QString *error);
    // Whether two names lead to one file, however they are spelt or linked:
    // its device and inode (on Windows its volume and file index). False when
    // either cannot be told.
    static bool sameFile(const QString &a, const QString &b);

    // Opens or creates the file for appending; a new file's name is put on disk too.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return handle_ != Closed; }
    void close();

    // Takes the exclusive lock, waiting for another writer's row.
    bool lock(QString *error);
    void unlock();

    // The file's size now; -1, with the error, when it cannot be told.
    qint64 size(QString *error) const;
    // At most length bytes from offset.
    bool read(qint64 offset, qint64 length, QByteArray *bytes, QString *error) const;
    // Appends bytes to a file of size before (under the lock): all of them,
    // on disk, or none, with the error.
    bool append(const QByteArray &bytes, qint64 before, QString *error);

private:
    // Puts a new file's name on disk, so that it survives a power cut as well as its rows.
    static void keepName(const QString &path);

    static constexpr qintptr Closed = -1;
    qintptr handle_ = Closed;  // a descriptor, or a Windows handle
};
