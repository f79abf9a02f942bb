#include "provision.h"

#include "link/trackerline.h"
#include "settings/bytetext.h"
#include "settings/systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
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

QString deviceKey(const QString &argument, const PortMap &map)
{
    if (const int n = comNumberOf(argument)) {
        if (!map.contains(n))
            return QStringLiteral("COM%1").arg(n);
        const QString device = map.entry(n).device;
        const QString canonical = QFileInfo(device).canonicalFilePath();
        return canonical.isEmpty() ? device : canonical;
    }
    const QString canonical = QFileInfo(argument).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(argument).absoluteFilePath()) : canonical;
}

QString duplicatePorts(const QStringList &arguments, const PortMap &map)
{
    QHash<QString, QString> byKey;
    for (const QString &argument : arguments) {
        const QString key = deviceKey(argument, map);
        const auto first = byKey.constFind(key);
        if (first == byKey.constEnd()) {
            byKey.insert(key, argument);
            continue;
        }
        if (*first == argument)
            return QStringLiteral("порт %1 указан дважды; ничего не отправлено").arg(argument);
        return QStringLiteral("%1 и %2 — одно устройство (%3); ничего не отправлено")
            .arg(*first, argument, key);
    }
    return {};
}

QString escaped(const QByteArray &bytes, int cap)
{
    QString out;
    const qsizetype shown = qMin<qsizetype>(bytes.size(), cap);
    for (qsizetype i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\t')
            out += QStringLiteral("\\t");
        else if (c < 0x20 || c >= 0x7f)
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(char(c));
    }
    if (shown < bytes.size())
        out += QStringLiteral("...");
    return out;
}

Outcome::Outcome(const Target &where, const SaveOutcome &save)
    : kind(save.kind), target(where), reply(save.reply), status(save.status), failure(save.failure),
      bytesSent(save.bytesSent), time(QDateTime::currentDateTime())
{}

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
        // What came, so that a faulty unit can be told apart afterwards.
        return QStringLiteral("wrong-length:%1 %2").arg(reply.size()).arg(escaped(reply));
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
        return QStringLiteral("%1: ответ длиной %2 вместо %3 символов — это не IMEI: %4")
            .arg(target.argument)
            .arg(reply.size())
            .arg(TrackerLine::ImeiLength)
            .arg(escaped(reply));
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

namespace {
QFileSystemWatcher &sharedWatcher()
{
    static QFileSystemWatcher *watcher = new QFileSystemWatcher(QCoreApplication::instance());
    return *watcher;
}
}  // namespace

Presence::Presence(const QString &argument, QObject *parent) : QObject(parent), argument_(argument)
{
    path_ = comNumberOf(argument) ? QStringLiteral("/dev/.") : QFileInfo(argument).absoluteFilePath();
    connect(&sharedWatcher(), &QFileSystemWatcher::directoryChanged, this, [this](const QString &dir) {
        if (dir != watched_)
            return;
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
    if (dir == watched_)
        return;
    // Other Presences may watch the old one still: it is left in the watcher.
    watched_ = dir;
    if (!sharedWatcher().directories().contains(dir))
        sharedWatcher().addPath(dir);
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
constexpr int HandoverMs = 3000;
constexpr int HandoverRetryMs = 250;
}  // namespace

Session::Session(const QString &argument, Batch *batch, bool watch, QObject *parent)
    : QObject(parent), argument_(argument), batch_(batch), watch_(watch)
{
    // Queued: a port that fails is reported from within start(), and the
    // next attempt is better begun from the event loop than from inside it.
    connect(
        &save_, &TrackerSave::finished, this,
        [this](const SaveOutcome &outcome) { onFinished(Outcome(current_, outcome)); }, Qt::QueuedConnection);
    handover_.setSingleShot(true);
    handover_.setInterval(HandoverRetryMs);
    connect(&handover_, &QTimer::timeout, this, [this] {
        if (state_ != State::Configuring)
            return;
        if (const std::optional<Target> t = lookUp())
            begin(*t);
        else
            state_ = State::Waiting;
    });
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &Session::onSettled);
    gone_.setSingleShot(true);
    connect(&gone_, &QTimer::timeout, this, &Session::onGone);
}

void Session::start(bool announce)
{
    if (!watch_) {
        const std::optional<Target> t =
            resolve(argument_, comNumberOf(argument_) ? PortMap::fromSystem() : PortMap());
        if (!t) {
            // Logged like any other tracker that was meant to be configured.
            Target missing;
            missing.argument = argument_;
            missing.device = argument_;
            SaveOutcome save;
            save.status.kind = PortStatus::Kind::Missing;
            save.status.device = argument_;
            save.status.reason = SystemError::describe(ENOENT);
            state_ = State::Configuring;
            judged(Outcome(missing, save));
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
        else if (state_ == State::Settling && sent_ == 0)
            settle(presence_->current().value_or(Target{}));
        else if (state_ == State::Plugged)
            checkUnplugged();
    });
    if (announce) {
        if (comNumberOf(argument_))
            printErr(QStringLiteral("%1 — номер по порядку среди последовательных портов системы в момент "
                                    "подключения трекера (velmora-provision --list)")
                         .arg(argument_.toUpper()));
        printErr(QStringLiteral("Ожидание трекера на %1 (Ctrl+C — завершить)…").arg(argument_));
    }
    state_ = State::Waiting;
    lookForTracker();
}

void Session::stop()
{
    if (state_ == State::Ended || stopping_)
        return;
    stopping_ = true;
    const bool inHand =
        (state_ == State::Configuring && !handover_.isActive()) || (state_ == State::Settling && sent_ > 0);
    if (inHand) {
        // Ends when the tracker in hand has been judged and logged.
        if (watch_)
            printErr(
                QStringLiteral("%1: остановка после трекера, который сейчас настраивается…").arg(argument_));
        return;
    }
    end(failed_ > 0 ? NotConfigured : Configured);
}

std::optional<Target> Session::lookUp() const
{
    if (presence_)
        return presence_->current();
    return resolve(argument_, comNumberOf(argument_) ? PortMap::fromSystem() : PortMap());
}

void Session::lookForTracker()
{
    if (state_ != State::Waiting || stopping_)
        return;
    if (const std::optional<Target> t = presence_->current())
        settle(*t);
}

// A device that has just appeared is left alone for the settle time; one
// that goes or changes meanwhile starts it again, so a device that comes and
// goes is configured once, when it has stayed.
void Session::settle(const Target &target)
{
    if (target.device.isEmpty()) {
        settle_.stop();
        state_ = State::Waiting;
        return;
    }
    if (state_ == State::Settling && target.identity == pending_.identity && target.device == pending_.device)
        return;
    state_ = State::Settling;
    pending_ = target;
    sent_ = 0;
    settle_.start(batch_->settleMs);
}

void Session::onSettled()
{
    if (state_ != State::Settling)
        return;
    const std::optional<Target> now = lookUp();
    if (!now || now->identity != pending_.identity || now->device != pending_.device) {
        if (sent_ > 0) {
            // Gone before it was sent the line again: it ends with what its last attempt found.
            judged(lastNoAnswer_, false);
            return;
        }
        // Gone or replaced while the settle time ran: a new device settles afresh.
        state_ = State::Waiting;
        lookForTracker();
        return;
    }
    if (sent_ == 0)
        sincePlug_.start();
    begin(*now);
}

void Session::begin(const Target &target)
{
    state_ = State::Configuring;
    current_ = target;
    // The serial line never opens a port another program holds; it says so in the status.
    save_.start(target.device, batch_->values);
}

QString Session::attemptNote() const
{
    return sent_ > 1 || (batch_->attempts > 1 && sent_ > 0 && state_ == State::Settling)
               ? QStringLiteral("; attempt %1/%2").arg(sent_).arg(batch_->attempts)
               : QString();
}

void Session::onFinished(const Outcome &o)
{
    if (watch_ && !stopping_ && o.kind == Outcome::Kind::PortFailed && o.bytesSent == 0) {
        const auto k = o.status.kind;
        if (k == PortStatus::Kind::Missing) {
            state_ = State::Waiting;  // gone again before it could be opened
            sent_ = 0;
            lookForTracker();
            return;
        }
        if ((k == PortStatus::Kind::NoPermission || k == PortStatus::Kind::InUse)
            && sincePlug_.elapsed() < HandoverMs) {
            handover_.start();
            return;
        }
    }
    if (o.kind != Outcome::Kind::PortFailed) {
        ++sent_;
        ++batch_->saves;
    }
    // A tracker whose firmware is not listening yet is sent the line again;
    // every attempt has its row.
    if (!stopping_ && o.kind == Outcome::Kind::NoAnswer && sent_ < batch_->attempts) {
        state_ = State::Settling;
        pending_ = current_;
        printErr(QStringLiteral("%1: нет ответа (попытка %2 из %3), повтор через %4 мс")
                     .arg(o.target.argument)
                     .arg(sent_)
                     .arg(batch_->attempts)
                     .arg(RetryPauseMs));
        if (!logRow(o, o.logResult() + attemptNote()))
            return;
        lastNoAnswer_ = o;
        settle_.start(RetryPauseMs);
        return;
    }
    judged(o);
}

bool Session::logRow(const Outcome &o, const QString &result)
{
    if (!batch_->log)
        return true;
    const bool ok = o.kind == Outcome::Kind::Configured;
    FleetLog::Row row;
    row.time = o.time;
    row.port = o.target.argument;
    row.device = o.target.device;
    row.imei = ok ? o.reply : QByteArray();
    row.result = result;
    row.values = batch_->values;
    QString error;
    if (batch_->log->append(row, &error))
        return true;
    printErr(QStringLiteral("Журнал %1: %2; запись о трекере %3 не сохранена, работа остановлена")
                 .arg(batch_->log->path(), error, ok ? ByteText::decode(o.reply) : o.target.argument));
    batch_->logFailed = true;
    end(Failure);
    return false;
}

void Session::judged(const Outcome &o, bool log)
{
    const int ordinal = ++batch_->ordinal;
    const bool ok = o.kind == Outcome::Kind::Configured;
    ok ? ++configured_ : ++failed_;
    ok ? ++batch_->configured : ++batch_->failed;
    if (ok)
        printOut(batch_->portOnStdout ? o.reply + '\t' + QFile::encodeName(o.target.argument) : o.reply);
    if (watch_) {
        printErr(ok ? QStringLiteral("[%1] %2: IMEI %3 — настроен")
                          .arg(ordinal)
                          .arg(o.target.argument, ByteText::decode(o.reply))
                    : QStringLiteral("[%1] не настроен: %2").arg(ordinal).arg(o.reason()));
    } else if (!ok) {
        printErr(o.reason());
    }
    if (ok) {
        const auto previous = batch_->seen.constFind(o.reply);
        if (previous != batch_->seen.constEnd())
            printErr(QStringLiteral("Внимание: IMEI %1 на %2 уже был у трекера [%3] на %4 — тот же трекер "
                                    "ещё раз или предыдущий не был отключён")
                         .arg(ByteText::decode(o.reply), o.target.argument)
                         .arg(previous->ordinal)
                         .arg(previous->port));
        else
            batch_->seen.insert(o.reply, {ordinal, o.target.argument});
    }
    if (log && !logRow(o, o.logResult() + attemptNote()))
        return;

    if (!watch_) {
        end(o.exitStatus());
        return;
    }
    sent_ = 0;
    if (stopping_) {
        end(failed_ > 0 ? NotConfigured : Configured);
        return;
    }
    state_ = State::Plugged;
    checkUnplugged();
}

// A tracker's device that goes and is back within the settle time is the
// same tracker starting over (a reset after its configuration, a loose
// plug), not the next one: it is not configured again. So any change starts
// the settle time, and what stands at its end decides.
void Session::checkUnplugged()
{
    if (state_ != State::Plugged || gone_.isActive())
        return;
    const std::optional<Target> now = presence_->current();
    if (now && now->identity == current_.identity && now->device == current_.device)
        return;
    gone_.start(batch_->settleMs);
}

void Session::onGone()
{
    if (state_ != State::Plugged)
        return;
    const std::optional<Target> now = presence_->current();
    if (now) {
        if (now->identity != current_.identity || now->device != current_.device)
            printErr(QStringLiteral("%1: устройство трекера появилось снова — тот же трекер, повторно не "
                                    "настраивается")
                         .arg(argument_));
        current_ = *now;
        return;
    }
    printErr(QStringLiteral("Трекер отключён. Ожидание следующего на %1…").arg(argument_));
    state_ = State::Waiting;
    lookForTracker();
}

void Session::end(int status)
{
    if (state_ == State::Ended)
        return;
    state_ = State::Ended;
    handover_.stop();
    settle_.stop();
    gone_.stop();
    save_.cancel();
    presence_.reset();
    emit done(status);
}

// --- Fleet ------------------------------------------------------------------

Fleet::Fleet(const QStringList &ports, const QString &newDevicesDir, bool watch, Batch *batch,
             QObject *parent)
    : QObject(parent), ports_(ports), newDevicesDir_(newDevicesDir), watch_(watch), batch_(batch)
{}

Fleet::~Fleet() = default;

void Fleet::start()
{
    const PortMap map = PortMap::fromSystem();
    for (const QString &port : ports_)
        known_.insert(deviceKey(port, map));
    if (!newDevicesDir_.isEmpty()) {
        // What is there now is left alone unless named.
        const QStringList now = entries();
        present_ = QSet<QString>(now.begin(), now.end());
        arrivals_ = new QFileSystemWatcher(this);
        QString dir = newDevicesDir_;
        while (!QFileInfo(dir).isDir() && dir != QDir::rootPath())
            dir = QFileInfo(dir).absolutePath();
        arrivals_->addPath(dir);
        connect(arrivals_, &QFileSystemWatcher::directoryChanged, this, [this] {
            scanNewDevices();
            // The system names a new node a serial port a moment after it appears.
            QTimer::singleShot(300, this, &Fleet::scanNewDevices);
            QTimer::singleShot(1000, this, &Fleet::scanNewDevices);
        });
        printErr(QStringLiteral("Ожидание новых устройств в %1 (Ctrl+C — завершить)…").arg(newDevicesDir_));
    }
    for (const QString &port : ports_)
        add(port, true);
}

QStringList Fleet::entries() const
{
    QStringList found;
    const QDir dir(newDevicesDir_);
    if (newDevicesDir_ == QLatin1String("/dev")) {
        // Of /dev, the serial ports alone; the rest of it is no tracker's.
        for (const PortMap::SystemPort &port : PortMap::systemPorts()) {
            if (QFileInfo(port.entry.device).absolutePath() == newDevicesDir_)
                found.append(port.entry.device);
        }
        return found;
    }
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        found.append(dir.filePath(name));
    return found;
}

void Fleet::scanNewDevices()
{
    if (stopping_ || ended_)
        return;
    if (arrivals_ && !arrivals_->directories().contains(newDevicesDir_)
        && QFileInfo(newDevicesDir_).isDir()) {
        arrivals_->removePaths(arrivals_->directories());
        arrivals_->addPath(newDevicesDir_);
    }
    const QStringList now = entries();
    const QSet<QString> nowSet(now.begin(), now.end());
    // One there at the start that has gone is new when it comes back.
    present_.intersect(nowSet);
    const PortMap map;
    for (const QString &path : now) {
        if (present_.contains(path))
            continue;
        // Followed from now on, by a Session of its own: it configures each
        // tracker that comes there, once.
        const QString key = deviceKey(path, map);
        if (known_.contains(path) || known_.contains(key))
            continue;
        known_.insert(path);
        known_.insert(key);
        add(path, false);
    }
}

void Fleet::add(const QString &argument, bool announce)
{
    sessions_.push_back(std::make_unique<Session>(argument, batch_, watch_));
    Session *session = sessions_.back().get();
    connect(session, &Session::done, this, &Fleet::onSessionDone);
    session->start(announce);
}

void Fleet::stop()
{
    if (stopping_)
        return;
    stopping_ = true;
    if (arrivals_)
        arrivals_->disconnect(this);
    for (const auto &session : sessions_)
        session->stop();
    onSessionDone(Configured);
}

void Fleet::onSessionDone(int status)
{
    if (ended_)
        return;
    worst_ = qMax(worst_, status);  // Failure above NotConfigured above Configured
    if (batch_->logFailed && !stopping_) {
        stop();
        return;
    }
    // A watch over new devices goes on with no port of its own.
    if (!newDevicesDir_.isEmpty() && !stopping_)
        return;
    for (const auto &session : sessions_) {
        if (!session->ended())
            return;
    }
    ended_ = true;
    if (watch_ || sessions_.size() > 1) {
        printErr(QStringLiteral("Итого: настроено %1, не настроено %2.")
                     .arg(batch_->configured)
                     .arg(batch_->failed));
        if (batch_->saves > batch_->configured + batch_->failed)
            printErr(QStringLiteral("Отправлено строк настройки: %1 (с повторами).").arg(batch_->saves));
    }
    emit done(worst_);
}

}  // namespace Provision
