#include "logfile.h"

#include "settings/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString described(int errnum) { return SystemError::describe(errnum, SystemError::When::WhileOpen); }

QString notRegular(const struct stat &st)
{
    return S_ISDIR(st.st_mode) ? QStringLiteral("это каталог") : QStringLiteral("это не обычный файл");
}

}  // namespace

void LogFile::close()
{
    if (isOpen())
        ::close(int(handle_));
    handle_ = Closed;
}

bool LogFile::open(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a serial device (a typo for the
    // port) would raise its control lines.
    struct stat before
    {
    };
    const bool existed = ::stat(name.constData(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode)) {
        *error = notRegular(before);
        return false;
    }
    // Read as well as append: the start of the file tells its dialect, the
    // last byte whether it ends its line. Non-blocking for the open alone: a
    // FIFO must fail or be refused, not hang.
    const int fd =
        ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        *error = SystemError::describe(errno);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = notRegular(st);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!existed) {
        // A new file's name must survive a power cut as well as its rows.
        const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
        const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    handle_ = fd;
    return true;
}

bool LogFile::lock(QString *error)
{
    while (::flock(int(handle_), LOCK_EX) != 0) {
        if (errno != EINTR) {
            *error = described(errno);
            return false;
        }
    }
    return true;
}

void LogFile::unlock() { ::flock(int(handle_), LOCK_UN); }

qint64 LogFile::size(QString *error) const
{
    struct stat st
    {
    };
    if (::fstat(int(handle_), &st) != 0) {
        *error = described(errno);
        return -1;
    }
    return st.st_size;
}

bool LogFile::read(qint64 offset, qint64 length, QByteArray *bytes, QString *error) const
{
    bytes->resize(length);
    const ssize_t n = ::pread(int(handle_), bytes->data(), size_t(length), off_t(offset));
    if (n < 0) {
        *error = described(errno);
        return false;
    }
    bytes->truncate(n);
    return true;
}

bool LogFile::append(const QByteArray &bytes, qint64 before, QString *error)
{
    const int fd = int(handle_);
    qsizetype done = 0;
    int failure = 0;
    while (done < bytes.size() && failure == 0) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            failure = errno;
        else if (n == 0)
            failure = ENOSPC;
        else if (n > 0)
            done += n;
    }
    if (failure != 0) {
        // Take back the piece that went in; under the lock nobody appended after it.
        *error = ::ftruncate(fd, off_t(before)) != 0
                     ? QStringLiteral("%1; в конце файла может остаться часть строки").arg(described(failure))
                     : described(failure);
        return false;
    }
    if (::fsync(fd) != 0) {
        *error = described(errno);
        return false;
    }
    return true;
}
