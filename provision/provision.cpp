#include "provision.h"

#include "link/trackerline.h"
#include "settings/bytetext.h"
#include "settings/systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Provision {

int comNumberOf(const QString &argument)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(argument);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

namespace {

// The link itself and the device it leads to: a replaced link or a new device node gives a new value.
quint64 identityOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link
    {
    }, target{};
    if (::lstat(name.constData(), &link) != 0 || ::stat(name.constData(), &target) != 0)
        return 0;
    return qHashMulti(0, quint64(link.st_dev), quint64(link.st_ino), quint64(target.st_dev),
                      quint64(target.st_ino), quint64(target.st_rdev));
}

}  // namespace

std::optional<Target> resolve(const QString &argument, const PortMap &map)
{
    Target t;
    t.argument = argument;
    if (const int n = comNumberOf(argument)) {
        if (!map.contains(n))
            return std::nullopt;
        t.comNumber = n;
        t.device = map.entry(n).device;
        t.description = map.entry(n).description;
    } else {
        if (!QFileInfo::exists(argument))
            return std::nullopt;
        // The real device, so that a lock taken on it by another program is seen through a link.
        const QString canonical = QFileInfo(argument).canonicalFilePath();
        t.comNumber = 1;
        t.device = canonical.isEmpty() ? argument : canonical;
    }
    t.identity = identityOf(comNumberOf(argument) ? t.device : argument);
    return t;
}

Outcome::Outcome(const Target &where, const SaveOutcome &save)
    : kind(save.kind), target(where), reply(save.reply), status(save.status), failure(save.failure),
      bytesSent(save.bytesSent), time(QDateTime::currentDateTimeUtc())
{
}

int Outcome::exitStatus() const
{
    switch (kind) {
    case Kind::Configured:
        return Configured;
    case Kind::NoAnswer:
    case Kind::WrongLength:
        return NotConfigured;
    case Kind::PortFailed:
        break;
    }
    return Failure;
}

QString Outcome::logResult() const
{
    switch (kind) {
    case Kind::Configured:
        return QStringLiteral("ok");
    case Kind::NoAnswer:
        return QStringLiteral("no-answer");
    case Kind::WrongLength:
        return QStringLiteral("wrong-length:%1").arg(reply.size());
    case Kind::PortFailed:
        break;
    }
    const QString why = !status.reason.isEmpty() ? status.reason : failure;
    return why.isEmpty() ? QStringLiteral("port-error") : QStringLiteral("port-error: ") + why;
}

QString Outcome::reason() const
{
    switch (kind) {
    case Kind::Configured:
        return QStringLiteral("IMEI %1").arg(ByteText::decode(reply));
    case Kind::NoAnswer:
        return QStringLiteral("%1: нет ответа трекера за %2 мс; проверьте подключение")
            .arg(target.argument)
            .arg(TrackerLine::ReplyWindowMs);
    case Kind::WrongLength:
        return QStringLiteral("%1: ответ длиной %2 вместо %3 символов — это не IMEI")
            .arg(target.argument)
            .arg(reply.size())
            .arg(TrackerLine::ImeiLength);
    case Kind::PortFailed:
        break;
    }
    // The serial layer's own words are the system's: the common ones in Russian.
    const QString failed = SystemError::fromSystemText(failure);
    QString text = status.kind != PortStatus::Kind::Free ? status.describe() : failed;
    if (text.isEmpty())
        text = failed;
    const QString sent = bytesSent > 0
                             ? QStringLiteral(" (отправлено байт: %1, строка прервана)").arg(bytesSent)
                             : QStringLiteral("; ничего не отправлено");
    // The status names the device; the port as typed goes first when it differs (a link, COMn).
    if (status.kind != PortStatus::Kind::Free && status.device == target.argument)
        return text + sent;
    return QStringLiteral("%1: %2%3").arg(target.argument, text, sent);
}

// --- Presence ---------------------------------------------------------------

Presence::Presence(const QString &argument, QObject *parent) : QObject(parent), argument_(argument)
{
    path_ = comNumberOf(argument) ? QStringLiteral("/dev/.") : QFileInfo(argument).absoluteFilePath();
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        rearm();
        emit changed();
        // A device node comes before the system has named it a serial port and
        // given it its group: look again once things have settled.
        QTimer::singleShot(300, this, &Presence::changed);
        QTimer::singleShot(1000, this, &Presence::changed);
    });
    rearm();
}

void Presence::rearm()
{
    // The port's directory, or the nearest one that exists until it does.
    QString dir = QFileInfo(path_).absolutePath();
    while (!QFileInfo(dir).isDir() && dir != QDir::rootPath())
        dir = QFileInfo(dir).absolutePath();
    const QStringList watched = watcher_.directories();
    if (watched == QStringList{dir})
        return;
    if (!watched.isEmpty())
        watcher_.removePaths(watched);
    watcher_.addPath(dir);
}

std::optional<Target> Presence::current() const
{
    return resolve(argument_, comNumberOf(argument_) ? PortMap::fromSystem() : PortMap());
}

// --- StopSignals ------------------------------------------------------------

namespace {
int signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1)
            emit received(int(byte));
    });
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
}

// --- output -----------------------------------------------------------------

void printOut(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printErr(const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// --- Session ----------------------------------------------------------------

namespace {
// A port that the system is still handing over (group not yet set, another
// program probing the new device) is tried again for this long after the plug.
constexpr int SettleMs = 3000;
constexpr int RetryMs = 250;
}  // namespace

Session::Session(const QString &argument, const TrackerSettings &values, FleetLog *log, bool watch,
                 QObject *parent)
    : QObject(parent), argument_(argument), values_(values), log_(log), watch_(watch)
{
    // Queued: a port that fails is reported from within start(), and the
    // next attempt is better begun from the event loop than from inside it.
    connect(
        &save_, &TrackerSave::finished, this,
        [this](const SaveOutcome &outcome) { onFinished(Outcome(current_, outcome)); }, Qt::QueuedConnection);
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (state_ != State::Configuring)
            return;
        if (const std::optional<Target> t = presence_->current())
            begin(*t);
        else
            state_ = State::Waiting;
    });
}

void Session::start()
{
    if (!watch_) {
        const std::optional<Target> t =
            resolve(argument_, comNumberOf(argument_) ? PortMap::fromSystem() : PortMap());
        if (!t) {
            PortStatus missing;
            missing.kind = PortStatus::Kind::Missing;
            missing.device = argument_;
            printErr(missing.describe() + QStringLiteral("; ничего не отправлено"));
            end(Failure);
            return;
        }
        sincePlug_.start();
        begin(*t);
        return;
    }
    presence_ = std::make_unique<Presence>(argument_);
    connect(presence_.get(), &Presence::changed, this, [this] {
        if (state_ == State::Waiting)
            lookForTracker();
        else if (state_ == State::Plugged)
            checkUnplugged();
    });
    if (comNumberOf(argument_))
        printErr(QStringLiteral("%1 — номер по порядку среди последовательных портов системы в момент "
                                "подключения трекера (velmora-provision --list)")
                     .arg(argument_.toUpper()));
    printErr(QStringLiteral("Ожидание трекера на %1 (Ctrl+C — завершить)…").arg(argument_));
    state_ = State::Waiting;
    lookForTracker();
}

void Session::stop()
{
    if (watch_ && state_ == State::Configuring && !retry_.isActive() && !stopping_)
        printErr(QStringLiteral("Остановка после трекера, который сейчас настраивается…"));
    stopping_ = true;
    if (state_ == State::Configuring && retry_.isActive()) {
        retry_.stop();
        end(failed_ > 0 ? NotConfigured : Configured);
    } else if (state_ != State::Configuring && state_ != State::Ended) {
        end(failed_ > 0 ? NotConfigured : Configured);
    }
    // Configuring: ends when the tracker in hand has been judged and logged.
}

void Session::lookForTracker()
{
    if (state_ != State::Waiting || stopping_)
        return;
    if (const std::optional<Target> t = presence_->current()) {
        sincePlug_.start();
        begin(*t);
    }
}

void Session::begin(const Target &target)
{
    state_ = State::Configuring;
    current_ = target;
    // The serial line never opens a port another program holds; it says so in the status.
    save_.start(target.device, values_);
}

void Session::onFinished(const Outcome &o)
{
    if (watch_ && !stopping_ && o.kind == Outcome::Kind::PortFailed && o.bytesSent == 0) {
        const auto k = o.status.kind;
        if (k == PortStatus::Kind::Missing) {
            state_ = State::Waiting;  // gone again before it could be opened
            lookForTracker();
            return;
        }
        if ((k == PortStatus::Kind::NoPermission || k == PortStatus::Kind::InUse)
            && sincePlug_.elapsed() < SettleMs) {
            retry_.start();
            return;
        }
    }

    ++ordinal_;
    const bool ok = o.kind == Outcome::Kind::Configured;
    ok ? ++configured_ : ++failed_;
    if (ok)
        printOut(o.reply);
    if (watch_) {
        printErr(ok ? QStringLiteral("[%1] %2: IMEI %3 — настроен")
                          .arg(ordinal_)
                          .arg(o.target.argument, ByteText::decode(o.reply))
                    : QStringLiteral("[%1] не настроен: %2").arg(ordinal_).arg(o.reason()));
    } else if (!ok) {
        printErr(o.reason());
    }
    if (ok) {
        const auto previous = seen_.constFind(o.reply);
        if (previous != seen_.constEnd())
            printErr(QStringLiteral("Внимание: IMEI %1 уже был у трекера [%2] — тот же трекер ещё раз "
                                    "или предыдущий не был отключён")
                         .arg(ByteText::decode(o.reply))
                         .arg(*previous));
        else
            seen_.insert(o.reply, ordinal_);
    }

    if (log_) {
        FleetLog::Row row;
        row.time = o.time;
        row.port = o.target.argument;
        row.device = o.target.device;
        row.imei = ok ? o.reply : QByteArray();
        row.result = o.logResult();
        row.values = values_;
        QString error;
        if (!log_->append(row, &error)) {
            printErr(QStringLiteral("Журнал %1: %2; запись о трекере %3 не сохранена, работа остановлена")
                         .arg(log_->path(), error, ok ? ByteText::decode(o.reply) : o.target.argument));
            end(Failure);
            return;
        }
    }

    if (!watch_) {
        end(o.exitStatus());
        return;
    }
    if (stopping_) {
        end(failed_ > 0 ? NotConfigured : Configured);
        return;
    }
    state_ = State::Plugged;
    checkUnplugged();
}

void Session::checkUnplugged()
{
    const std::optional<Target> now = presence_->current();
    if (now && now->identity == current_.identity && now->device == current_.device)
        return;
    printErr(QStringLiteral("Трекер отключён. Ожидание следующего на %1…").arg(argument_));
    state_ = State::Waiting;
    lookForTracker();
}

void Session::end(int status)
{
    if (state_ == State::Ended)
        return;
    state_ = State::Ended;
    retry_.stop();
    presence_.reset();
    if (watch_)
        printErr(QStringLiteral("Итого: настроено %1, не настроено %2.").arg(configured_).arg(failed_));
    lastStatus_ = status;
    emit done(status);
}

}  // namespace Provision
