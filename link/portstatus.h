#pragma once

#include "link/linefault.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Why a serial device can or cannot be opened now.
struct PortStatus
{
    Q_DECLARE_TR_FUNCTIONS(PortStatus)

public:
    enum class Kind {
        Free,
        Missing,
        NoPermission,
        InUse,
        Refused,
        Unreachable,  // a network port whose server could not be reached or did not open it: fault says why
    };

    // Not an aggregate, so that {kind, device, holder, fault} leaves the rest at their defaults without a
    // warning.
    PortStatus(Kind kind = Kind::Free, QString device = {}, QString holder = {}, LineFault fault = {})
        : kind(kind), device(std::move(device)), holder(std::move(holder)), fault(std::move(fault))
    {}

    Kind kind;
    QString device;   // the path or system name
    QString holder;   // InUse: who holds it where known, e.g. "minicom (PID 1234)"; empty when unknown
    LineFault fault;  // Refused, Unreachable: why; Missing, InUse: what a network port's server said
    // A lock file left by a process that has ended, which this program may not
    // remove (another user's file in a sticky directory, a directory it cannot
    // write).
    struct Leftover
    {
        QString path;
        qint64 pid = 0;
        bool operator==(const Leftover &other) const { return path == other.path && pid == other.pid; }
    };
    // Such files: they hold nothing (the port opens, guarded by the flock and
    // the exclusive mode), but they stay until removed by hand. Unix only.
    QList<Leftover> leftovers;

    // One short line in the operator's language, naming the device and, where
    // there is one, what to do about it. The window and the companion program
    // show this same text.
    QString describe() const;
    // The same without the device's name, for where the device is named apart (the log's row).
    QString words() const;
    // What the operator is told of the leftovers, to follow the port's name
    // and a colon: which file, whose process, and the command that removes
    // it. Not a failure; empty when there are none.
    QString notice() const;
    // The notice of the leftovers not in told, which are added to it: each
    // file is told of once in a run, not at every Save.
    QString noticeOnce(QStringList *told) const;
};
Q_DECLARE_METATYPE(PortStatus)
