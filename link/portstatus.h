#pragma once

#include "link/linefault.h"

#include <QString>

// Why a serial device can or cannot be opened now.
struct PortStatus
{
    enum class Kind {
        Free,
        Missing,
        NoPermission,
        InUse,
        Refused,
        Unreachable,  // a network port whose server could not be reached or did not open it: fault says why
    };
    Kind kind = Kind::Free;
    QString device;   // the path or system name
    QString holder;   // InUse: who holds it where known, e.g. "minicom (PID 1234)"; empty when unknown
    LineFault fault;  // Refused, Unreachable: why; Missing, InUse: what a network port's server said

    // One short line in Russian for the operator, naming the device and, where
    // there is one, what to do about it. The window and the companion program
    // show this same text.
    QString describe() const;
    // The same without the device's name, for where the device is named apart (the log's row).
    QString words() const;
};
Q_DECLARE_METATYPE(PortStatus)
