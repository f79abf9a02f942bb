// Windows opens a COM port for one program at a time and keeps no lock
// files: the open itself says that the port is held.
#include "link/portlock.h"

namespace PortLock {

QStringList systemDirectories() { return {}; }
QStringList linkDirectories() { return {}; }
void setLinkDirectories(const QStringList &) {}
QStringList lockNames(const QString &) { return {}; }
std::optional<QString> lockFileHolder(const QString &, const QStringList &) { return std::nullopt; }
std::optional<QString> flockHolder(const QString &) { return std::nullopt; }
Claims removeDeadLocks(const QString &, const QStringList &) { return {}; }
QString programOf(qint64) { return {}; }

}  // namespace PortLock
