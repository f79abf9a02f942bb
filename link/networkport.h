#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringView>

#include <optional>

// A serial port served over the network by RFC 2217 (Telnet Com Port
// Control), named as pyserial names it: "rfc2217://HOST:PORT", and
// "rfc2217s://HOST:PORT" for the same inside TLS. The window and
// velmora-provision read port names through this one rule.
struct NetworkPort
{
    Q_DECLARE_TR_FUNCTIONS(NetworkPort)

public:
    QString name;  // as given
    QString host;  // without the brackets of an IPv6 address
    quint16 port = 0;
    bool tls = false;

    // Whether what goes on the line (the tracker's password too) crosses a
    // network unencrypted: a plain name whose host is not this computer.
    // The front ends warn of it once a run.
    bool sendsInClear() const;
    // The warning they print, in the operator's language.
    static QString inClearWarning();
};

// Whether the name is meant as a network port: it starts with one of the two
// schemes, in any letter case.
bool isNetworkPortName(QStringView name);

// The network port a name gives; nothing for a name that is not meant as one,
// and for one that is but is malformed (the reason then in *why): a host, a
// port from 1 to 65535, and nothing else (no path, options or user).
std::optional<NetworkPort> networkPort(const QString &name, QString *why = nullptr);
