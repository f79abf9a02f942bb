// The log's file on Windows. The lock is one byte far past any data
// (LockFileEx): Windows' locks are mandatory, and a lock on the data itself
// would fail another run's read of the file's first line.
#include "logfile.h"

#include "settings/systemerror.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace {

HANDLE handleOf(qintptr handle) { return reinterpret_cast<HANDLE>(handle); }

QString lastError() { return SystemError::describeWindows(GetLastError()); }

OVERLAPPED at(qint64 offset)
{
    OVERLAPPED o{};
    o.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(quint64(offset) >> 32);
    return o;
}

constexpr qint64 LockOffset = 0x7FFFFFFF00000000LL;

}  // namespace

void LogFile::close()
{
    if (isOpen())
        CloseHandle(handleOf(handle_));
    handle_ = Closed;
}

bool LogFile::open(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = info.isDir() ? QStringLiteral("это каталог") : QStringLiteral("это не обычный файл");
        return false;
    }
    const QString native = QDir::toNativeSeparators(info.absoluteFilePath());
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = SystemError::describeWindows(GetLastError(), SystemError::When::Opening);
        return false;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        *error = QStringLiteral("это не обычный файл");
        CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<qintptr>(h);
    return true;
}

bool LogFile::lock(QString *error)
{
    OVERLAPPED o = at(LockOffset);
    if (!LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o)) {
        *error = lastError();
        return false;
    }
    return true;
}

void LogFile::unlock()
{
    OVERLAPPED o = at(LockOffset);
    UnlockFileEx(handleOf(handle_), 0, 1, 0, &o);
}

qint64 LogFile::size(QString *error) const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(handle_), &size)) {
        *error = lastError();
        return -1;
    }
    return size.QuadPart;
}

bool LogFile::read(qint64 offset, qint64 length, QByteArray *bytes, QString *error) const
{
    bytes->resize(length);
    OVERLAPPED o = at(offset);
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), bytes->data(), DWORD(length), &got, &o) && GetLastError() != ERROR_HANDLE_EOF) {
        *error = lastError();
        return false;
    }
    bytes->truncate(got);
    return true;
}

bool LogFile::append(const QByteArray &bytes, qint64 before, QString *error)
{
    const HANDLE h = handleOf(handle_);
    qint64 done = 0;
    DWORD failure = 0;
    while (done < bytes.size() && failure == 0) {
        // At the end the file had under the lock: nobody else writes meanwhile.
        OVERLAPPED o = at(before + done);
        DWORD written = 0;
        if (!WriteFile(h, bytes.constData() + done, DWORD(bytes.size() - done), &written, &o))
            failure = GetLastError();
        else if (written == 0)
            failure = ERROR_DISK_FULL;
        done += written;
    }
    if (failure != 0) {
        LARGE_INTEGER end{};
        end.QuadPart = before;
        const bool takenBack = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
        const QString why = SystemError::describeWindows(failure);
        *error = takenBack ? why : QStringLiteral("%1; в конце файла может остаться часть строки").arg(why);
        return false;
    }
    if (!FlushFileBuffers(h)) {
        *error = lastError();
        return false;
    }
    return true;
}
