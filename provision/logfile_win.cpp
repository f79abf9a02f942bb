// The log's lock on Windows: one byte far past any data (LockFileEx).
// Windows' locks are mandatory, and a lock on the data itself would fail
// another run's read of the file's first line.
#include "logfile.h"

#include "settings/regularfile.h"
#include "settings/systemerror.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

#include <windows.h>

namespace {

// A file's identity: its volume and its index there, whatever name or link leads to it.
std::optional<std::pair<DWORD, quint64>> identity(const QString &path)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // No access asked: only the file's information is read, whoever holds it open.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!known)
        return std::nullopt;
    return std::make_pair(info.dwVolumeSerialNumber,
                          (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

OVERLAPPED lockAt()
{
    constexpr quint64 LockOffset = 0x7FFFFFFF00000000ULL;
    OVERLAPPED o{};
    o.Offset = DWORD(LockOffset & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(LockOffset >> 32);
    return o;
}

}  // namespace

// NTFS keeps a new file's name with its data: nothing to do.
void LogFile::keepName(const QString &path) { Q_UNUSED(path); }

bool LogFile::sameFile(const QString &a, const QString &b)
{
    const auto one = identity(a);
    return one && one == identity(b);
}

bool LogFile::lock(QString *error)
{
    OVERLAPPED o = lockAt();
    if (!LockFileEx(reinterpret_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o)) {
        *error = SystemError::describe(GetLastError(), SystemError::When::WhileOpen);
        return false;
    }
    return true;
}

void LogFile::unlock()
{
    OVERLAPPED o = lockAt();
    UnlockFileEx(reinterpret_cast<HANDLE>(handle_), 0, 1, 0, &o);
}
