// The log's lock on Unix: flock, which goes with its process, so a killed
// run holds up no one.
#include "logfile.h"

#include "settings/regularfile.h"
#include "settings/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Syncs the folder so that a new file's directory entry reaches disk; if the folder cannot be
// opened, nothing is done and nothing is reported.
void LogFile::keepName(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

bool LogFile::sameFile(const QString &a, const QString &b)
{
    struct stat one
    {
    };
    struct stat other
    {
    };
    // stat follows links, so two names lead to one file when device and inode match; false when
    // either name cannot be stat'ed.
    return ::stat(QFile::encodeName(a).constData(), &one) == 0
           && ::stat(QFile::encodeName(b).constData(), &other) == 0 && one.st_dev == other.st_dev
           && one.st_ino == other.st_ino;
}

bool LogFile::lock(QString *error)
{
    // Blocks until the lock is free; a wait cut short by a signal is retried.
    while (::flock(int(handle_), LOCK_EX) != 0) {
        if (errno != EINTR) {
            *error = SystemError::describe(errno, SystemError::When::WhileOpen);
            return false;
        }
    }
    return true;
}

void LogFile::unlock() { ::flock(int(handle_), LOCK_UN); }
