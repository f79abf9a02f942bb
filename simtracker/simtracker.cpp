#include "simtracker/simtracker.h"

#include "settings/bytetext.h"
#include "settings/systemerror.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

constexpr quint32 TrackerBaud = 115200;

bool asExpected(const HeardSettings &s)
{
    return SimTracker::notHeardBecause(s).isEmpty() && !s.twoStopBits && s.raw;
}

}  // namespace

QString SimTracker::notHeardBecause(const HeardSettings &s)
{
    if (s.outputBaud != TrackerBaud)
        return tr("передано на %1 бод, а трекер слушает на %2").arg(s.outputBaud).arg(TrackerBaud);
    if (s.inputBaud != TrackerBaud) {
        // The tracker would hear it, but its answer could not be heard: it is
        // not answered, which the program sees the same way.
        return tr("программа слушает на %1 бод, а трекер отвечает на %2").arg(s.inputBaud).arg(TrackerBaud);
    }
    if (s.dataBits != 8)
        return tr("передано с %1 битами данных, а трекер принимает 8").arg(s.dataBits);
    if (s.parity != 'N')
        return tr("передано с чётностью %1, а трекер принимает без неё").arg(QLatin1Char(s.parity));
    return {};
}

SimTracker::SimTracker(QObject *parent) : QObject(parent) {}

SimTracker::~SimTracker() { closeFds(); }

bool SimTracker::openPty(QString *error)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        failed(error);
        return false;
    }
    const QString path = QString::fromLocal8Bit(ttyname(slave));
    // The program's end is neither held open nor set up: the program finds it
    // as the system made it and has to set the line itself. The tracker's own
    // end, the master, has no line settings of its own.
    ::close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    ptyDefaults_ = saveLineState(master);
    ownPty_ = true;
    born_.start();
    return serve(master, path, error);
}

void SimTracker::failed(QString *error)
{
    failure_ = errno;
    if (error)
        *error = SystemError::describe(failure_);
}

bool SimTracker::openDevice(const QString &path, QString *error)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !makeRaw(fd)) {
        failed(error);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ownPty_ = false;
    return serve(fd, path, error);
}

bool SimTracker::serve(int fd, const QString &devicePath, QString *error)
{
    fd_ = fd;
    devicePath_ = devicePath;
    // A master whose slave nobody has open reads EIO and polls as hung up for
    // as long as that lasts; watched edge-triggered, the hang-up is reported
    // once, and the next event is the program's first bytes or its next close.
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLET;
    if (epollFd_ < 0 || epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd_, &event) != 0) {
        failed(error);
        closeFds();
        return false;
    }
    notifier_ = new QSocketNotifier(epollFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SimTracker::onReadable);
    return true;
}

bool SimTracker::linkAs(const QString &path, QString *error)
{
    const QByteArray link = path.toLocal8Bit();
    ::unlink(link.constData());
    if (::symlink(devicePath_.toLocal8Bit().constData(), link.constData()) != 0) {
        failed(error);
        return false;
    }
    linkPath_ = path;
    return true;
}

void SimTracker::closeFds()
{
    if (!linkPath_.isEmpty())
        ::unlink(linkPath_.toLocal8Bit().constData());
    delete notifier_;
    notifier_ = nullptr;
    if (epollFd_ >= 0)
        ::close(epollFd_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = epollFd_ = -1;
}

void SimTracker::vanish() { closeFds(); }

void SimTracker::onReadable()
{
    epoll_event events[4];
    while (epollFd_ >= 0 && epoll_wait(epollFd_, events, 4, 0) > 0) {
    }
    readAvailable();
}

// Edge-triggered: reads until nothing is left, or until a slow reader's pause.
void SimTracker::readAvailable()
{
    char chunk[4096];
    const size_t want =
        options_.readChunk > 0 ? qMin(sizeof chunk, size_t(options_.readChunk)) : sizeof chunk;
    while (fd_ >= 0 && !readPaused_) {
        const ssize_t n = ::read(fd_, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n < 0 && errno == EIO && ownPty_) {
            noOneConnected();
            return;
        }
        if (n <= 0) {
            // The other end is gone: stop quietly.
            closeFds();
            emit closed();
            return;
        }
        // The settings as these bytes arrive; a line keeps the first that were wrong.
        HeardSettings now;
        const bool known = ownPty_ && readLineSettings(fd_, &now);
        if (pending_.isEmpty() || (asExpected(pendingSettings_) && !asExpected(now)))
            pendingSettings_ = now;
        if (options_.readPauseMs > 0) {
            // A slow reader: nothing more is taken until the pause is over.
            readPaused_ = true;
            QTimer::singleShot(options_.readPauseMs, this, [this] {
                readPaused_ = false;
                readAvailable();
            });
        }
        pending_.append(chunk, n);
        qsizetype end;
        while (fd_ >= 0 && (end = pending_.indexOf("\r\n")) >= 0) {
            ReceivedLine line;
            line.bytes = pending_.left(end + 2);
            pending_.remove(0, end + 2);
            line.settingsKnown = known;
            line.settings = pendingSettings_;
            if (known)
                line.notHeard = notHeardBecause(line.settings);
            pendingSettings_ = now;  // for the rest of this piece
            lines_.append(line.bytes);
            received_.append(line);
            emit lineReceived(line.bytes);
            if (line.notHeard.isEmpty()
                && (options_.listensAfterMs <= 0 || born_.elapsed() >= options_.listensAfterMs))
                answer(line.bytes);
            else
                emit lineGarbled(line.bytes, line.notHeard);
        }
    }
}

// The program has closed its end. The line goes back to the system's
// defaults, as a port does that another program has used, so that the next
// open gets nothing from this one. (A program that opens and sets the line in
// the microseconds between the hang-up and this call would lose its settings:
// within one event loop that cannot happen, and across processes it takes a
// close and an open back to back.)
void SimTracker::noOneConnected()
{
    restoreLineState(fd_, ptyDefaults_);
    emit portClosed();
}

bool SimTracker::nobodyListens() const
{
    // A master whose slave nobody has open polls as hung up.
    pollfd p{fd_, 0, 0};
    return ownPty_ && ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

QByteArray SimTracker::answerFor(const Options &options, const QByteArray &line)
{
    switch (options.reply) {
    case Reply::Imei:
    case Reply::Flood:
        return options.imei;
    case Reply::ImeiCrLf:
        return options.imei + "\r\n";
    case Reply::Echo:
        return line;
    case Reply::Garbage:
        return QByteArray("\xff\x00\x13\x7f\xfe\x80?", 7);
    case Reply::Silence:
        break;
    }
    return {};
}

void SimTracker::answer(const QByteArray &line)
{
    const QByteArray bytes = answerFor(options_, line);
    if (bytes.isEmpty())
        return;
    const int pieces = qBound(1, options_.pieces, int(bytes.size()));
    const qsizetype step = (bytes.size() + pieces - 1) / pieces;
    // Shared by the pieces of this answer: whether any of them was lost.
    auto lost = std::make_shared<bool>(false);
    for (int i = 0; i < pieces; ++i) {
        const QByteArray piece = bytes.mid(i * step, step);
        if (piece.isEmpty())
            break;
        const int at = options_.delayMs + i * options_.pauseMs;
        QTimer::singleShot(at, Qt::PreciseTimer, this, [this, piece, last = i == pieces - 1, bytes, lost] {
            if (fd_ < 0)
                return;
            if (nobodyListens())
                *lost = true;  // sent into a line nobody has open: gone, as on a real port
            else if (::write(fd_, piece.constData(), size_t(piece.size())) != piece.size())
                return;
            if (!last)
                return;
            emit answered(bytes);
            if (*lost)
                emit answerLost(bytes);
            if (options_.reply == Reply::Flood)
                flood();
        });
    }
}

void SimTracker::flood()
{
    if (fd_ < 0)
        return;
    static const QByteArray chunk(4096, '7');
    // Nobody listening: the flood goes nowhere and counts for nothing.
    const ssize_t n = nobodyListens() ? 0 : ::write(fd_, chunk.constData(), size_t(chunk.size()));
    if (n > 0)
        flooded_ += n;
    // Again as soon as the line takes more, until the device goes.
    QTimer::singleShot(n > 0 ? 0 : 1, this, &SimTracker::flood);
}

QString SimTracker::shown(const QByteArray &bytes)
{
    const qsizetype end = bytes.endsWith("\r\n") ? bytes.size() - 2 : bytes.size();
    qsizetype hideFrom = -1;
    int commas = 0;
    for (qsizetype i = 0; i < end && commas < 7; ++i) {
        if (bytes.at(i) == ',') {
            hideFrom = i + 1;
            ++commas;
        }
    }
    if (hideFrom < 0)
        return ByteText::escaped(bytes);
    return ByteText::escaped(QByteArrayView(bytes).first(hideFrom)) + QStringLiteral("***")
           + ByteText::escaped(QByteArrayView(bytes).sliced(end));
}
