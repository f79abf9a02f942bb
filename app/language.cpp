#include "app/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The languages the program has a catalogue of its own texts in; the first
// is the one for every other locale. English joins here with its catalogue.
const QStringList &programLanguages()
{
    static const QStringList languages = {QStringLiteral("ru")};
    return languages;
}

}  // namespace

QString Language::choose(const QStringList &preferred)
{
    for (const QString &name : preferred) {
        // "ru-RU", "ru_RU.UTF-8", "ru": the language is what stands before the territory.
        const QString language = QLocale(name).name().section(QLatin1Char('_'), 0, 0);
        if (programLanguages().contains(language))
            return language;
    }
    return programLanguages().constFirst();
}

QTranslator *Language::installQtTexts(const QString &language, const QStringList &folders)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_") + language, folder)) {
            QCoreApplication::installTranslator(translator);
            return translator;
        }
    }
    delete translator;
    return nullptr;
}

QStringList Language::qtFolders()
{
    return {QStringLiteral(":/translations"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString Language::setUp()
{
    const QString language = choose(QLocale::system().uiLanguages());
    // Without Qt's catalogue (its package removed, a build without it) the
    // program still runs: Qt's menus and buttons then read in English.
    installQtTexts(language, qtFolders());
    return language;
}
