#include "link/networkline.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace {

// Telnet's commands and the options the line uses.
constexpr quint8 Iac = 255;
constexpr quint8 Dont = 254;
constexpr quint8 Do = 253;
constexpr quint8 Wont = 252;
constexpr quint8 Will = 251;
constexpr quint8 Sb = 250;
constexpr quint8 Se = 240;
constexpr quint8 Binary = 0;
constexpr quint8 SuppressGoAhead = 3;
constexpr quint8 ComPort = 44;

// RFC 2217's requests; the server answers each with the request's code + 100.
constexpr quint8 SetBaudRate = 1;
constexpr quint8 SetDataSize = 2;
constexpr quint8 SetParity = 3;
constexpr quint8 SetStopSize = 4;
constexpr quint8 SetControl = 5;
constexpr quint8 ServerOffset = 100;
constexpr quint8 ParityNone = 1, ParityOdd = 2, ParityEven = 3;
constexpr quint8 NoFlowControl = 1;
constexpr int AllAcknowledged =
    (1 << SetBaudRate) | (1 << SetDataSize) | (1 << SetParity) | (1 << SetStopSize) | (1 << SetControl);

// Binary both ways (bytes pass as they are, CR without the NUL telnet would
// add), the server's go-ahead suppressed, and the com port option ours.
bool wantedOurs(quint8 option) { return option == Binary || option == ComPort; }
bool wantedTheirs(quint8 option) { return option == Binary || option == SuppressGoAhead; }

quint8 parityCode(LineSettings::Parity parity)
{
    switch (parity) {
    case LineSettings::Parity::None:
        return ParityNone;
    case LineSettings::Parity::Odd:
        return ParityOdd;
    case LineSettings::Parity::Even:
        return ParityEven;
    }
    return ParityNone;
}

QByteArray doubledIac(const QByteArray &bytes)
{
    QByteArray out = bytes;
    return out.replace(QByteArrayView("\xff", 1), QByteArrayView("\xff\xff", 2));
}

// The server's words in one line: its text decoded, control characters as spaces.
QString serverText(const QByteArray &bytes) { return QString::fromUtf8(bytes).simplified(); }

// What a server's refusal says of the device, by ser2net's and device
// servers' usual words; anything else is the server's own reason.
PortStatus::Kind kindOfText(const QString &text)
{
    if (text.contains(QLatin1String("in use"), Qt::CaseInsensitive))
        return PortStatus::Kind::InUse;
    if (text.contains(QLatin1String("not found"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("no such"), Qt::CaseInsensitive))
        return PortStatus::Kind::Missing;
    return PortStatus::Kind::Unreachable;
}

}  // namespace

NetworkLine::NetworkLine(QObject *parent) : Line(parent)
{
    qRegisterMetaType<PortStatus>();
    qRegisterMetaType<LineFault>();
    bound_.setSingleShot(true);
    connect(&bound_, &QTimer::timeout, this, &NetworkLine::onTimeout);
}

NetworkLine::~NetworkLine() { close(); }

bool NetworkLine::caFileReadable(const QString &path)
{
    return !QSslCertificate::fromPath(path, QSsl::Pem).isEmpty();
}

bool NetworkLine::chainLeadsTo(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &authorities)
{
    // Where the chain holds its root (Schannel builds it down to one, from
    // the system's store as well as from the CA file), a certificate of it,
    // the root or a CA between, must be one of these itself: a name alone
    // would let a CA the system trusts pass by one of its own named alike.
    for (const QSslCertificate &certificate : chain) {
        if (authorities.contains(certificate))
            return true;
    }
    // Where it stops short of a root (OpenSSL reports what the server sent:
    // ser2net sends its own certificate alone), the backend verified it
    // against these CAs and no others; its top's issuer says which one.
    if (chain.isEmpty() || chain.constLast().isSelfSigned())
        return false;
    const auto nameOf = [](const QSslCertificate &c, bool issuer) {
        QList<std::pair<QByteArray, QStringList>> name;
        for (const QByteArray &a : issuer ? c.issuerInfoAttributes() : c.subjectInfoAttributes())
            name.append({a, issuer ? c.issuerInfo(a) : c.subjectInfo(a)});
        return name;
    };
    const auto issuer = nameOf(chain.constLast(), true);
    return std::any_of(authorities.cbegin(), authorities.cend(),
                       [&](const QSslCertificate &authority) { return nameOf(authority, false) == issuer; });
}

void NetworkLine::openPort(const QString &port, const LineSettings &settings)
{
    close();
    settings_ = settings;
    const std::optional<NetworkPort> parsed = networkPort(port);
    port_ = parsed.value_or(NetworkPort{port, {}, 0, false});
    if (!parsed)
        return openFailed(LineFault::with(LineFault::Kind::HostNotFound, port));

    QSslConfiguration tls;
    if (port_.tls) {
        if (!QSslSocket::supportsSsl())
            return openFailed(LineFault::of(LineFault::Kind::TlsUnavailable));
        tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!caFile_.isEmpty()) {
            // As curl's --cacert: these certificates alone, not the system's too.
            const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile_, QSsl::Pem);
            if (authorities.isEmpty())
                return openFailed(LineFault::with(LineFault::Kind::CaUnreadable, caFile_));
            tls.setCaCertificates(authorities);
            authorities_ = authorities;
        }
    }

    socket_ = new QSslSocket(this);
    QSslSocket *socket = socket_;
    connect(socket, &QAbstractSocket::readyRead, this, &NetworkLine::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &NetworkLine::onDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &NetworkLine::onSocketError);
    state_ = State::Connecting;
    bound_.start(ConnectMs);
    if (port_.tls) {
        connect(socket, &QSslSocket::encrypted, this, &NetworkLine::onConnected);
        connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            QStringList words;
            for (const QSslError &e : errors)
                words << e.errorString();
            tlsErrors_ = words.join(QStringLiteral("; "));
        });
        socket->setSslConfiguration(tls);
        socket->connectToHostEncrypted(port_.host, port_.port);
    } else {
        connect(socket, &QAbstractSocket::connected, this, &NetworkLine::onConnected);
        socket->connectToHost(port_.host, port_.port);
    }
}

void NetworkLine::onConnected()
{
    if (state_ != State::Connecting)
        return;
    // Schannel verifies against the system's store as well as these CAs:
    // the chain it verified must lead to one of these, or the server is
    // refused in the words OpenSSL's refusal of it gives, before anything is sent.
    if (!authorities_.isEmpty() && !chainLeadsTo(socket_->peerCertificateChain(), authorities_)) {
        return openFailed(LineFault::with(
            LineFault::Kind::TlsRefused,
            QStringList{QSslError(QSslError::UnableToGetLocalIssuerCertificate).errorString(),
                        QSslError(QSslError::UnableToVerifyFirstCertificate).errorString()}
                .join(QStringLiteral("; "))));
    }
    state_ = State::Negotiating;
    bound_.start(NegotiateMs);
    // Small writes go at once (the telnet turns and the line are a few dozen
    // bytes each). Set once connected: before, there is no socket to set.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    askedOurs_[Binary] = askedTheirs_[Binary] = askedOurs_[ComPort] = true;
    sendCommand(Will, Binary);
    sendCommand(Do, Binary);
    sendCommand(Will, ComPort);
}

void NetworkLine::sendCommand(quint8 command, quint8 option)
{
    const char bytes[] = {char(Iac), char(command), char(option)};
    socket_->write(bytes, sizeof bytes);
}

void NetworkLine::onReadyRead()
{
    parse(unread());
}

QByteArray NetworkLine::unread() const
{
    // Qt closes the socket itself when a write fails; what it had read is gone then.
    return socket_ && socket_->isReadable() ? socket_->readAll() : QByteArray();
}

void NetworkLine::parse(const QByteArray &bytes)
{
    const quint64 session = session_;
    // An answer written meanwhile may find the connection closed: that is
    // taken once what came before the close has been read.
    parsing_ = true;
    const auto closedMeanwhile = qScopeGuard([this, session] {
        parsing_ = false;
        if (session != session_ || !std::exchange(socketEnded_, false) || !socket_)
            return;
        if (socket_->error() == QAbstractSocket::UnknownSocketError)
            onDisconnected();  // closed without an error
        else
            onSocketError();
    });
    for (const char c : bytes) {
        // An answer may have ended the session.
        if (session != session_ || (state_ != State::Negotiating && state_ != State::Open))
            return;
        const quint8 b = quint8(c);
        switch (telnet_) {
        case Telnet::Data:
            if (b == Iac) {
                telnet_ = Telnet::Iac;
            } else if (state_ == State::Open) {
                input_.append(c);
            } else if (text_.size() < TextCap) {
                text_.append(c);
            }
            break;
        case Telnet::Iac:
            telnet_ = Telnet::Data;
            if (b == Iac) {
                if (state_ == State::Open)
                    input_.append(c);
                else if (text_.size() < TextCap)
                    text_.append(c);
            } else if (b >= Will && b <= Dont) {
                command_ = b;
                telnet_ = Telnet::Option;
            } else if (b == Sb) {
                sub_.clear();
                telnet_ = Telnet::Sub;
            }
            break;  // other commands (NOP, GA, ...) carry nothing for the line
        case Telnet::Option:
            telnet_ = Telnet::Data;
            onOption(command_, b);
            break;
        case Telnet::Sub:
            if (b == Iac)
                telnet_ = Telnet::SubIac;
            else if (sub_.size() < 64)
                sub_.append(c);
            break;
        case Telnet::SubIac:
            if (b == Iac) {
                sub_.append(c);
                telnet_ = Telnet::Sub;
            } else {
                telnet_ = Telnet::Data;
                if (b == Se)
                    onSubnegotiation(sub_);
            }
            break;
        }
    }
    if (!input_.isEmpty())
        announce();
}

void NetworkLine::onOption(quint8 command, quint8 option)
{
    // Each side's state changes once a request; an answer to a request of
    // ours is not answered again, so that no two ends loop. A request for an
    // option the line does not use (ser2net's WILL ECHO, DO SGA) goes
    // unanswered, which leaves it off: ser2net answers a reply to those with
    // a small packet of its own, and its acknowledgements then wait behind
    // it for this side's delayed ACK, 40 ms on every open.
    switch (command) {
    case Will:
        if (theirs_[option] || !wantedTheirs(option))
            return;
        theirs_[option] = true;
        if (!std::exchange(askedTheirs_[option], false))
            sendCommand(Do, option);
        return;
    case Wont:
        askedTheirs_[option] = false;
        if (std::exchange(theirs_[option], false))
            sendCommand(Dont, option);
        return;
    case Do:
        if (ours_[option] || !wantedOurs(option))
            return;
        ours_[option] = true;
        if (!std::exchange(askedOurs_[option], false))
            sendCommand(Will, option);
        if (option == ComPort)
            askSettings();
        return;
    case Dont:
        askedOurs_[option] = false;
        if (std::exchange(ours_[option], false))
            sendCommand(Wont, option);
        if (option == ComPort && state_ == State::Negotiating)
            openFailed(LineFault::of(LineFault::Kind::NotRfc2217));
        return;
    }
}

void NetworkLine::askSettings()
{
    if (settingsAsked_ || state_ != State::Negotiating)
        return;
    settingsAsked_ = true;
    const auto request = [this](quint8 code, const QByteArray &value) {
        QByteArray bytes;
        bytes.append(char(Iac)).append(char(Sb)).append(char(ComPort)).append(char(code));
        bytes.append(doubledIac(value));
        bytes.append(char(Iac)).append(char(Se));
        socket_->write(bytes);
    };
    const quint32 baud = quint32(settings_.baud);
    const char baudBytes[] = {char(baud >> 24), char(baud >> 16), char(baud >> 8), char(baud)};
    request(SetBaudRate, QByteArray(baudBytes, 4));
    request(SetDataSize, QByteArray(1, char(settings_.dataBits)));
    request(SetParity, QByteArray(1, char(parityCode(settings_.parity))));
    request(SetStopSize, QByteArray(1, char(settings_.stopBits)));
    request(SetControl, QByteArray(1, char(NoFlowControl)));
    // Not flushed here: the requests go on the next turn of the event loop,
    // which reads before it writes. A server that says why and closes at
    // once sends a reset behind its words, and a write that meets the reset
    // makes Qt close the socket with those words still unread.
}

void NetworkLine::onSubnegotiation(const QByteArray &sub)
{
    if (state_ != State::Negotiating || !settingsAsked_ || sub.size() < 3 || quint8(sub.at(0)) != ComPort)
        return;
    const int code = quint8(sub.at(1)) - ServerOffset;
    const QByteArray value = sub.mid(2);
    const quint8 first = quint8(value.at(0));
    LineSettings found = settings_;
    bool asAsked = true;
    switch (code) {
    case SetBaudRate:
        if (value.size() != 4)
            return;
        found.baud = qint32((quint32(first) << 24) | (quint32(quint8(value.at(1))) << 16)
                            | (quint32(quint8(value.at(2))) << 8) | quint32(quint8(value.at(3))));
        asAsked = found.baud == settings_.baud;
        break;
    case SetDataSize:
        asAsked = first == quint8(settings_.dataBits);
        if (!asAsked)
            found.dataBits = LineSettings::DataBits(first);
        break;
    case SetParity:
        asAsked = first == parityCode(settings_.parity);
        if (!asAsked)
            found.parity = first == ParityNone  ? LineSettings::Parity::None
                           : first == ParityOdd ? LineSettings::Parity::Odd
                                                : LineSettings::Parity::Even;
        break;
    case SetStopSize:
        asAsked = first == quint8(settings_.stopBits);
        if (!asAsked)
            found.stopBits = first == 1 ? LineSettings::StopBits::One : LineSettings::StopBits::Two;
        break;
    case SetControl:
        if (first != NoFlowControl)
            return finishOpen(PortStatus::Kind::Refused, LineFault::of(LineFault::Kind::FlowControlKept));
        break;
    default:
        return;  // the server's notices of the line's and the modem's state
    }
    if (!asAsked) {
        LineFault kept = LineFault::of(LineFault::Kind::SettingsKept);
        kept.wanted = settings_;
        kept.found = found;
        return finishOpen(PortStatus::Kind::Refused, kept);
    }
    acknowledged_ |= 1 << code;
    if (acknowledged_ == AllAcknowledged)
        finishOpen(PortStatus::Kind::Free);
}

void NetworkLine::finishOpen(PortStatus::Kind kind, const LineFault &fault)
{
    bound_.stop();
    PortStatus status;
    status.device = port_.name;
    status.kind = kind;
    status.fault = fault;
    if (kind == PortStatus::Kind::Free) {
        state_ = State::Open;
        text_.clear();  // a greeting before the acknowledgements is no reason of anything
    } else {
        ++session_;
        dropSocket();
        state_ = State::Closed;
    }
    emit opened(status);
}

void NetworkLine::closedWhileOpening()
{
    const QString text = serverText(text_);
    if (text.isEmpty())
        return openFailed(LineFault::of(LineFault::Kind::ServerClosed));
    finishOpen(kindOfText(text), LineFault::with(LineFault::Kind::ServerSaid, text));
}

void NetworkLine::onDisconnected()
{
    if (parsing_) {
        socketEnded_ = true;
        return;
    }
    switch (state_) {
    case State::Connecting:
    case State::Negotiating:
        parse(unread());
        if (state_ == State::Connecting || state_ == State::Negotiating)
            closedWhileOpening();
        return;
    case State::Open:
        parse(unread());
        dropSocket();
        // A server that closes a session either lost the device (and still
        // accepts others) or is going away itself: a second connection tells.
        state_ = State::Probing;
        probe_ = new QTcpSocket(this);
        connect(probe_, &QAbstractSocket::connected, this, [this] { onProbeEnded(true); });
        connect(probe_, &QAbstractSocket::errorOccurred, this, [this] { onProbeEnded(false); });
        bound_.start(ProbeMs);
        probe_->connectToHost(port_.host, port_.port);
        return;
    case State::Probing:
    case State::Closed:
        return;
    }
}

void NetworkLine::onProbeEnded(bool accepted)
{
    if (state_ != State::Probing)
        return;
    bound_.stop();
    probe_->disconnect(this);
    probe_->abort();
    std::exchange(probe_, nullptr)->deleteLater();
    state_ = State::Closed;
    fault_ = LineFault::of(accepted ? LineFault::Kind::DeviceGone : LineFault::Kind::ServerGone);
    announce();
}

void NetworkLine::onSocketError()
{
    if (!socket_)
        return;
    if (parsing_) {
        socketEnded_ = true;
        return;
    }
    const QAbstractSocket::SocketError error = socket_->error();
    if (error == QAbstractSocket::RemoteHostClosedError)
        return onDisconnected();
    const QString address = QStringLiteral("%1:%2").arg(port_.host).arg(port_.port);
    switch (state_) {
    case State::Connecting:
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return openFailed(LineFault::with(LineFault::Kind::ConnectionRefused, address));
        case QAbstractSocket::HostNotFoundError:
            return openFailed(LineFault::with(LineFault::Kind::HostNotFound, port_.host));
        case QAbstractSocket::SocketTimeoutError:
            return openFailed(LineFault::after(LineFault::Kind::ConnectTimedOut, ConnectMs));
        case QAbstractSocket::SslHandshakeFailedError:
            return openFailed(tlsErrors_.isEmpty()
                                  ? LineFault::with(LineFault::Kind::TlsFailed, socket_->errorString())
                                  : LineFault::with(LineFault::Kind::TlsRefused, tlsErrors_));
        default:
            return openFailed(LineFault::with(LineFault::Kind::NetworkError, socket_->errorString()));
        }
    case State::Negotiating:
        return openFailed(LineFault::with(LineFault::Kind::NetworkError, socket_->errorString()));
    case State::Open:
        fault_ = LineFault::with(LineFault::Kind::NetworkError, socket_->errorString());
        dropSocket();
        state_ = State::Closed;
        announce();
        return;
    case State::Probing:
    case State::Closed:
        return;
    }
}

void NetworkLine::onTimeout()
{
    switch (state_) {
    case State::Connecting:
        return openFailed(LineFault::after(LineFault::Kind::ConnectTimedOut, ConnectMs));
    case State::Negotiating:
        if (!text_.isEmpty())
            return closedWhileOpening();
        return openFailed(LineFault::after(LineFault::Kind::NegotiationTimedOut, NegotiateMs));
    case State::Probing:
        return onProbeEnded(false);
    case State::Open:
    case State::Closed:
        return;
    }
}

void NetworkLine::announce()
{
    if (announceQueued_)
        return;
    announceQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, session = session_] {
            if (session != session_)
                return;
            announceQueued_ = false;
            if (!input_.isEmpty())
                emit received();
            if (fault_)
                emit failed(*std::exchange(fault_, std::nullopt));
        },
        Qt::QueuedConnection);
}

Line::WriteResult NetworkLine::write(const QByteArray &bytes, int msecs)
{
    if (!isOpen())
        return {false, 0, LineFault::of(LineFault::Kind::Closed)};
    socket_->write(doubledIac(bytes));
    socket_->flush();
    // The system takes a line this short at once; a wait is for a full send buffer.
    const QDeadlineTimer deadline(msecs);
    while (socket_ && socket_->bytesToWrite() > 0 && !deadline.hasExpired())
        socket_->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
    if (!isOpen())
        return {false, 0, fault_.value_or(LineFault::of(LineFault::Kind::ServerClosed))};
    const qint64 left = socket_->bytesToWrite();
    if (left > 0)
        return {false, qMax<qint64>(0, bytes.size() - left),
                LineFault::after(LineFault::Kind::NotTaken, msecs)};
    return {true, bytes.size(), {}};
}

QByteArray NetworkLine::readAll() { return std::exchange(input_, {}); }

void NetworkLine::dropSocket()
{
    if (!socket_)
        return;
    socket_->disconnect(this);
    socket_->abort();
    // Not deleted here: this may run within one of its own signals.
    std::exchange(socket_, nullptr)->deleteLater();
}

void NetworkLine::close()
{
    ++session_;
    announceQueued_ = false;
    bound_.stop();
    if (probe_) {
        probe_->disconnect(this);
        probe_->abort();
        std::exchange(probe_, nullptr)->deleteLater();
    }
    if (socket_) {
        // What was handed over still goes, then the session ends.
        socket_->disconnect(this);
        socket_->disconnectFromHost();
        std::exchange(socket_, nullptr)->deleteLater();
    }
    state_ = State::Closed;
    telnet_ = Telnet::Data;
    sub_.clear();
    std::fill(std::begin(ours_), std::end(ours_), false);
    std::fill(std::begin(theirs_), std::end(theirs_), false);
    std::fill(std::begin(askedOurs_), std::end(askedOurs_), false);
    std::fill(std::begin(askedTheirs_), std::end(askedTheirs_), false);
    authorities_.clear();
    settingsAsked_ = false;
    acknowledged_ = 0;
    text_.clear();
    input_.clear();
    tlsErrors_.clear();
    fault_.reset();
    socketEnded_ = false;
}
