// What Windows gives in text: its error codes in the operator's language
// (those with an errno of the same meaning get its words, others the
// system's own, with the number), and its ANSI code page, through the
// system's own conversion tables. A byte the code page leaves undefined (0x98
// in CP1251), or a character it has no byte for, makes the whole conversion
// fail rather than become '?'.
#include "settings/codepage.h"
#include "settings/systemerror.h"

#include <QCoreApplication>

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

QString describe(unsigned long code, When when)
{
    const auto words = [when](int errnum) { return errnoWords(errnum, when).value_or(QString()); };
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return words(ENOENT);
    case ERROR_ACCESS_DENIED:
        return words(EACCES);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return words(EBUSY);
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
        return words(when == When::WhileOpen ? ENODEV : EIO);
    case ERROR_INVALID_HANDLE:
        // Right after the open, the handle is good: it is no communications device.
        return words(when == When::WhileOpen ? ENODEV : ENOTTY);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return words(ENOSPC);
    case ERROR_WRITE_PROTECT:
        return words(EROFS);
    case ERROR_SEM_TIMEOUT:
        return words(ETIMEDOUT);
    case ERROR_INVALID_PARAMETER:
        return words(EINVAL);
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return words(ENOTTY);
    default:
        return QCoreApplication::translate("SystemError", "системная ошибка %1 (%2)")
            .arg(code)
            .arg(systemWords(code));
    }
}

}  // namespace SystemError

namespace CodePage {

bool available() { return true; }

std::optional<QString> decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    const int in = int(bytes.size());
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), in, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    QString text(n, Qt::Uninitialized);
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), in,
                            reinterpret_cast<wchar_t *>(text.data()), n)
        != n)
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encode(QStringView text)
{
    if (text.isEmpty())
        return QByteArray();
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int in = int(text.size());
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, in, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return std::nullopt;
    QByteArray bytes(n, Qt::Uninitialized);
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, in, bytes.data(), n, nullptr, &lossy) != n
        || lossy)
        return std::nullopt;
    // A code page's bytes must come back as the same text (no lone surrogate
    // or other character turned into something else on the way).
    if (decode(bytes) != text.toString())
        return std::nullopt;
    return bytes;
}

}  // namespace CodePage
