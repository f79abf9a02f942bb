#pragma once

#include <QString>
#include <QStringList>

// A window program started where no display can be reached: velmora and
// velmora-demo both say so in one line that names the program, and
// end with status 1, never with Qt's abort and its lines that suggest
// reinstalling.
namespace DisplayCheck {

// Why the window cannot be shown here, in one line that starts with the
// program's name (in the operator's language once the program's catalogues
// are installed), or empty when it can (a display is named, a platform
// other than X11's is chosen explicitly, or Qt's platforms are not a Unix
// desktop's: Windows, macOS).
QString missingReason(const QString &program, const QStringList &arguments);

// While the application object connects to the display, Qt's messages are
// held back: when no platform can start, the program prints one line that
// says why, naming the platform or the display it was given, and ends with
// status 1.
void holdQtMessages(const QString &program, const QStringList &arguments);
// Hands the held messages on, and every later one, to Qt's own handler.
void passQtMessages();

}  // namespace DisplayCheck
