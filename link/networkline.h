#pragma once

#include "link/line.h"
#include "link/networkport.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QTimer>

#include <optional>

class QSslSocket;
class QTcpSocket;

// A serial port served over the network by RFC 2217 (Telnet Com Port
// Control), as ser2net and device servers serve one, plain or inside TLS.
// The open connects, agrees binary telnet, asks for the line settings and no
// flow control (nothing else: no DTR or RTS requests) and is open only when
// every setting has been acknowledged as asked, within NegotiateMs. Servers
// acknowledge what was asked, not what the device took, so that is all an
// acknowledgement shows. Text the server sends instead (ser2net's "Port
// already in use", "Device open failure: …") is the failure's reason.
// 0xFF (telnet's IAC) is doubled going out and undoubled coming in.
class NetworkLine : public Line
{
    Q_OBJECT

public:
    explicit NetworkLine(QObject *parent = nullptr);
    ~NetworkLine() override;

    // PEM certificates that a TLS server's certificate must chain to, in
    // place of the system's store; empty: the system's store.
    void setCaFile(const QString &path) { caFile_ = path; }
    const QString &caFile() const { return caFile_; }
    // Whether a CA file holds a certificate the open can use: what a front
    // end checks before anything is sent.
    static bool caFileReadable(const QString &path);
    // Whether a server's chain, as the TLS backend verified and reports it,
    // leads to one of these CAs.
    static bool chainLeadsTo(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &authorities);

    // port is a name networkPort() reads; any other is an unreachable port.
    void openPort(const QString &port, const LineSettings &settings) override;
    bool isOpen() const override { return state_ == State::Open; }
    void close() override;
    WriteResult write(const QByteArray &bytes, int msecs) override;
    QByteArray readAll() override;
    bool closesOnSilence() const override { return true; }

    // Bounds of the open: the connection (TLS handshake included), then the acknowledgements.
    static constexpr int ConnectMs = 5000;
    static constexpr int NegotiateMs = 3000;
    // How long a server that closed an open session is given to accept
    // another: one that does still runs, and the device behind it went.
    static constexpr int ProbeMs = 1000;
    // Bytes of a server's text kept as a failure's reason.
    static constexpr int TextCap = 200;

private:
    enum class State { Closed, Connecting, Negotiating, Open, Probing };
    // Where the telnet reader is within the stream.
    enum class Telnet { Data, Iac, Option, Sub, SubIac };

    void onConnected();
    void onReadyRead();
    QByteArray unread() const;
    void onDisconnected();
    void onSocketError();
    void onTimeout();
    void onProbeEnded(bool accepted);

    void parse(const QByteArray &bytes);
    void onOption(quint8 command, quint8 option);
    void onSubnegotiation(const QByteArray &sub);
    void sendCommand(quint8 command, quint8 option);
    void askSettings();
    // The open ends: Free, or the line closes and says why.
    void finishOpen(PortStatus::Kind kind, const LineFault &fault = {});
    void openFailed(const LineFault &fault) { finishOpen(PortStatus::Kind::Unreachable, fault); }
    // The server ended the session before the settings were acknowledged; its text says why, if any.
    void closedWhileOpening();
    // Drops the connection and what came on it; the state is the caller's.
    void dropSocket();
    // received() and failed() come from the event loop, never from within a
    // call of the Save's (a write's wait may read what arrives).
    void announce();

    QString caFile_;
    QList<QSslCertificate> authorities_;  // the CA file's, for a TLS open; empty: the system's store
    NetworkPort port_;
    LineSettings settings_;
    State state_ = State::Closed;
    // Children: one dropped within its own signal is deleted later, and at
    // the latest with the line.
    QSslSocket *socket_ = nullptr;
    QTcpSocket *probe_ = nullptr;
    QTimer bound_;
    quint64 session_ = 0;  // counts opens, so that a queued announcement of an old session is dropped

    Telnet telnet_ = Telnet::Data;
    quint8 command_ = 0;
    QByteArray sub_;
    // Options as agreed: ours (WILL) and the server's (WILL), and which we asked for.
    bool ours_[256] = {};
    bool theirs_[256] = {};
    bool askedOurs_[256] = {};
    bool askedTheirs_[256] = {};
    bool settingsAsked_ = false;
    int acknowledged_ = 0;  // a bit for each setting acknowledged as asked

    QByteArray text_;    // data before the open ended: the server's words
    QByteArray input_;   // data once open
    QString tlsErrors_;  // why the server's certificate did not verify
    bool announceQueued_ = false;
    bool parsing_ = false;
    bool socketEnded_ = false;        // the socket failed or closed while parsing
    std::optional<LineFault> fault_;  // to announce
};
