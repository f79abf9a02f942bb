#pragma once

#include "link/portstatus.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Other programs' claims on a serial device, as Unix programs make them
// (Windows opens a COM port for one program at a time: the open itself says
// that the port is held). They are read, never changed or removed, while the
// program that made them lives: lock files LCK..<name> in the lock
// directories (ASCII PID as minicom and UUCP write it, a binary PID, or Qt's
// pid / program / host lines), and a flock(2) or record lock held on the
// device itself, as picocom takes.
namespace PortLock {

// The lock directories: where other programs' lock files are looked for,
// and where the serial line makes its own (in the first it can write). The
// system's by default (/var/lock, /run/lock, /tmp and the others in use, Qt
// programs' among them), or those VELMORA_LOCK_DIRS lists (separated by ':'),
// which tests hand the programs they start; tests in process set a directory
// of their own. The setting holds for the whole process and is read at each open.
QStringList directories();
void setDirectories(const QStringList &directories);
// The system's lock directories, whatever the setting.
QStringList systemDirectories();

// The folders of links that name serial devices, and that other programs may
// be given in place of the device (/dev/serial/by-id, /dev/serial/by-path,
// /dev). Tests point them at folders of their own; the setting holds for the
// whole process.
QStringList linkDirectories();
void setLinkDirectories(const QStringList &directories);

// What the lock files of a device say: who holds it, and the leftovers of
// processes that ended.
struct Claims
{
    std::optional<QString> holder;
    QList<PortStatus::Leftover> leftovers;
};

// The file names a lock of this device may have: LCK.. and the base name, and
// Qt's form of the path, for every name the device has: the path as given,
// the device a link leads to, and each link in linkDirectories() or in the
// folder of the link given that leads to the same device node.
QStringList lockNames(const QString &device);

// Who holds the device by a lock file in one of the directories: a live
// process other than this one. A lock whose PID names no live process holds nothing.
std::optional<QString> lockFileHolder(const QString &device, const QStringList &directories);

// Who holds a flock(2) or a record lock on the device: a process other than this one.
std::optional<QString> flockHolder(const QString &device);

// What an open does before it takes the device, in one pass over
// the lock files: the holder when a live process other than this one holds the
// device (as lockFileHolder); otherwise the lock files left by processes that
// ended are removed, so that the open can take the device, and those that may
// not be removed are the leftovers. A lock of another host, or one that cannot
// be read, is left as it is.
Claims removeDeadLocks(const QString &device, const QStringList &directories);

// The program name of a running process ("minicom"), empty when unknown.
QString programOf(qint64 pid);

}  // namespace PortLock
