#include "link/mscomm.h"

#include "link/portlock.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

struct LineParameters
{
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

bool parseLineParameters(const QString &text, LineParameters *out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    LineParameters p;
    p.baud = parts.at(0).trimmed().toInt(&ok);
    if (!ok || p.baud <= 0)
        return false;
    const QString parity = parts.at(1).trimmed().toUpper();
    if (parity == QLatin1String("N"))
        p.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("E"))
        p.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O"))
        p.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("M"))
        p.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S"))
        p.parity = QSerialPort::SpaceParity;
    else
        return false;
    const int bits = parts.at(2).trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    p.dataBits = QSerialPort::DataBits(bits);
    const QString stop = parts.at(3).trimmed();
    if (stop == QLatin1String("1"))
        p.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        p.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        p.stopBits = QSerialPort::TwoStop;
    else
        return false;
    *out = p;
    return true;
}

}  // namespace

MSComm::MSComm(const PortMap &map, QObject *parent)
    : QObject(parent), map_(map), settings_(QStringLiteral("9600,N,8,1"))
{
    connect(&port_, &QSerialPort::errorOccurred, this, &MSComm::onPortError);
    connect(&port_, &QSerialPort::readyRead, this, &MSComm::onReadyRead);
    // However the port closes, what was not written is dropped with it.
    connect(&port_, &QIODevice::aboutToClose, this, [this] {
        pendingOut_.clear();
        delete writeNotifier_;
        writeNotifier_ = nullptr;
    });
}

MSComm::~MSComm()
{
    // Closed here, while this object can still take the port's signals.
    if (port_.isOpen())
        port_.close();
}

QString MSComm::comName(int comNumber) { return QStringLiteral("COM") + QString::number(comNumber); }

void MSComm::fail(const QString &reason) { failure_ = reason; }

void MSComm::setSettings(const QString &settings)
{
    LineParameters p;
    if (!parseLineParameters(settings, &p)) {
        fail(QStringLiteral("invalid line parameters \"%1\"").arg(settings));
        return;
    }
    settings_ = settings;
    // QSerialPort keeps these for the next open and applies them at once to an open port.
    port_.setBaudRate(p.baud);
    port_.setParity(p.parity);
    port_.setDataBits(p.dataBits);
    port_.setStopBits(p.stopBits);
}

void MSComm::setCommPort(int comNumber)
{
    if (port_.isOpen()) {
        fail(QStringLiteral("the port number cannot change while the port is open"));
        return;
    }
    if (comNumber < 0) {
        fail(QStringLiteral("invalid port number %1").arg(comNumber));
        return;
    }
    commPort_ = comNumber;
}

void MSComm::setRThreshold(int threshold) { rThreshold_ = qMax(0, threshold); }

void MSComm::setInBufferSize(int size)
{
    if (port_.isOpen()) {
        fail(QStringLiteral("the receive buffer cannot change while the port is open"));
        return;
    }
    inBufferSize_ = qMax(1, size);
}

void MSComm::setInputLen(int length) { inputLen_ = qMax(0, length); }

int MSComm::inBufferCount() const { return port_.isOpen() ? int(port_.bytesAvailable()) : 0; }

void MSComm::setInBufferCount(int count)
{
    if (count == 0 && port_.isOpen())
        port_.clear(QSerialPort::Input);
}

void MSComm::setPortOpen(bool open)
{
    if (!open) {
        if (port_.isOpen())
            port_.close();
        return;
    }
    if (port_.isOpen()) {
        fail(QStringLiteral("%1 is already open").arg(comName(commPort_)));
        return;
    }
    openStatus_ = PortStatus();
    openDevice();
    if (openStatus_.kind != PortStatus::Kind::Free)
        fail(openStatus_.reason.isEmpty() ? openStatus_.describe() : openStatus_.reason);
}

void MSComm::openDevice()
{
    PortStatus &status = openStatus_;
    if (commPort_ == 0 || !map_.contains(commPort_)) {
        status.kind = PortStatus::Kind::Missing;
        status.device = comName(commPort_);
        status.reason = QStringLiteral("%1 does not exist").arg(comName(commPort_));
        return;
    }
    const QString device = map_.entry(commPort_).device;
    status.device = device;
#ifdef Q_OS_UNIX
    if (!QFileInfo::exists(device)) {
        status.kind = PortStatus::Kind::Missing;
        status.reason = QString::fromLocal8Bit(std::strerror(ENOENT));
        return;
    }
    // QSerialPort's own lock (a QLockFile) takes a lock file of another format,
    // or one older than 30 s, for stale and replaces it: look first, and clear
    // the locks of processes that ended. A lock on the device itself is seen by
    // the flock after opening; /proc/locks, which would name its holder
    // beforehand, costs milliseconds to read and is only read when there is a
    // holder to name.
    if (const std::optional<QString> holder = PortLock::removeDeadLocks(device, map_.lockDirectories())) {
        status.kind = PortStatus::Kind::InUse;
        status.holder = *holder;
        return;
    }
#endif
    port_.setPortName(device);
    port_.setReadBufferSize(inBufferSize_);
    if (!port_.open(QIODevice::ReadWrite)) {
        status.reason = port_.errorString();
        switch (port_.error()) {
        case QSerialPort::DeviceNotFoundError:
            status.kind = PortStatus::Kind::Missing;
            break;
        case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
            // Also what QSerialPort says when its own lock or the terminal's
            // exclusive mode stops it: only a refused access is a permission matter.
            if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0) {
                status.kind = PortStatus::Kind::NoPermission;
                status.reason = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            status.holder = PortLock::flockHolder(device).value_or(QString());
#endif
            status.kind = PortStatus::Kind::InUse;
            break;
        case QSerialPort::OpenError:
            status.kind = PortStatus::Kind::InUse;
#ifdef Q_OS_UNIX
            status.holder = PortLock::flockHolder(device).value_or(QString());
#endif
            break;
        default:
            status.kind = PortStatus::Kind::Refused;
            break;
        }
        return;
    }
#ifdef Q_OS_UNIX
    // Programs that lock the device itself (picocom) see us, and we them.
    if (::flock(int(port_.handle()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        port_.close();
        status.kind = PortStatus::Kind::InUse;
        status.holder = PortLock::flockHolder(device).value_or(QString());
        return;
    }
#endif
    ++openCount_;
    port_.clearError();  // an error of an earlier attempt is not this open's
    // A fresh open starts with nothing received.
    port_.clear(QSerialPort::Input);
}

void MSComm::setOutput(const QByteArray &bytes)
{
    if (!port_.isOpen()) {
        fail(QStringLiteral("the port is not open"));
        return;
    }
#ifdef Q_OS_UNIX
    // Written here rather than through QSerialPort, which takes a full system
    // buffer (EAGAIN) for a failed write and gives the port up.
    pendingOut_ += bytes;
    writePending();
#else
    if (port_.write(bytes) != bytes.size()) {
        fail(port_.errorString());
        return;
    }
    // Hand the bytes to the system now rather than on the next event loop pass.
    port_.flush();
#endif
}

#ifdef Q_OS_UNIX
bool MSComm::writePending()
{
    bool ok = true;
    while (!pendingOut_.isEmpty() && port_.isOpen()) {
        const ssize_t n = ::write(int(port_.handle()), pendingOut_.constData(), size_t(pendingOut_.size()));
        if (n > 0) {
            pendingOut_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The device is gone or broken: what is left stays counted as not sent.
        fail(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO)));
        ok = false;
        break;
    }
    // The rest goes when the system takes more, from the event loop or drainOutput.
    if (ok && !pendingOut_.isEmpty() && port_.isOpen() && !writeNotifier_) {
        writeNotifier_ = new QSocketNotifier(port_.handle(), QSocketNotifier::Write, this);
        connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { writePending(); });
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(ok && !pendingOut_.isEmpty());
    return ok;
}
#endif

qint64 MSComm::bytesToWrite() const
{
    if (!port_.isOpen())
        return 0;
#ifdef Q_OS_UNIX
    return pendingOut_.size();
#else
    return port_.bytesToWrite();
#endif
}

bool MSComm::drainOutput(int msecs)
{
    if (!port_.isOpen())
        return false;
    const QDeadlineTimer deadline(msecs, Qt::PreciseTimer);
    // Only the writing side is waited on: what arrives meanwhile stays with the
    // system and is notified from the event loop as usual.
#ifdef Q_OS_UNIX
    while (port_.isOpen() && !pendingOut_.isEmpty() && !deadline.hasExpired()) {
        pollfd ready{int(port_.handle()), POLLOUT, 0};
        const int n = ::poll(&ready, 1, int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
        if (n < 0 && errno != EINTR)
            break;
        if (ready.revents & POLLNVAL)
            break;
        if (n > 0 && !writePending())
            break;
    }
    return port_.isOpen() && pendingOut_.isEmpty();
#else
    while (port_.isOpen() && port_.bytesToWrite() > 0 && !deadline.hasExpired())
        port_.waitForBytesWritten(int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
    return port_.isOpen() && port_.bytesToWrite() == 0;
#endif
}

QByteArray MSComm::input()
{
    if (!port_.isOpen())
        return {};
    return inputLen_ > 0 ? port_.read(inputLen_) : port_.readAll();
}

void MSComm::onReadyRead()
{
    if (rThreshold_ > 0 && port_.bytesAvailable() >= rThreshold_)
        emit onComm();
}

void MSComm::onPortError(QSerialPort::SerialPortError error)
{
    // A wait that ran out is the waiter's business, not the port's.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    fail(port_.errorString());
    // A device that went away (a pulled USB adapter, a closed pseudo-terminal)
    // raises errors without end while it stays open: close it. The close is
    // queued because QSerialPort reports errors from inside its own handlers.
    if (!port_.isOpen())
        return;
    const quint64 failedOpen = openCount_;
    QMetaObject::invokeMethod(
        this,
        [this, failedOpen] {
            if (port_.isOpen() && openCount_ == failedOpen)
                port_.close();
        },
        Qt::QueuedConnection);
}
