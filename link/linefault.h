#pragma once

#include "link/linesettings.h"
#include "settings/systemerror.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QString>

// Why the serial line could not do what was asked: what happened, the
// system's own code, and what else it takes to say it. It travels up as a
// value; words() alone turns it into the operator's language, for the window
// and velmora-provision alike.
struct LineFault
{
    Q_DECLARE_TR_FUNCTIONS(LineFault)

public:
    enum class Kind {
        None,
        System,          // a call of the system failed: code
        SettingsUnread,  // the settings could not be read back: code
        SettingsKept,    // the device keeps other settings: wanted, found
        OpenTimedOut,    // the open did not end within msecs
        NotTaken,        // the device took no more of the bytes within msecs
        Unplugged,       // the device hung up while written to
        NoResponse,      // the device went away or stopped answering while open
        PortError,       // the device failed while open: code
        Closed,          // the line is not open
        // A port served over the network; detail holds what the words quote.
        ConnectionRefused,    // nothing listens at the address: detail
        HostNotFound,         // the host's name gives no address: detail
        ConnectTimedOut,      // no connection within msecs
        NetworkError,         // another failure of the connection: detail, the system's words
        TlsUnavailable,       // this build has no TLS
        CaUnreadable,         // the CA file gives no certificate: detail, its path
        TlsRefused,           // the server's certificate did not verify: detail, why
        TlsFailed,            // the TLS handshake failed: detail, why
        NotRfc2217,           // the server does not take the port's settings over telnet
        NegotiationTimedOut,  // the settings were not all acknowledged within msecs
        FlowControlKept,      // the server acknowledged flow control other than none
        ServerSaid,           // the server closed the session with this text: detail
        ServerClosed,         // the server closed the session before acknowledging the settings
        DeviceGone,           // while open: the server closed the session and still listens
        ServerGone,           // while open: the server closed the session and listens no more
    };
    Kind kind = Kind::None;
    // The system's code: errno, or on Windows GetLastError()'s.
    unsigned long code = 0;
    // Whether the device had been opened: ENODEV then means it was unplugged.
    SystemError::When when = SystemError::When::WhileOpen;
    int msecs = 0;
    LineSettings wanted;
    LineSettings found;
    QString detail;

    static LineFault system(unsigned long code, SystemError::When when)
    {
        LineFault f;
        f.kind = Kind::System;
        f.code = code;
        f.when = when;
        return f;
    }
    static LineFault of(Kind kind, unsigned long code = 0)
    {
        LineFault f;
        f.kind = kind;
        f.code = code;
        return f;
    }
    static LineFault with(Kind kind, const QString &detail)
    {
        LineFault f;
        f.kind = kind;
        f.detail = detail;
        return f;
    }
    static LineFault after(Kind kind, int msecs)
    {
        LineFault f;
        f.kind = kind;
        f.msecs = msecs;
        return f;
    }

    bool isNone() const { return kind == Kind::None; }
    // A short phrase without a capital or a full stop, to follow a colon or
    // stand in brackets; empty for None.
    QString words() const;
};
Q_DECLARE_METATYPE(LineFault)
