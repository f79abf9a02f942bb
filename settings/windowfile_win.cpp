#include "settings/windowfile.h"

#include "settings/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace WindowFile {

namespace {

// The installer leaves this marker beside the programs: Program Files is not
// the operator's to write, so the settings go to the user's own folder. The
// portable copy keeps them beside itself.
bool installed()
{
    return QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-installed"));
}

}  // namespace

QString folder(QString *why)
{
    if (!installed())
        return QCoreApplication::applicationDirPath();
    const QString appData = qEnvironmentVariable("APPDATA");
    if (appData.isEmpty()) {
        if (why)
            *why = QCoreApplication::translate("WindowFile",
                                               "переменная APPDATA не задана, и неясно, где хранить %1.")
                       .arg(QLatin1String(SettingsFile::FileName));
        return {};
    }
    return QDir::cleanPath(QDir::fromNativeSeparators(appData) + QStringLiteral("/Velmora"));
}

QByteArray folderName(QString *why) { return QDir::toNativeSeparators(folder(why)).toLocal8Bit(); }

bool programEnters() { return installed(); }

QString help()
{
    return QCoreApplication::translate(
        "WindowFile", "Velmora: установленного —\n"
                      "                   %APPDATA%\\Velmora\\Quorvel.ini, переносного — Quorvel.ini рядом\n"
                      "                   с программой");
}

}  // namespace WindowFile
