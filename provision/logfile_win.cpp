// The log's lock on Windows: one byte far past any data (LockFileEx).
// Windows' locks are mandatory, and a lock on the data itself would fail
// another run's read of the file's first line.
#include "logfile.h"

#include "settings/regularfile.h"
#include "settings/systemerror.h"

#include <windows.h>

namespace {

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

bool LogFile::lock(QString *error)
{
    OVERLAPPED o = lockAt();
    if (!LockFileEx(reinterpret_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o)) {
        *error = SystemError::describeCode(GetLastError(), SystemError::When::WhileOpen);
        return false;
    }
    return true;
}

void LogFile::unlock()
{
    OVERLAPPED o = lockAt();
    UnlockFileEx(reinterpret_cast<HANDLE>(handle_), 0, 1, 0, &o);
}
