#pragma once

#include "settings/settingsfile.h"

#include <QByteArray>
#include <QDir>
#include <QString>

// Where the window keeps its settings file when it is started the usual
// way: one rule for the window, for velmora-provision (which reads that file
// when there is none in its working directory) and for the desktop menu's
// launcher (which asks the program: velmora --settings-dir). Each platform
// has its half: windowfile_unix.cpp, windowfile_win.cpp.
namespace WindowFile {

// The folder. On Unix, the one the desktop menu starts the window in:
// $XDG_CONFIG_HOME/velmora when XDG_CONFIG_HOME is an absolute path (the XDG
// base directory rules ignore a relative or empty one), else
// $HOME/.config/velmora when HOME is one. On Windows, the installed
// program's %APPDATA%\Velmora (its installer leaves "velmora-installed"
// beside it), else the portable program's own folder. Empty when the
// environment names none; why, when given, then says why in a sentence.
// Nothing is made or looked at on disk.
QString folder(QString *why = nullptr);

// The same folder by the system's own name for it, byte for byte: on Unix a
// name that is no UTF-8 is kept as it is, which text cannot do. What
// velmora --settings-dir prints for the launcher.
QByteArray folderName(QString *why = nullptr);

// The settings file in folder(), its path cleaned; empty when there is none.
inline QString path()
{
    const QString in = folder();
    return in.isEmpty() ? in : QDir::cleanPath(in + QLatin1Char('/') + QLatin1String(SettingsFile::FileName));
}

// Whether the program moves into folder() itself when it starts: the
// installed Windows program. On Unix the menu's launcher starts it there,
// and a start from a terminal keeps the working directory's file.
bool programEnters();

// Where the file is, in the words of velmora-provision's --help (indented to
// its option column).
QString help();

}  // namespace WindowFile
