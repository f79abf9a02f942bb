#include "fleetlog.h"

#include "settings/bytetext.h"
#include "settings/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes everything or reports how far it got.
bool writeAll(int fd, const QByteArray &bytes, int *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (n == 0) {
            *error = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Holds an exclusive lock on the file while a row goes in.
class Locked
{
public:
    explicit Locked(int fd) : fd_(fd)
    {
        while ((ok_ = ::flock(fd_, LOCK_EX) == 0) == false && errno == EINTR) {
        }
    }
    ~Locked()
    {
        if (ok_)
            ::flock(fd_, LOCK_UN);
    }
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

}  // namespace

FleetLog::~FleetLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FleetLog::open(const QString &path, QString *error, Dialect forNew)
{
    const QByteArray name = QFile::encodeName(path);
    const bool existed = QFileInfo(path).exists();
    // Looked at before it is opened: opening a serial device (a typo for the
    // port) would raise its control lines.
    struct stat before
    {
    };
    if (::stat(name.constData(), &before) == 0 && !S_ISREG(before.st_mode)) {
        *error =
            S_ISDIR(before.st_mode) ? QStringLiteral("это каталог") : QStringLiteral("это не обычный файл");
        return false;
    }
    // Read as well as append: the last byte tells whether the file ends its line.
    // Non-blocking for the open alone: a FIFO must fail or be refused, not hang.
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
        *error = S_ISDIR(st.st_mode) ? QStringLiteral("это каталог") : QStringLiteral("это не обычный файл");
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
    fd_ = fd;
    path_ = path;
    forNew_ = forNew;
    dialect_ = forNew;
    if (st.st_size > 0 && !readDialect(st.st_size)) {
        *error = SystemError::describe(errno, SystemError::When::WhileOpen);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool FleetLog::readDialect(off_t size)
{
    // The first line tells: a header longer than this is no log of ours.
    QByteArray start(int(std::min<off_t>(size, 4096)), '\0');
    const ssize_t n = ::pread(fd_, start.data(), size_t(start.size()), 0);
    if (n < 0)
        return false;
    start.truncate(n);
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
    if (fd_ < 0) {
        *error = QStringLiteral("журнал не открыт");
        return false;
    }
    const Locked lock(fd_);
    if (!lock.ok()) {
        *error = SystemError::describe(errno, SystemError::When::WhileOpen);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd_, &st) != 0) {
        *error = SystemError::describe(errno, SystemError::When::WhileOpen);
        return false;
    }
    const off_t before = st.st_size;
    QByteArray bytes;
    if (before == 0) {
        // The mark first: without it a spreadsheet takes the file for its own 8-bit code page.
        dialect_ = forNew_;
        if (dialect_ == Dialect::Excel)
            bytes = ByteOrderMark;
        bytes += line(header(), dialect_);
    } else {
        // Read under the lock: another run may have started the file since it was opened.
        if (!readDialect(before)) {
            *error = SystemError::describe(errno, SystemError::When::WhileOpen);
            return false;
        }
        // A file whose last line was left open by some other writer: start a line of our own.
        char last = '\n';
        if (::pread(fd_, &last, 1, before - 1) == 1 && last != '\n')
            bytes = "\r\n";
    }
    bytes += line(fields(row), dialect_);
    int failure = 0;
    if (!writeAll(fd_, bytes, &failure)) {
        // Take back the piece that went in; under the lock nobody appended after it.
        if (::ftruncate(fd_, before) != 0)
            *error = QStringLiteral("%1; в конце файла может остаться часть строки")
                         .arg(SystemError::describe(failure, SystemError::When::WhileOpen));
        else
            *error = SystemError::describe(failure, SystemError::When::WhileOpen);
        return false;
    }
    if (::fsync(fd_) != 0) {
        *error = SystemError::describe(errno, SystemError::When::WhileOpen);
        return false;
    }
    return true;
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
    // The IMEI and the values as bytes, as they went over the line.
    // Local time with its offset from UTC: what the clock on the bench said, and when that was.
    const QDateTime time = row.time.toOffsetFromUtc(row.time.offsetFromUtc());
    QList<QByteArray> out{time.toString(Qt::ISODate).toLatin1(), QFile::encodeName(row.port),
                          QFile::encodeName(row.device), row.imei, row.result.toUtf8()};
    for (const QString &value : shown.toList())
        out.append(ByteText::encode(value));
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
