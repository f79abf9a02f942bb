// Windows' error codes in the operator's language: those with an errno of the
// same meaning get its words, others the system's own, with the number.
#include "settings/systemerror.h"

#include <cerrno>

#include <windows.h>

namespace SystemError {

namespace {

QString systemWords(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString words = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    LocalFree(text);
    return words;
}

}  // namespace

QString describeWindows(unsigned long code, When when)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return describe(ENOENT, when);
    case ERROR_ACCESS_DENIED:
        return describe(EACCES, when);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return describe(EBUSY, when);
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
        return describe(when == When::WhileOpen ? ENODEV : EIO, when);
    case ERROR_INVALID_HANDLE:
        // Right after the open, the handle is good: it is no communications device.
        return describe(when == When::WhileOpen ? ENODEV : ENOTTY, when);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return describe(ENOSPC, when);
    case ERROR_WRITE_PROTECT:
        return describe(EROFS, when);
    case ERROR_SEM_TIMEOUT:
        return describe(ETIMEDOUT, when);
    case ERROR_INVALID_PARAMETER:
        return describe(EINVAL, when);
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return describe(ENOTTY, when);
    default:
        return QStringLiteral("системная ошибка %1 (%2)").arg(code).arg(systemWords(code));
    }
}

QString describeCode(unsigned long code, When when) { return describeWindows(code, when); }

}  // namespace SystemError
