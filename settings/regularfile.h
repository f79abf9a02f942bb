#pragma once

#include <QByteArray>
#include <QString>

// A regular file through the system's own calls, for the settings file and
// the companion's log: only a regular file is opened, never anything else of
// that name (a FIFO would block the open, a serial device would raise its
// control lines), and every failure comes back as a value, the system's code
// or what stands at the name, for the caller to word (the code through
// SystemError::describe). One implementation per platform, chosen by
// CMake: regularfile_unix.cpp and regularfile_win.cpp.
namespace RegularFile {

// What stands at a name.
enum class Kind { Regular, Directory, Fifo, Device, Socket, Other };

// Why a call failed: the name is not a regular file (kind), or the system
// refused (code: errno, or GetLastError() on Windows; kind is then Regular).
struct Failure
{
    Kind kind = Kind::Regular;
    unsigned long code = 0;
};

enum class Mode {
    Read,       // an existing file
    ReadWrite,  // an existing file
    Append,     // created when missing; a file that only grows at its end
};

using Handle = qintptr;  // a descriptor, or a Windows handle
inline constexpr Handle Closed = -1;

// Opens path when it is a regular file or (Append) nothing yet; Closed, with
// the failure, otherwise. created tells whether Append made the file.
Handle open(const QString &path, Mode mode, Failure *failure, bool *created = nullptr);
void close(Handle handle);

// Whether something stands at path, and what, without opening it. False with
// the failure when it cannot be told; a missing name is no failure.
bool lookAt(const QString &path, bool *exists, Kind *kind, Failure *failure);

// The file's size now; -1, with the failure, when it cannot be told.
qint64 size(Handle handle, Failure *failure);
// At most length bytes from offset; fewer at the end of the file.
bool read(Handle handle, qint64 offset, qint64 length, QByteArray *bytes, Failure *failure);
// All of bytes at offset, or the failure.
bool writeAt(Handle handle, qint64 offset, const QByteArray &bytes, Failure *failure);
// Cuts the file to size bytes.
bool truncate(Handle handle, qint64 size, Failure *failure);
// Reserves disk space for size bytes where the file system can, so that a
// later write of that much does not fail for space.
bool reserve(Handle handle, qint64 size, Failure *failure);
// Waits until what was written is on the disk.
bool sync(Handle handle, Failure *failure);

}  // namespace RegularFile
