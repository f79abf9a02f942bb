// A Windows console takes UTF-16 through its wide-character call whatever
// its code page (a Russian one is CP866, where UTF-8 bytes would be
// garbled); a file or a pipe gets UTF-8.
#include "console.h"

#include "settings/bytetext.h"

#include <windows.h>

namespace Provision {

namespace {
void writeLine(DWORD which, const QString &text)
{
    const HANDLE handle = GetStdHandle(which);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return;
    const QString line = text + QLatin1Char('\n');
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(line.utf16()), DWORD(line.size()), &written,
                      nullptr);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
}
}  // namespace

void printOut(const QByteArray &line) { writeLine(STD_OUTPUT_HANDLE, ByteText::decode(line)); }

void printOut(const QString &line) { writeLine(STD_OUTPUT_HANDLE, line); }

void printErr(const QString &line) { writeLine(STD_ERROR_HANDLE, line); }

}  // namespace Provision
