#include "settings/replacefile.h"
#include "settings/systemerror.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The temporary file has one fixed name of its own beside the file,
// ".Quorvel.ini.velmora-tmp", made anew each time (O_EXCL, mode 0600: it
// holds the password). QSaveFile instead links its unnamed file to a random
// name just before the rename, and a process killed between the two leaves
// that copy where nothing will ever know it for ours. A kill between making
// the temporary and the rename leaves ours too (no call puts a whole file
// under a name that is taken), but its name gives it away: the next read or
// write removes it, as long as it is a regular file and ours, never a link.
//
// The name being fixed, two copies of the program (the window and the
// companion, say) must not take each other's temporary: a write, and the
// clean-up before a read, hold an flock on the directory meanwhile. The lock
// goes with its process, so a killed writer holds up no one.
namespace ReplaceFile {

namespace {

// How long a write waits for another copy's write in the same directory.
constexpr int LockWaitMs = 2000;

QString systemError(int code) { return SystemError::describe(code); }

QByteArray temporaryOf(const QString &target)
{
    const QFileInfo info(target);
    return QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName()
                             + QLatin1String(".velmora-tmp"));
}

class DirectoryLock
{
public:
    DirectoryLock(const QString &target, int waitMs)
    {
        const QByteArray dir = QFile::encodeName(QFileInfo(target).absolutePath());
        fd_ = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return;
        for (int waited = 0;; waited += 10) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;  // a file system without locks (NFS may refuse them on a directory)
            if (waited >= waitMs) {
                busy_ = true;
                return;
            }
            ::usleep(10 * 1000);
        }
    }
    ~DirectoryLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

    bool held() const { return held_; }
    bool busy() const { return busy_; }  // another process holds it
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
};

// Removes a temporary of ours left by a write that did not end. Ours: a
// regular file (lstat: a link of that name is neither followed nor removed)
// of this user's, or, for root, of the settings file's owner, whom the write
// had already made its owner.
void removeOurs(const QByteArray &temporary, const QString &target)
{
    struct stat st;
    if (::lstat(temporary.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    bool ours = st.st_uid == ::geteuid();
    struct stat file;
    if (!ours && ::geteuid() == 0 && ::stat(QFile::encodeName(target).constData(), &file) == 0)
        ours = st.st_uid == file.st_uid;
    if (ours)
        ::unlink(temporary.constData());  // one that cannot go shows at the write's O_EXCL
}

bool writeAll(int fd, const QByteArray &content)
{
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            done += n;
    }
    return true;
}

}  // namespace

Result replace(const QString &target, const QByteArray &content, QString *error)
{
    const DirectoryLock lock(target, LockWaitMs);
    if (lock.busy()) {
        *error = QCoreApplication::translate("ReplaceFile", "файл сейчас записывает другая копия программы");
        return Result::Failed;
    }
    const QByteArray temporary = temporaryOf(target);
    const QByteArray name = QFile::encodeName(target);
    removeOurs(temporary, target);

    struct stat old;
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (!exists && errno != ENOENT) {
        *error = systemError(errno);
        return Result::Failed;
    }
    const int fd = ::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST) {
            *error = QCoreApplication::translate(
                         "ReplaceFile", "на месте временного файла %1 лежит что-то чужое; уберите его")
                         .arg(QFile::decodeName(temporary));
            return Result::Failed;
        }
        *error = systemError(errno);
        return Result::NoTemporary;
    }
    bool fdOpen = true;
    auto abandon = [&] {
        *error = systemError(errno);
        if (fdOpen)
            ::close(fd);
        ::unlink(temporary.constData());
        return Result::Failed;
    };
    if (!writeAll(fd, content))
        return abandon();
    mode_t mode = S_IRUSR | S_IWUSR;
    if (exists) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // Only root gives a file away, and a user hands it only to a group
            // of theirs: the new file is then the writer's, as any editor's
            // save would leave it, and still gets the old mode.
        }
        mode = old.st_mode & 07777;  // after the owner: a change of owner drops the set-id bits
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return abandon();
    fdOpen = false;
    if (::close(fd) != 0 || ::rename(temporary.constData(), name.constData()) != 0)
        return abandon();
    // The directory too; some file systems cannot sync one, and the file is in place all the same.
    if (lock.fd() >= 0)
        ::fsync(lock.fd());
    return Result::Replaced;
}

void removeLeftover(const QString &target)
{
    // Not while another copy writes: its temporary is not left over. Without
    // locks here the next write removes it instead.
    const DirectoryLock lock(target, 0);
    if (lock.held())
        removeOurs(temporaryOf(target), target);
}

}  // namespace ReplaceFile
