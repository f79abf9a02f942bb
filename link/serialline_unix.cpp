// The serial line on Unix: QSerialPort for the open, the device's own termios
// read back, writes straight to the descriptor.
#include "link/serialline.h"

#include "settings/systemerror.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSerialPort>

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString systemError(int errnum, SystemError::When when = SystemError::When::WhileOpen)
{
    return SystemError::describe(errnum, when);
}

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

}  // namespace

struct SerialLine::Device
{
    QSerialPort port;
};

SerialLine::SerialLine(QObject *parent) : QObject(parent), device_(std::make_unique<Device>())
{
    connect(&device_->port, &QSerialPort::readyRead, this, &SerialLine::received);
    connect(&device_->port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        QSerialPort &port = device_->port;
        // A wait that ran out is the waiter's business, not the port's.
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port.isOpen())
            return;
        // A device that went away (a pulled USB adapter, a closed pseudo-terminal)
        // raises errors without end while it stays open: close it. The close is
        // queued because QSerialPort reports errors from inside its own handlers.
        const QString reason =
            error == QSerialPort::ResourceError
                ? QStringLiteral("устройство отключено или не отвечает")
                : QStringLiteral("ошибка порта (%1)").arg(SystemError::fromSystemText(port.errorString()));
        const quint64 failedOpen = openCount_;
        QMetaObject::invokeMethod(
            this,
            [this, failedOpen, reason] {
                if (!device_->port.isOpen() || openCount_ != failedOpen)
                    return;
                device_->port.close();
                emit failed(reason);
            },
            Qt::QueuedConnection);
    });
}

SerialLine::~SerialLine()
{
    // Closed here, while this object can still take the port's signals.
    close();
}

bool SerialLine::isOpen() const { return device_->port.isOpen(); }

void SerialLine::close()
{
    if (!device_->port.isOpen())
        return;
    // Qt 6 puts back on close the settings it found at open, at once, and
    // offers no way to keep ours: whatever of the line is still on its way
    // would go out at the other speed. Let it leave first.
    drainOutput();
    device_->port.close();
}

QByteArray SerialLine::readAll() { return device_->port.isOpen() ? device_->port.readAll() : QByteArray(); }

PortStatus SerialLine::openDevice(const QString &device, const LineSettings &settings,
                                  const QStringList &lockDirectories)
{
    QSerialPort &port = device_->port;
    // QSerialPort applies these on open, with its raw mode; open() reads them back.
    port.setBaudRate(settings.baud);
    port.setDataBits(QSerialPort::DataBits(settings.dataBits));
    port.setParity(settings.parity == LineSettings::Parity::None   ? QSerialPort::NoParity
                   : settings.parity == LineSettings::Parity::Even ? QSerialPort::EvenParity
                                                                   : QSerialPort::OddParity);
    port.setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);

    PortStatus status;
    if (!QFileInfo::exists(device)) {
        status.kind = PortStatus::Kind::Missing;
        status.reason = systemError(ENOENT, SystemError::When::Opening);
        return status;
    }
    // QSerialPort's own lock (a QLockFile) takes a lock file of another format,
    // or one older than 30 s, for stale and replaces it: look first, and clear
    // the locks of processes that ended. A lock on the device itself is seen by
    // the flock after opening; /proc/locks, which would name its holder
    // beforehand, costs milliseconds to read and is only read when there is a
    // holder to name.
    if (const std::optional<QString> holder = PortLock::removeDeadLocks(device, lockDirectories)) {
        status.kind = PortStatus::Kind::InUse;
        status.holder = *holder;
        return status;
    }
    port.setPortName(device);
    if (!port.open(QIODevice::ReadWrite)) {
        status.reason = port.errorString();
        switch (port.error()) {
        case QSerialPort::DeviceNotFoundError:
            status.kind = PortStatus::Kind::Missing;
            break;
        case QSerialPort::PermissionError:
            // Also what QSerialPort says when its own lock or the terminal's
            // exclusive mode stops it: only a refused access is a permission matter.
            if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0) {
                status.kind = PortStatus::Kind::NoPermission;
                status.reason = systemError(errno, SystemError::When::Opening);
                break;
            }
            status.kind = PortStatus::Kind::InUse;
            status.holder = PortLock::flockHolder(device).value_or(QString());
            break;
        case QSerialPort::OpenError:
            status.kind = PortStatus::Kind::InUse;
            status.holder = PortLock::flockHolder(device).value_or(QString());
            break;
        default:
            status.kind = PortStatus::Kind::Refused;
            break;
        }
        return status;
    }
    // Programs that lock the device itself (picocom) see us, and we them.
    if (::flock(int(port.handle()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        port.close();
        status.kind = PortStatus::Kind::InUse;
        status.holder = PortLock::flockHolder(device).value_or(QString());
        return status;
    }
    port.clearError();  // an error of an earlier attempt is not this open's
    // A fresh open starts with nothing received.
    port.clear(QSerialPort::Input);  // the system's queue too (tcflush)
    return status;
}

std::optional<LineSettings> SerialLine::currentSettings(QString *error) const
{
    const QSerialPort &port = device_->port;
    termios t{};
    if (!port.isOpen() || ::tcgetattr(int(port.handle()), &t) != 0) {
        if (error)
            *error = port.isOpen()
                         ? QStringLiteral("параметры линии не читаются (%1)").arg(systemError(errno))
                         : QStringLiteral("порт закрыт");
        return std::nullopt;
    }
    LineSettings s;
    const qint32 in = baudOf(::cfgetispeed(&t));
    const qint32 out = baudOf(::cfgetospeed(&t));
    // An input speed of 0 means "as the output" (POSIX).
    s.baud = (in == out || ::cfgetispeed(&t) == B0) ? out : 0;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
        break;
    }
    s.parity = !(t.c_cflag & PARENB)  ? LineSettings::Parity::None
               : (t.c_cflag & PARODD) ? LineSettings::Parity::Odd
                                      : LineSettings::Parity::Even;
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    // Whatever would change a byte on its way, stop the line on a byte, or
    // hold it back for a whole line.
    s.raw = !(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN)) && !(t.c_oflag & OPOST)
            && !(t.c_iflag & (ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | PARMRK))
            && !(t.c_cflag & CRTSCTS) && (t.c_cflag & CREAD);
    return s;
}

SerialLine::WriteResult SerialLine::writeDevice(const QByteArray &bytes, int msecs)
{
    // Written here rather than through QSerialPort, which takes a full system
    // buffer (EAGAIN) for a failed write and gives the port up. Only the
    // writing side is waited on: what arrives meanwhile stays with the system
    // and is announced from the event loop as usual.
    WriteResult result;
    const int fd = int(device_->port.handle());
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
            result.failure = systemError(errno);
            return result;
        }
        if (deadline.hasExpired()) {
            result.failure = QStringLiteral("устройство не приняло остальное за %1 мс").arg(msecs);
            return result;
        }
        pollfd ready{fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
        if (polled < 0 && errno != EINTR) {
            result.failure = systemError(errno);
            return result;
        }
        if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            result.failure = QStringLiteral("устройство отключено");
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
    const int fd = int(device_->port.handle());
    const QDeadlineTimer deadline(1000, Qt::PreciseTimer);
    int queued = 0;
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && !deadline.hasExpired()) {
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 5);
    }
    if (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued == 0)
        ::tcdrain(fd);
}
