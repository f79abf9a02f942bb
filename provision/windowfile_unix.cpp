/*
 * Finds the settings file of the window started from the menu on Unix: under an absolute
 * XDG_CONFIG_HOME, else under the .config folder of an absolute HOME, else no path at all; the
 * help text names the same places.
 */
#include "options.h"

#include "settings/settingsfile.h"

#include <QDir>

namespace Provision {

QString menuSettingsPath()
{
    // As packaging/velmora-launch does: a relative or empty XDG_CONFIG_HOME is ignored.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    QString base;
    if (xdg.startsWith(QLatin1Char('/')))
        base = xdg;
    else if (qEnvironmentVariable("HOME").startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.config");
    else
        return {};
    // cleanPath removes the doubled slash, so an XDG_CONFIG_HOME of "/cfg/" gives "/cfg/velmora/"
    // followed by the file name.
    return QDir::cleanPath(base + QStringLiteral("/velmora/") + QLatin1String(SettingsFile::FileName));
}

QString menuSettingsHelp()
{
    return QStringLiteral("запущенного из меню:\n"
                          "                   ~/.config/velmora/Quorvel.ini ($XDG_CONFIG_HOME/velmora/Quorvel.ini,\n"
                          "                   если XDG_CONFIG_HOME — абсолютный путь)");
}

}  // namespace Provision
