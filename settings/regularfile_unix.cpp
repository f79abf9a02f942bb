#include "settings/regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Directory;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

bool failed(Failure *failure, int code)
{
    *failure = Failure{Kind::Regular, static_cast<unsigned long>(code)};
    return false;
}

bool refused(Failure *failure, Kind kind)
{
    *failure = Failure{kind, 0};
    return false;
}

}  // namespace

Handle open(const QString &path, Mode mode, Failure *failure, bool *created)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO would block, and opening
    // a serial device (a typo for the port) raises its control lines.
    struct stat st
    {
    };
    const bool existed = ::stat(name.constData(), &st) == 0;
    if (!existed && mode != Mode::Append) {
        failed(failure, errno);
        return Closed;
    }
    if (existed && !S_ISREG(st.st_mode)) {
        refused(failure, kindOf(st.st_mode));
        return Closed;
    }
    int flags = O_RDONLY;
    if (mode == Mode::ReadWrite)
        flags = O_RDWR;
    else if (mode == Mode::Append)
        flags = O_RDWR | O_APPEND | O_CREAT;
    // Non-blocking for the open alone: a FIFO put there since the stat must
    // fail or be refused, not hang.
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        failed(failure, errno);
        return Closed;
    }
    // It may have been swapped since the stat.
    struct stat now
    {
    };
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
        refused(failure, kindOf(now.st_mode));  // mode 0, "other", when fstat failed
        ::close(fd);
        return Closed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (created)
        *created = !existed;
    return fd;
}

void close(Handle handle)
{
    if (handle != Closed)
        ::close(int(handle));
}

bool lookAt(const QString &path, bool *exists, Kind *kind, Failure *failure)
{
    struct stat st
    {
    };
    *exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (*exists)
        *kind = kindOf(st.st_mode);
    else if (errno != ENOENT)
        return failed(failure, errno);
    return true;
}

qint64 size(Handle handle, Failure *failure)
{
    struct stat st
    {
    };
    if (::fstat(int(handle), &st) != 0) {
        failed(failure, errno);
        return -1;
    }
    return st.st_size;
}

bool read(Handle handle, qint64 offset, qint64 length, QByteArray *bytes, Failure *failure)
{
    bytes->resize(length);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(int(handle), bytes->data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            bytes->truncate(done);
            return n == 0 || failed(failure, errno);
        }
        done += n;
    }
    return true;
}

bool writeAt(Handle handle, qint64 offset, const QByteArray &bytes, Failure *failure)
{
    // In a file opened for Append every write lands at its end, whatever the offset.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(int(handle), bytes.constData() + done, size_t(bytes.size() - done),
                                   off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(failure, errno);
        if (n == 0)
            return failed(failure, ENOSPC);
        done += n;
    }
    return true;
}

bool truncate(Handle handle, qint64 size, Failure *failure)
{
    return ::ftruncate(int(handle), off_t(size)) == 0 || failed(failure, errno);
}

bool reserve(Handle handle, qint64 size, Failure *failure)
{
    const int rc = ::posix_fallocate(int(handle), 0, off_t(size));
    // A file system that cannot reserve is written all the same.
    return rc == 0 || rc == EOPNOTSUPP || rc == EINVAL || failed(failure, rc);
}

bool sync(Handle handle, Failure *failure) { return ::fsync(int(handle)) == 0 || failed(failure, errno); }

}  // namespace RegularFile
