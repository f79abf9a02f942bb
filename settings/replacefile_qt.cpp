#include "settings/replacefile.h"
#include "settings/systemerror.h"

#include <QFileInfo>
#include <QSaveFile>

// Where there are no POSIX calls, QSaveFile writes the temporary file.
namespace ReplaceFile {

Result replace(const QString &target, const QByteArray &content, QString *error)
{
    const bool exists = QFileInfo::exists(target);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = SystemError::fromSystemText(file.errorString());
        return Result::NoTemporary;
    }
    // Qt 6.4's commit() flushes its buffer but ignores a failure there (a
    // full disk) and renames the short file over the old one. So the buffer
    // is flushed here, where the failure is seen.
    if (file.write(content) != content.size() || !file.flush()) {
        *error = SystemError::fromSystemText(file.errorString());
        return Result::Failed;  // the temporary file goes with `file`
    }
    if (!exists)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit()) {
        *error = SystemError::fromSystemText(file.errorString());
        return Result::Failed;
    }
    return Result::Replaced;
}

// QSaveFile's temporary files have random names: none can be told for ours.
void removeLeftover(const QString &target) { Q_UNUSED(target); }

}  // namespace ReplaceFile
