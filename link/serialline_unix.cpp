// The serial line on Unix, on its descriptor alone: opened without blocking,
// termios applied and read back, a socket notifier for what arrives, and the
// writes, the drain and the close on the same descriptor. Nothing else owns
// it, so nothing puts other settings back or reads behind the line's back.
//
// Other programs' claims are honoured, and ours made known, the ways they
// look: lock files (read in every lock directory, ours made in the first
// that can be written), flock(2) on the device, and the terminal's exclusive
// mode.
#include "link/serialline.h"

#include "link/portlock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using When = SystemError::When;

qint32 baudOf(speed_t speed)
{
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;  // another speed: not the tracker's
    }
}

// What one notification takes at most: InputChunks reads of InputChunkBytes.
constexpr int InputChunks = 16;
constexpr int InputChunkBytes = 4096;

struct DataBitsFlag
{
    LineSettings::DataBits bits;
    tcflag_t flag;
};
constexpr DataBitsFlag DataBitsFlags[] = {{LineSettings::DataBits::Five, CS5},
                                          {LineSettings::DataBits::Six, CS6},
                                          {LineSettings::DataBits::Seven, CS7},
                                          {LineSettings::DataBits::Eight, CS8}};

speed_t speedOf(qint32 baud)
{
    for (const speed_t speed : {B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200, B230400}) {
        if (baudOf(speed) == baud)
            return speed;
    }
    return B0;
}

// Raw: no echo, no translation of CR and LF, no flow control, every byte as
// it came; framed as asked.
bool applySettings(int fd, const LineSettings &settings)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    for (const DataBitsFlag &size : DataBitsFlags) {
        if (size.bits == settings.dataBits)
            t.c_cflag |= size.flag;
    }
    if (settings.parity != LineSettings::Parity::None)
        t.c_cflag |= PARENB | (settings.parity == LineSettings::Parity::Odd ? PARODD : 0);
    if (settings.stopBits == LineSettings::StopBits::Two)
        t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // A read with nothing there says EAGAIN (VMIN 0 would say 0 bytes, which
    // is how a hung-up device's end of file reads).
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const speed_t speed = speedOf(settings.baud);
    if (speed == B0) {
        errno = EINVAL;
        return false;
    }
    return ::cfsetispeed(&t, speed) == 0 && ::cfsetospeed(&t, speed) == 0
           && ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// The lock file others look for: LCK.. and the device's name, of the device
// a link leads to, as minicom and Qt programs name it.
QString ownLockName(const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    QString name = target.isEmpty() ? device : target;
    name = name.startsWith(QLatin1String("/dev/")) ? name.mid(5) : QFileInfo(name).fileName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

// Why an open(2) of the device failed, as a status.
PortStatus openFailure(const QString &device, int error)
{
    PortStatus status;
    status.fault = LineFault::system(error, When::Opening);
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        status.kind = PortStatus::Kind::Missing;
        break;
    case EACCES:
    case EPERM:
        status.kind = PortStatus::Kind::NoPermission;
        break;
    case EBUSY:  // another program's exclusive mode or flock
        status.kind = PortStatus::Kind::InUse;
        status.holder = PortLock::flockHolder(device).value_or(QString());
        break;
    default:
        status.kind = PortStatus::Kind::Refused;
        break;
    }
    return status;
}

// Makes our lock file, for programs that look for lock files, in the first
// lock directory that can be written; with none, the flock alone says it.
// False when another program's lock came first. A leftover of a process that
// ended, which may not be removed, in our lock's place holds nothing: the
// flock and the exclusive mode guard the device without a lock file of ours.
bool takeLockFile(const QString &device, const QStringList &directories,
                  const QList<PortStatus::Leftover> &leftovers, std::unique_ptr<QLockFile> *lock)
{
    for (const QString &dir : directories) {
        const QFileInfo info(dir);
        if (!info.isDir() || !info.isWritable())
            continue;
        const QString path = QDir(dir).filePath(ownLockName(device));
        auto file = std::make_unique<QLockFile>(path);
        file->setStaleLockTime(0);  // only a lock whose process ended is stale
        if (file->tryLock(0)) {
            *lock = std::move(file);
            return true;
        }
        if (file->error() == QLockFile::LockFailedError) {
            const QString taken = QFileInfo(path).canonicalFilePath();
            return std::any_of(leftovers.begin(), leftovers.end(),
                               [&taken](const PortStatus::Leftover &left) { return left.path == taken; });
        }
    }
    return true;
}

}  // namespace

struct SerialLine::Device
{
    int fd = -1;
    QSocketNotifier *readable = nullptr;  // a child of the line
    std::unique_ptr<QLockFile> lockFile;
    QByteArray received;
};

SerialLine::SerialLine(QObject *parent) : Line(parent), device_(std::make_unique<Device>()) {}

SerialLine::~SerialLine() { close(); }

bool SerialLine::isOpen() const { return device_->fd >= 0; }

void SerialLine::close()
{
    Device &d = *device_;
    if (d.fd < 0)
        return;
    drainOutput();
    // Later: close() may run inside the notifier's own signal.
    d.readable->setEnabled(false);
    d.readable->deleteLater();
    d.readable = nullptr;
    ::ioctl(d.fd, TIOCNXCL);  // the exclusive mode outlives the descriptor
    ::close(d.fd);            // the flock goes with it
    d.fd = -1;
    d.lockFile.reset();  // removes our lock file
    d.received.clear();
}

QByteArray SerialLine::readAll() { return std::exchange(device_->received, QByteArray()); }

PortStatus SerialLine::openDevice(const QString &device, const LineSettings &settings)
{
    Device &d = *device_;
    PortStatus status;
    if (!QFileInfo::exists(device)) {
        status.kind = PortStatus::Kind::Missing;
        status.fault = LineFault::system(ENOENT, When::Opening);
        return status;
    }
    // Lock files of processes that ended are cleared first, so that they
    // hold nothing; a live one means the device is taken. A lock on the
    // device itself is seen by the flock after opening; /proc/locks, which
    // would name its holder beforehand, costs milliseconds to read and is
    // only read when there is a holder to name.
    const QStringList lockDirectories = PortLock::directories();
    const PortLock::Claims claims = PortLock::removeDeadLocks(device, lockDirectories);
    if (claims.holder) {
        status.kind = PortStatus::Kind::InUse;
        status.holder = *claims.holder;
        return status;
    }
    // Leftovers this program may not remove hold nothing; the operator is told of them.
    status.leftovers = claims.leftovers;

    // Not blocking: a modem line's carrier is not waited for.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return openFailure(device, errno);
    const auto refused = [fd, &status](int error) {
        ::close(fd);
        status.kind = PortStatus::Kind::Refused;
        status.fault = LineFault::system(error, When::Opening);
        return status;
    };
    if (!::isatty(fd))
        return refused(ENOTTY);
    // Programs that lock the device itself (picocom) see us, and we them.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return refused(errno);
        ::close(fd);
        return openFailure(device, EBUSY);
    }
    std::unique_ptr<QLockFile> lockFile;
    if (!takeLockFile(device, lockDirectories, claims.leftovers, &lockFile)) {
        ::close(fd);
        status.kind = PortStatus::Kind::InUse;
        status.holder = PortLock::lockFileHolder(device, lockDirectories).value_or(QString());
        return status;
    }
    // Others who open it after us are refused (root is not).
    ::ioctl(fd, TIOCEXCL);
    if (!applySettings(fd, settings))
        return refused(errno);
    // A fresh open starts with nothing received, the system's queue included.
    ::tcflush(fd, TCIFLUSH);

    d.fd = fd;
    d.lockFile = std::move(lockFile);
    d.received.clear();
    d.readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(d.readable, &QSocketNotifier::activated, this, &SerialLine::takeInput);
    return status;
}

void SerialLine::takeInput()
{
    Device &d = *device_;
    bool arrived = false;
    // A bounded amount at a time: a device that floods as fast as it is read
    // must not hold the event loop, and with it the reply window's end. The
    // notifier comes again for the rest.
    for (int chunk = 0; chunk < InputChunks && d.fd >= 0; ++chunk) {
        char buffer[InputChunkBytes];
        const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
        if (n > 0) {
            d.received.append(buffer, qsizetype(n));
            arrived = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file (a hung-up terminal) or an error: the device went away
        // or broke. Close the line, say so once.
        const int error = n < 0 ? errno : 0;
        const bool gone = error == 0 || error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
        close();
        emit failed(gone ? LineFault::of(LineFault::Kind::NoResponse)
                         : LineFault::of(LineFault::Kind::PortError, error));
        return;
    }
    if (arrived)
        emit received();
}

std::optional<LineSettings> SerialLine::currentSettings(LineFault *error) const
{
    termios t{};
    if (!isOpen() || ::tcgetattr(device_->fd, &t) != 0) {
        if (error)
            *error = isOpen() ? LineFault::of(LineFault::Kind::SettingsUnread, errno)
                              : LineFault::of(LineFault::Kind::Closed);
        return std::nullopt;
    }
    LineSettings s;
    const qint32 in = baudOf(::cfgetispeed(&t));
    const qint32 out = baudOf(::cfgetospeed(&t));
    // An input speed of 0 means "as the output" (POSIX).
    s.baud = (in == out || ::cfgetispeed(&t) == B0) ? out : 0;
    for (const DataBitsFlag &size : DataBitsFlags) {
        if (size.flag == (t.c_cflag & CSIZE))
            s.dataBits = size.bits;
    }
    s.parity = !(t.c_cflag & PARENB)  ? LineSettings::Parity::None
               : (t.c_cflag & PARODD) ? LineSettings::Parity::Odd
                                      : LineSettings::Parity::Even;
    s.stopBits = (t.c_cflag & CSTOPB) ? LineSettings::StopBits::Two : LineSettings::StopBits::One;
    // Whatever would change a byte on its way, stop the line on a byte, or
    // hold it back for a whole line.
    s.raw = !(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN)) && !(t.c_oflag & OPOST)
            && !(t.c_iflag & (ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | PARMRK))
            && !(t.c_cflag & CRTSCTS) && (t.c_cflag & CREAD);
    return s;
}

SerialLine::WriteResult SerialLine::writeDevice(const QByteArray &bytes, int msecs)
{
    // A full system buffer is waited out, up to msecs. Only the writing side
    // is waited on: what arrives meanwhile stays with the system and is
    // announced from the event loop as usual.
    WriteResult result;
    const int fd = device_->fd;
    const QDeadlineTimer deadline(msecs, Qt::PreciseTimer);
    while (result.sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + result.sent, size_t(bytes.size() - result.sent));
        if (n > 0) {
            result.sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // The device is gone or broken.
            result.failure = LineFault::system(errno, When::WhileOpen);
            return result;
        }
        if (deadline.hasExpired()) {
            result.failure = LineFault::after(LineFault::Kind::NotTaken, msecs);
            return result;
        }
        pollfd ready{fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
        if (polled < 0 && errno != EINTR) {
            result.failure = LineFault::system(errno, When::WhileOpen);
            return result;
        }
        if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            result.failure = LineFault::of(LineFault::Kind::Unplugged);
            return result;
        }
    }
    result.ok = true;
    return result;
}

void SerialLine::drainOutput()
{
    // tcdrain() alone could wait for ever on a device that takes nothing
    // more; the queue is watched instead, for at most the time a full system
    // buffer takes at the tracker's speed, and tcdrain() is left the last bytes.
    const int fd = device_->fd;
    const QDeadlineTimer deadline(1000, Qt::PreciseTimer);
    int queued = 0;
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && !deadline.hasExpired()) {
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 5);
    }
    if (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued == 0)
        ::tcdrain(fd);
}
