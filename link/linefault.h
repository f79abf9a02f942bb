#pragma once

#include "link/linesettings.h"
#include "settings/systemerror.h"

#include <QMetaType>
#include <QString>

// Why the serial line could not do what was asked: what happened, the
// system's own code, and what else it takes to say it. It travels up as a
// value; words() alone turns it into the operator's language, for the window
// and velmora-provision alike.
struct LineFault
{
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
    };
    Kind kind = Kind::None;
    // The system's code: errno, or on Windows GetLastError()'s.
    unsigned long code = 0;
    // Whether the device had been opened: ENODEV then means it was unplugged.
    SystemError::When when = SystemError::When::WhileOpen;
    int msecs = 0;
    LineSettings wanted;
    LineSettings found;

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
