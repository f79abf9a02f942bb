// Replacing the file through the Win32 calls: a temporary file of a random
// name beside it, written and flushed, then moved over it. Each failure is
// worded from its GetLastError() code.
#include "settings/regularfile.h"
#include "settings/replacefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>
// winbase.h names ReplaceFileW so, and would rename the namespace.
#undef ReplaceFile

namespace ReplaceFile {

namespace {

const wchar_t *wide(const QString &path) { return reinterpret_cast<const wchar_t *>(path.utf16()); }

// A new file beside target, of a name nothing else has; its name comes back in temporary.
HANDLE makeTemporary(const QString &target, QString *temporary, DWORD *code)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *temporary = QDir::toNativeSeparators(
            target + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const HANDLE h = CreateFileW(wide(*temporary), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        *code = GetLastError();
        if (*code != ERROR_FILE_EXISTS && *code != ERROR_ALREADY_EXISTS)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// A new file is made with the directory's permissions: Windows has no mode to give it.
Result replace(const QString &target, const QByteArray &content, QString *error)
{
    QString temporary;
    DWORD code = 0;
    const HANDLE h = makeTemporary(QFileInfo(target).absoluteFilePath(), &temporary, &code);
    if (h == INVALID_HANDLE_VALUE) {
        *error = RegularFile::describe(code);
        return Result::NoTemporary;
    }
    const RegularFile::Handle handle = reinterpret_cast<RegularFile::Handle>(h);
    RegularFile::Failure failure;
    const bool written = RegularFile::writeAt(handle, 0, content, &failure) && RegularFile::sync(handle, &failure);
    RegularFile::close(handle);
    if (!written) {
        *error = RegularFile::describe(failure.code);
        DeleteFileW(wide(temporary));
        return Result::Failed;
    }
    const QString native = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    if (!MoveFileExW(wide(temporary), wide(native), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = RegularFile::describe(GetLastError());
        DeleteFileW(wide(temporary));
        return Result::Failed;
    }
    return Result::Replaced;
}

// The temporary files have random names: none can be told for ours.
void removeLeftover(const QString &target) { Q_UNUSED(target); }

}  // namespace ReplaceFile
