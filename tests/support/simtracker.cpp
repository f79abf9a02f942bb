/*
 * Plays a device end of a serial line: bytes come in nonblocking through a socket notifier, are
 * split into CRLF-ended lines, recorded and announced, and each line gets a reply chosen by the
 * options. A reply can be sent in timed pieces or followed by an endless flood. openPty or
 * openDevice must come first, since linkAs links to the device path that serve records.
 */
#include "tests/support/simtracker.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Raw mode at 115200 in and out, so the tracker end passes bytes through unchanged.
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

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

SimTracker::SimTracker(QObject *parent) : QObject(parent) {}

SimTracker::~SimTracker() { closeFds(); }

bool SimTracker::openPty(QString *error)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || !makeRaw(slave)) {
        if (error)
            *error = systemError();
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        return false;
    }
    // The master is read only on notifier events, so a wakeup with nothing to read gives EAGAIN
    // instead of blocking the event loop; close-on-exec keeps both ends out of processes the test
    // starts.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    // Holding the slave open keeps the master from reading end-of-file while no program has the
    // device open.
    keepFd_ = slave;
    serve(master, QString::fromLocal8Bit(ttyname(slave)));
    return true;
}

bool SimTracker::openDevice(const QString &path, QString *error)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !makeRaw(fd)) {
        if (error)
            *error = systemError();
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    serve(fd, path);
    return true;
}

void SimTracker::serve(int fd, const QString &devicePath)
{
    fd_ = fd;
    devicePath_ = devicePath;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SimTracker::onReadable);
}

bool SimTracker::linkAs(const QString &path, QString *error)
{
    const QByteArray link = path.toLocal8Bit();
    ::unlink(link.constData());
    if (::symlink(devicePath_.toLocal8Bit().constData(), link.constData()) != 0) {
        if (error)
            *error = systemError();
        return false;
    }
    linkPath_ = path;
    return true;
}

void SimTracker::closeFds()
{
    if (!linkPath_.isEmpty())
        ::unlink(linkPath_.toLocal8Bit().constData());
    // The notifier goes before its descriptor is closed, so it never watches a closed number.
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    if (keepFd_ >= 0)
        ::close(keepFd_);
    // With both at -1 a second call, from vanish then the destructor, does nothing, and pending
    // reply timers and flood stop.
    fd_ = keepFd_ = -1;
}

void SimTracker::vanish() { closeFds(); }

void SimTracker::onReadable()
{
    char chunk[4096];
    // A readChunk of 0 or less means the whole 4096-byte buffer; 10 means at most 10 bytes per
    // wakeup.
    const size_t want =
        options_.readChunk > 0 ? qMin(sizeof chunk, size_t(options_.readChunk)) : sizeof chunk;
    const ssize_t n = ::read(fd_, chunk, want);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        // The other end is gone: stop quietly.
        closeFds();
        emit closed();
        return;
    }
    if (options_.readPauseMs > 0) {
        // A slow reader: nothing more is taken until the pause is over.
        notifier_->setEnabled(false);
        QTimer::singleShot(options_.readPauseMs, this, [this] {
            if (notifier_)
                notifier_->setEnabled(true);
        });
    }
    pending_.append(chunk, n);
    qsizetype end;
    // Each line keeps its CRLF; bytes after the last one wait in pending_, so "AT\r\nAT" gives the
    // line "AT\r\n" and keeps "AT".
    while ((end = pending_.indexOf("\r\n")) >= 0) {
        const QByteArray line = pending_.left(end + 2);
        pending_.remove(0, end + 2);
        lines_.append(line);
        emit lineReceived(line);
        answer(line);
    }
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
    // Pieces are capped at the reply's size and rounded up in length: 5 bytes in 4 pieces gives
    // step 2 and pieces of 2, 2 and 1, leaving the fourth empty, hence the break.
    const qsizetype step = (bytes.size() + pieces - 1) / pieces;
    for (int i = 0; i < pieces; ++i) {
        const QByteArray piece = bytes.mid(i * step, step);
        if (piece.isEmpty())
            break;
        // The first piece goes at delayMs, each later one pauseMs after the one before.
        const int at = options_.delayMs + i * options_.pauseMs;
        QTimer::singleShot(at, Qt::PreciseTimer, this, [this, piece, last = i == pieces - 1, bytes] {
            if (fd_ < 0)
                return;
            // When a piece is not written in full, its timer stops there, so a short last piece
            // emits no answered and starts no flood.
            if (::write(fd_, piece.constData(), size_t(piece.size())) != piece.size())
                return;
            if (last)
                emit answered(bytes);
            if (last && options_.reply == Reply::Flood)
                flood();
        });
    }
}

void SimTracker::flood()
{
    if (fd_ < 0)
        return;
    static const QByteArray chunk(4096, '7');
    const ssize_t n = ::write(fd_, chunk.constData(), size_t(chunk.size()));
    if (n > 0)
        flooded_ += n;
    // Again as soon as the line takes more, until the device goes.
    QTimer::singleShot(n > 0 ? 0 : 1, this, &SimTracker::flood);
}
