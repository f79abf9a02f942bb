/*
 * Works out where the Unix window keeps its settings. folderName builds the folder's name from raw
 * environment bytes; folder only decodes that name with QFile::decodeName and passes why through,
 * so both give the same answer and the same reason. help returns fixed wording for --help and
 * reads no environment.
 */
#include "settings/windowfile.h"

#include "settings/settingsfile.h"

#include <QCoreApplication>
#include <QFile>

namespace WindowFile {

QByteArray folderName(QString *why)
{
    // Bytes from the environment, not text: the launcher makes and enters
    // exactly the folder named here.
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME fails this test and the code falls back to HOME; a
    // trailing slash is kept, so "/home/u/" gives "/home/u//velmora", which path() cleans.
    if (xdg.startsWith('/'))
        return xdg + "/velmora";
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home + "/.config/velmora";
    // why is written only on this empty return, so on success the caller's string is left as it
    // was.
    if (why)
        *why = QCoreApplication::translate("WindowFile",
                                           "ни XDG_CONFIG_HOME, ни HOME не задают абсолютный путь к "
                                           "каталогу, и неясно, где хранить %1.")
                   .arg(QLatin1String(SettingsFile::FileName));
    return {};
}

QString folder(QString *why) { return QFile::decodeName(folderName(why)); }

bool programEnters() { return false; }

QString help()
{
    return QCoreApplication::translate(
        "WindowFile",
        "запущенного из меню:\n"
        "                   ~/.config/velmora/Quorvel.ini ($XDG_CONFIG_HOME/velmora/Quorvel.ini,\n"
        "                   если XDG_CONFIG_HOME — абсолютный путь)");
}

}  // namespace WindowFile
