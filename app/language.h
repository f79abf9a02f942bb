#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// The interface language of the programs that show the window, and Qt's own
// texts (a box's context menu, the standard buttons) in it.
namespace Language {

// The language for the operator's preferred ones, most preferred first, as
// QLocale::uiLanguages() names them ("ru-RU", "en-US"): the first the program
// has a catalogue of, Russian for any other.
QString choose(const QStringList &preferred);

// Installs Qt's own catalogue of that language (qtbase_<language>.qm) from the
// first of these folders that holds it. The translator belongs to the
// application; nullptr when no folder holds a catalogue that loads.
QTranslator *installQtTexts(const QString &language, const QStringList &folders);

// Where Qt's catalogues are looked for: the ones built into the program (the
// Windows build carries its own), then Qt's translations folder.
QStringList qtFolders();

// For the program, once the application exists and before any widget does:
// the language chosen from the system's locale, Qt's texts installed in it.
QString setUp();

}  // namespace Language
