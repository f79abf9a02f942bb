#pragma once

#include <QByteArray>
#include <QString>

// Replacing the settings file in one step, so that a reader, or a start after
// a crash, finds the old content or the new, never a part of either. One
// implementation per platform, chosen by CMake: replacefile_unix.cpp and
// replacefile_win.cpp.
namespace ReplaceFile {

enum class Result {
    Replaced,
    NoTemporary,  // no temporary file can be made beside the file (a directory the process may not write)
    Failed,
};

// Writes content to a temporary file beside target, flushed to the disk, and
// renames it over target. On Unix the directory is synced after, an existing
// file's mode and, where the process may, owner are kept, and a new file gets
// mode 0600, as it holds the GPRS password. target is a regular file or nothing (not a
// link). Unless Replaced, target is as it was and error says why.
Result replace(const QString &target, const QByteArray &content, QString *error);

// Removes the temporary file a replace killed before its end left beside
// target, so that no stray copy of the values (the password among them)
// outlives the next start. Called before a read.
void removeLeftover(const QString &target);

}  // namespace ReplaceFile
