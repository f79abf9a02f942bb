// Other programs' claims on a serial device, as Unix programs make them.
#include "link/portlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace PortLock {

namespace {

struct LockInfo
{
    qint64 pid = 0;
    QString program;
    QString host;
};

// The three formats in use: "      1234\n" (ASCII, minicom and UUCP), a 4-byte
// int (binary), and Qt's "pid\nprogram\nhost\n..." lines.
std::optional<LockInfo> readLock(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.read(4096);
    LockInfo lock;
    // A binary PID has a zero byte (PIDs stay below 2^24); text never has one.
    if (data.contains('\0')) {
        if (data.size() != 4)
            return std::nullopt;
        qint32 binary = 0;
        std::memcpy(&binary, data.constData(), sizeof binary);
        if (binary <= 0)
            return std::nullopt;
        lock.pid = binary;
        return lock;
    }
    const QList<QByteArray> lines = data.split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    lock.pid = pid;
    lock.program = QString::fromLocal8Bit(lines.value(1).trimmed());
    lock.host = QString::fromLocal8Bit(lines.value(2).trimmed());
    return lock;
}

bool isThisProcess(qint64 pid) { return pid == QCoreApplication::applicationPid(); }

// True when no process has this PID; a process we may not signal still lives.
bool isDead(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool isOtherHost(const LockInfo &lock)
{
    return !lock.host.isEmpty() && lock.host != QSysInfo::machineHostName();
}

QString describeHolder(qint64 pid, QString program)
{
    if (program.isEmpty())
        program = programOf(pid);
    return program.isEmpty() ? QStringLiteral("PID %1").arg(pid)
                             : QStringLiteral("%1 (PID %2)").arg(program).arg(pid);
}

// Read by the probes' threads as well as the window's.
QMutex directoriesMutex;
std::optional<QStringList> directoriesSet;  // the environment's or the system's until set

QMutex linkDirectoriesMutex;
QStringList linkDirectoriesSet{QStringLiteral("/dev/serial/by-id"), QStringLiteral("/dev/serial/by-path"),
                               QStringLiteral("/dev")};

// What a path leads to, to tell whether two names are one device: the device
// number of a device node (a by-id link and the node it leads to), else the
// file itself.
struct Node
{
    bool exists = false;
    bool device = false;
    dev_t rdev = 0;
    dev_t dev = 0;
    ino_t ino = 0;

    explicit Node(const QByteArray &path)
    {
        struct stat st
        {
        };
        if (::stat(path.constData(), &st) != 0)
            return;
        exists = true;
        device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
        rdev = st.st_rdev;
        dev = st.st_dev;
        ino = st.st_ino;
    }
    bool sameAs(const Node &other) const
    {
        if (!exists || !other.exists || device != other.device)
            return false;
        return device ? rdev == other.rdev : dev == other.dev && ino == other.ino;
    }
};

// The entries of a folder (not its subfolders) that lead to the device.
QStringList namesIn(const QString &folder, const Node &node)
{
    QStringList found;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        // A link or a node; folders, files and sockets name no serial device.
        if (entry->d_type != DT_LNK && entry->d_type != DT_CHR && entry->d_type != DT_BLK
            && entry->d_type != DT_UNKNOWN)
            continue;
        const QByteArray path = encoded + '/' + entry->d_name;
        if (Node(path).sameAs(node))
            found << QFile::decodeName(path);
    }
    ::closedir(dir);
    return found;
}

// Every name the device has: as given, the device a link leads to, and each
// link in the link folders, or in the folder of the link given, that leads
// to the same device.
QStringList namesOf(const QString &device)
{
    QStringList paths{device};
    const QString target = QFileInfo(device).canonicalFilePath();
    if (!target.isEmpty() && target != device)
        paths << target;
    const Node node(QFile::encodeName(device));
    if (!node.exists)
        return paths;
    QStringList folders = linkDirectories();
    const QFileInfo given(device);
    if (given.isSymLink())
        folders << given.absolutePath();
    QStringList seen;
    for (const QString &folder : std::as_const(folders)) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen << canonical;
        for (const QString &name : namesIn(folder, node)) {
            if (!paths.contains(name))
                paths << name;
        }
    }
    return paths;
}

}  // namespace

// The usual lock directories, those Qt programs put their locks in among them.
QStringList systemDirectories()
{
    QStringList dirs{QStringLiteral("/var/lock"),         QStringLiteral("/run/lock"),
                     QStringLiteral("/var/spool/lock"),   QStringLiteral("/var/spool/locks"),
                     QStringLiteral("/var/spool/uucp"),   QStringLiteral("/etc/locks"),
                     QStringLiteral("/var/lock/lockdev"), QStringLiteral("/tmp"),
                     QStringLiteral("/var/tmp")};
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (!temp.isEmpty() && !dirs.contains(temp))
        dirs << temp;
    return dirs;
}

QStringList directories()
{
    const QMutexLocker lock(&directoriesMutex);
    if (!directoriesSet) {
        // A test or a sandbox hands the programs it starts a folder of its own.
        const QStringList given =
            qEnvironmentVariable("VELMORA_LOCK_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        directoriesSet = given.isEmpty() ? systemDirectories() : given;
    }
    return *directoriesSet;
}

void setDirectories(const QStringList &directories)
{
    const QMutexLocker lock(&directoriesMutex);
    directoriesSet = directories;
}

QStringList linkDirectories()
{
    const QMutexLocker lock(&linkDirectoriesMutex);
    return linkDirectoriesSet;
}

void setLinkDirectories(const QStringList &directories)
{
    const QMutexLocker lock(&linkDirectoriesMutex);
    linkDirectoriesSet = directories;
}

QStringList lockNames(const QString &device)
{
    QStringList names;
    for (const QString &path : namesOf(device)) {
        // minicom, picocom's UUCP mode and lockdev use the base name ...
        const QString base = QStringLiteral("LCK..") + QFileInfo(path).fileName();
        // ... Qt programs (and this one) the path below /dev with "/" turned into "_".
        QString qt = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
        qt.replace(QLatin1Char('/'), QLatin1Char('_'));
        qt.prepend(QLatin1String("LCK.."));
        for (const QString &name : {base, qt}) {
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

namespace {

// One pass over the lock files of the device: the holder when a live process
// other than this one holds it; with removeDead, the locks of processes that
// ended are removed on the way, as long as no live one holds the device, and
// those this program may not remove are the leftovers.
Claims scanLocks(const QString &device, const QStringList &directories, bool removeDead)
{
    const QStringList names = lockNames(device);
    QList<PortStatus::Leftover> dead;
    QStringList seen;  // /var/lock is /run/lock on Debian: each file once
    for (const QString &dir : directories) {
        for (const QString &name : names) {
            const QString path = QDir(dir).filePath(name);
            const std::optional<LockInfo> lock = readLock(path);
            if (!lock || isThisProcess(lock->pid))
                continue;
            if (isOtherHost(*lock))
                return {QStringLiteral("%1 (PID %2, %3)")
                            .arg(lock->program.isEmpty() ? QStringLiteral("?") : lock->program)
                            .arg(lock->pid)
                            .arg(lock->host),
                        {}};
            if (!isDead(lock->pid))
                return {describeHolder(lock->pid, lock->program), {}};
            const QString file = QFileInfo(path).canonicalFilePath();
            if (!seen.contains(file)) {
                seen << file;
                dead.append({file, lock->pid});
            }
        }
    }
    Claims claims;
    if (removeDead) {
        for (const PortStatus::Leftover &lock : std::as_const(dead)) {
            // Gone already (another program recovered it meanwhile) is as good as removed.
            if (::unlink(QFile::encodeName(lock.path).constData()) != 0 && errno != ENOENT)
                claims.leftovers.append(lock);
        }
    }
    return claims;
}

}  // namespace

std::optional<QString> lockFileHolder(const QString &device, const QStringList &directories)
{
    return scanLocks(device, directories, false).holder;
}

Claims removeDeadLocks(const QString &device, const QStringList &directories)
{
    return scanLocks(device, directories, true);
}

std::optional<QString> flockHolder(const QString &device)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return std::nullopt;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // "1: FLOCK  ADVISORY  WRITE 1234 00:19:5 0 EOF"; "->" lines are waiters.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        if (line.contains("->"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6)
            continue;
        const QList<QByteArray> id = fields.at(5).split(':');
        if (id.size() != 3)
            continue;
        bool okMajor = false, okMinor = false, okInode = false;
        const uint maj = id.at(0).toUInt(&okMajor, 16);
        const uint min = id.at(1).toUInt(&okMinor, 16);
        const qulonglong inode = id.at(2).toULongLong(&okInode);
        if (!okMajor || !okMinor || !okInode || maj != major(st.st_dev) || min != minor(st.st_dev)
            || inode != qulonglong(st.st_ino))
            continue;
        bool okPid = false;
        const qint64 pid = fields.at(4).toLongLong(&okPid);
        if (okPid && pid > 0) {
            if (isThisProcess(pid))
                continue;
            return describeHolder(pid, QString());
        }
        return QString();  // an open-file-description lock names no process
    }
    return std::nullopt;
}

QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

}  // namespace PortLock
