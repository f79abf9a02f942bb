// Replacing the file through the Win32 calls. The temporary file has one
// fixed name of its own beside the file, ".Quorvel.ini.velmora-tmp", made
// anew each time and held open, shared with no one, from its making to its
// rename over the file, which goes through its handle. So no other copy of
// the program (the window and the companion, say) can take or remove it
// meanwhile, and a kill at any point leaves at most that one name, which the
// next read or write removes: no stray copy of the password outlives it.
// Each failure is worded from its GetLastError() code.
#include "settings/regularfile.h"
#include "settings/replacefile.h"
#include "settings/systemerror.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <vector>

#include <windows.h>
// winbase.h names ReplaceFileW so, and would rename the namespace.
#undef ReplaceFile

namespace ReplaceFile {

namespace {

// How long a write waits for another copy's write of the same file.
constexpr int WaitMs = 2000;

const wchar_t *wide(const QString &path) { return reinterpret_cast<const wchar_t *>(path.utf16()); }

QString temporaryOf(const QString &target)
{
    const QFileInfo info(target);
    return QDir::toNativeSeparators(info.absolutePath() + QLatin1String("/.") + info.fileName()
                                    + QLatin1String(".velmora-tmp"));
}

// Whether something other than a plain file has the temporary's name (a
// folder, a link): it is not ours to remove.
bool foreignAt(const QString &temporary)
{
    const DWORD attributes = GetFileAttributesW(wide(temporary));
    return attributes != INVALID_FILE_ATTRIBUTES
           && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// Removes a temporary a write that did not end left behind. One a writer
// holds open is not removed: Windows refuses, as it is shared with no one.
void removeOurs(const QString &temporary)
{
    if (!foreignAt(temporary))
        DeleteFileW(wide(temporary));
}

// Renames the open file over the file of that name in its own folder.
bool renameOver(HANDLE handle, const QString &target)
{
    const QString name = QFileInfo(target).fileName();
    const DWORD nameBytes = DWORD(name.size() * sizeof(wchar_t));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
    auto *rename = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;  // a bare name: the same folder
    rename->FileNameLength = nameBytes;
    std::memcpy(rename->FileName, name.utf16(), nameBytes);
    return SetFileInformationByHandle(handle, FileRenameInfo, rename, DWORD(buffer.size()));
}

}  // namespace

// A new file gets the folder's permissions: Windows has no mode to give it.
Result replace(const QString &target, const QByteArray &content, QString *error)
{
    const QString temporary = temporaryOf(QFileInfo(target).absoluteFilePath());
    if (foreignAt(temporary)) {
        *error = QCoreApplication::translate("ReplaceFile",
                                             "на месте временного файла %1 лежит что-то чужое; уберите его")
                     .arg(temporary);
        return Result::Failed;
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    const QDeadlineTimer deadline(WaitMs);
    for (;;) {
        removeOurs(temporary);
        h = CreateFileW(wide(temporary), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            break;
        code = GetLastError();
        // Another copy's temporary, open while it writes (one being removed
        // answers "access denied" until its last handle goes; with nothing
        // there, that is a folder the process may not write).
        const bool held = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
                          || code == ERROR_SHARING_VIOLATION
                          || (code == ERROR_ACCESS_DENIED
                              && GetFileAttributesW(wide(temporary)) != INVALID_FILE_ATTRIBUTES);
        if (!held)
            break;
        if (deadline.hasExpired()) {
            *error =
                QCoreApplication::translate("ReplaceFile", "файл сейчас записывает другая копия программы");
            return Result::Failed;
        }
        Sleep(10);
    }
    if (h == INVALID_HANDLE_VALUE) {
        *error = SystemError::describe(code);
        return Result::NoTemporary;
    }
    const RegularFile::Handle handle = reinterpret_cast<RegularFile::Handle>(h);
    RegularFile::Failure failure;
    bool done = RegularFile::writeAt(handle, 0, content, &failure) && RegularFile::sync(handle, &failure);
    if (done && !renameOver(h, target)) {
        failure.code = GetLastError();
        done = false;
    }
    RegularFile::close(handle);
    if (!done) {
        *error = SystemError::describe(failure.code);
        DeleteFileW(wide(temporary));
        return Result::Failed;
    }
    return Result::Replaced;
}

void removeLeftover(const QString &target) { removeOurs(temporaryOf(QFileInfo(target).absoluteFilePath())); }

}  // namespace ReplaceFile
