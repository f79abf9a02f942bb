#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// The interface language of every program: its own texts (written in
// Russian, translated by the catalogues built into it) and Qt's own texts
// (a box's context menu, the standard buttons) in it.
namespace Language {

// The language the program's texts are written in: no catalogue of its own.
inline QString written() { return QStringLiteral("ru"); }

// The language for the operator's preferred ones, most preferred first, as
// QLocale::uiLanguages() names them ("ru-RU", "en-US"): the first the program
// has a catalogue of, Russian for any other.
QString choose(const QStringList &preferred);

// The language for the system's locale (its interface languages).
QString chosen();

// Installs Qt's own catalogue of that language (qtbase_<language>.qm) from the
// first of these folders that holds it. The translator belongs to the
// application; nullptr when no folder holds a catalogue that loads.
QTranslator *installQtTexts(const QString &language, const QStringList &folders);

// Where Qt's catalogues are looked for: the ones built into the program (the
// Windows build carries its own), then Qt's translations folder.
QStringList qtFolders();

// Where the catalogue of one folder's texts in a language is built into the
// program: ":/i18n/<folder>_<language>.qm" (cmake/VelmoraCatalogue.cmake).
QString programCatalogue(const QString &folder, const QString &language);

// Installs every catalogue of the program's own texts in that language that
// is built into the program (one per layer: ":/i18n/<layer>_<language>.qm").
// Returns how many were installed; none for the language the texts are
// written in.
int installProgramTexts(const QString &language);

// For the program, once the application object exists and before any text is
// made: the language chosen from the system's locale, the program's and Qt's
// texts installed in it.
QString setUp();

}  // namespace Language
