#include "options.h"

#include "settings/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace Provision {

QString menuSettingsPath()
{
    // The installer leaves this marker beside the programs; the window then
    // keeps its file in the user's own folder, as the portable copy keeps it beside itself.
    const QString programs = QCoreApplication::applicationDirPath();
    const QString file = QLatin1String(SettingsFile::FileName);
    if (QFile::exists(programs + QStringLiteral("/velmora-installed"))) {
        const QString appData = qEnvironmentVariable("APPDATA");
        if (appData.isEmpty())
            return {};
        return QDir::cleanPath(QDir::fromNativeSeparators(appData) + QStringLiteral("/Velmora/") + file);
    }
    return QDir::cleanPath(programs + QLatin1Char('/') + file);
}

QString menuSettingsHelp()
{
    return QStringLiteral("Velmora: установленного —\n"
                          "                   %APPDATA%\\Velmora\\Quorvel.ini, переносного — Quorvel.ini рядом\n"
                          "                   с программой");
}

}  // namespace Provision
