// Windows' ANSI code page, through the system's own conversion tables. A byte
// the code page leaves undefined (0x98 in CP1251), or a character it has no
// byte for, makes the whole conversion fail rather than become '?'.
#include "settings/codepage.h"

#include <windows.h>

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
