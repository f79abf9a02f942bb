// A regular file through the Win32 calls, whose GetLastError() codes carry
// every failure. A device name (NUL, COM1) opens as no disk file and is refused.
#include "settings/regularfile.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace RegularFile {

namespace {

// The inverse of the cast that open() makes when it returns a handle, so a Handle is always a
// Win32 HANDLE carried as a value.
HANDLE handleOf(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// Splits a 64-bit offset into the two 32-bit halves that ReadFile and WriteFile take. For example,
// 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED at(qint64 offset)
{
    OVERLAPPED o{};
    o.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(quint64(offset) >> 32);
    return o;
}

// Always returns false, so callers can end with `ok || failed(...)`.
bool failed(Failure *failure, DWORD code)
{
    *failure = Failure{Kind::Regular, code};
    return false;
}

Kind kindOf(const QFileInfo &info)
{
    if (info.isDir())
        return Kind::Directory;
    return info.isFile() ? Kind::Regular : Kind::Other;
}

}  // namespace

Handle open(const QString &path, Mode mode, Failure *failure, bool *created)
{
    const QFileInfo info(path);
    // Anything other than a file at the path is refused before it is opened, with code 0 and the
    // kind from kindOf.
    if (info.exists() && !info.isFile()) {
        *failure = Failure{kindOf(info), 0};
        return Closed;
    }
    const QString native = QDir::toNativeSeparators(info.absoluteFilePath());
    const DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // Other openers may still read, write and delete or rename the file while this handle is open.
    // Only Append creates a missing file.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 mode == Mode::Append ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failed(failure, GetLastError());
        return Closed;
    }
    // This must be read straight after CreateFileW, before any other call resets the last error.
    // Outside Append, the file must already have existed for the open to succeed.
    const bool existed = mode != Mode::Append || GetLastError() == ERROR_ALREADY_EXISTS;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        *failure = Failure{Kind::Other, 0};
        CloseHandle(h);
        return Closed;
    }
    // created is optional and is set only on success.
    if (created)
        *created = !existed;
    return reinterpret_cast<Handle>(h);
}

void close(Handle handle)
{
    if (handle != Closed)
        CloseHandle(handleOf(handle));
}

// Never fails, and failure is left untouched. kind is set only when the path exists.
bool lookAt(const QString &path, bool *exists, Kind *kind, Failure *failure)
{
    Q_UNUSED(failure)
    const QFileInfo info(path);
    *exists = info.exists();
    if (*exists)
        *kind = kindOf(info);
    return true;
}

qint64 size(Handle handle, Failure *failure)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(handle), &size)) {
        failed(failure, GetLastError());
        return -1;
    }
    return size.QuadPart;
}

bool read(Handle handle, qint64 offset, qint64 length, QByteArray *bytes, Failure *failure)
{
    bytes->resize(length);
    qint64 done = 0;
    while (done < length) {
        OVERLAPPED o = at(offset + done);
        DWORD got = 0;
        const bool ok = ReadFile(handleOf(handle), bytes->data() + done, DWORD(length - done), &got, &o);
        const DWORD code = ok ? 0 : GetLastError();
        // A zero-byte read means end of file. For example, asking for 100 bytes with 60 left gives
        // 60 bytes, then 0, so bytes is cut to 60 and the call returns true. Only errors other
        // than ERROR_HANDLE_EOF fail.
        if (!ok || got == 0) {
            bytes->truncate(done);
            return ok || code == ERROR_HANDLE_EOF || failed(failure, code);
        }
        done += got;
    }
    return true;
}

bool writeAt(Handle handle, qint64 offset, const QByteArray &bytes, Failure *failure)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        OVERLAPPED o = at(offset + done);
        DWORD written = 0;
        if (!WriteFile(handleOf(handle), bytes.constData() + done, DWORD(bytes.size() - done), &written, &o))
            return failed(failure, GetLastError());
        // Without this check, a write that makes no progress would loop forever.
        if (written == 0)
            return failed(failure, ERROR_DISK_FULL);
        done += written;
    }
    return true;
}

bool truncate(Handle handle, qint64 size, Failure *failure)
{
    LARGE_INTEGER end{};
    end.QuadPart = size;
    // Moves the file pointer to size and makes that the end, which cuts the file short or
    // lengthens it.
    return (SetFilePointerEx(handleOf(handle), end, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(handle)))
           || failed(failure, GetLastError());
}

// NTFS allocates as it writes; nothing is reserved ahead.
bool reserve(Handle handle, qint64 size, Failure *failure)
{
    Q_UNUSED(handle)
    Q_UNUSED(size)
    Q_UNUSED(failure)
    return true;
}

bool sync(Handle handle, Failure *failure)
{
    return FlushFileBuffers(handleOf(handle)) || failed(failure, GetLastError());
}

}  // namespace RegularFile
