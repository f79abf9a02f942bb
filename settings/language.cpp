#include "settings/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The languages the program speaks: the one its texts are written in, which
// stands for every locale without a catalogue, then those it has catalogues of.
const QStringList &programLanguages()
{
    static const QStringList languages = {Language::written(), QStringLiteral("en")};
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

QString Language::chosen() { return choose(QLocale::system().uiLanguages()); }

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

QString Language::programCatalogue(const QString &folder, const QString &language)
{
    return QStringLiteral(":/i18n/%1_%2.qm").arg(folder, language);
}

int Language::installProgramTexts(const QString &language)
{
    if (language == written())
        return 0;
    const QFileInfo every(programCatalogue(QStringLiteral("*"), language));
    const QString folder = every.path();
    int installed = 0;
    const QStringList names = QDir(folder).entryList({every.fileName()}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
            ++installed;
        else
            delete translator;
    }
    return installed;
}

QString Language::setUp()
{
    const QString language = chosen();
    installProgramTexts(language);
    // Without Qt's catalogue (its package removed, a build without it) the
    // program still runs: Qt's menus and buttons then read in English.
    // English needs none: Qt's texts are written in it.
    if (language != QStringLiteral("en"))
        installQtTexts(language, qtFolders());
    return language;
}
