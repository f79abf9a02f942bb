#include "app/display.h"

#include "settings/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <QTranslator>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace DisplayCheck {

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QString heldProgram;
QStringList heldArguments;
QtMessageHandler qtHandler = nullptr;
QList<HeldMessage> heldMessages;

QString withCategory(const HeldMessage &message)
{
    return message.category.isEmpty() || message.category == "default"
               ? message.text
               : QString::fromLatin1(message.category) + QStringLiteral(": ") + message.text;
}

// The value of a Qt option on the command line, else of its variable.
QString chosen(const QString &option, const char *variable)
{
    const qsizetype at = heldArguments.indexOf(option);
    if (at >= 0 && at + 1 < heldArguments.size())
        return heldArguments.at(at + 1);
    return qEnvironmentVariable(variable);
}

// The platforms whose plugins are in Qt's plugin folder ("libqxcb.so": xcb).
QStringList availablePlatforms()
{
    QStringList names;
    const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (QString name : folder.entryList(QDir::Files, QDir::Name)) {
        if (name.startsWith(QLatin1String("lib")))
            name.remove(0, 3);
        if (name.startsWith(QLatin1Char('q')))
            names << name.mid(1).section(QLatin1Char('.'), 0, 0);
    }
    return names;
}

// This file's words in the operator's language. A platform fails while
// QApplication is being made, before any translator can be installed: the
// program's catalogue is then read here for this one message.
class Words
{
public:
    Words()
    {
        const QString language = Language::chosen();
        // Without the catalogue (a language the window's texts have none of)
        // the words stay as written.
        if (language != Language::written())
            (void)catalogue_.load(Language::programCatalogue(QStringLiteral("app"), language));
    }
    QString operator()(const char *source) const
    {
        const QString text = catalogue_.translate("DisplayCheck", source);
        return text.isEmpty() ? QString::fromUtf8(source) : text;
    }

private:
    QTranslator catalogue_;
};

// Why no platform started, in the program's words. Which failure it was is
// told by the category of Qt's first warning (its loader's, or the
// platform's own); the names come from what the program was given. Qt's own
// text is only ever quoted, for a failure of another kind.
QString failureText(const HeldMessage *why, const QString &fatal)
{
    const Words words;
    if (why && why->category == "qt.qpa.plugin") {
        const QString platform =
            chosen(QStringLiteral("-platform"), "QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
        const QStringList available = availablePlatforms();
        if (available.isEmpty())
            return words(
                       QT_TRANSLATE_NOOP("DisplayCheck",
                                         "%1: окно не открыть — нет платформы Qt «%2» (её выбирает параметр "
                                         "-platform или переменная QT_QPA_PLATFORM)"))
                .arg(heldProgram, platform);
        return words(QT_TRANSLATE_NOOP("DisplayCheck",
                                       "%1: окно не открыть — нет платформы Qt «%2» (её выбирает параметр "
                                       "-platform или переменная QT_QPA_PLATFORM); есть: %3"))
            .arg(heldProgram, platform, available.join(QStringLiteral(", ")));
    }
    if (why && why->category.startsWith("qt.qpa.")) {
        const QString display = chosen(QStringLiteral("-display"), "DISPLAY");
        if (display.isEmpty())
            return words(QT_TRANSLATE_NOOP("DisplayCheck",
                                           "%1: окно не открыть — графический дисплей недоступен"))
                .arg(heldProgram);
        return words(QT_TRANSLATE_NOOP("DisplayCheck", "%1: окно не открыть — графический дисплей недоступен "
                                                       "(нет связи с дисплеем %2)"))
            .arg(heldProgram, display);
    }
    return words(QT_TRANSLATE_NOOP("DisplayCheck", "%1: окно не открыть — графический дисплей недоступен "
                                                   "(сообщение Qt: %2)"))
        .arg(heldProgram, why ? withCategory(*why) : fatal.section(QLatin1Char('\n'), 0, 0));
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        heldMessages.append({type, QByteArray(context.category), text});
        return;
    }
    const HeldMessage *why = nullptr;
    for (const HeldMessage &held : std::as_const(heldMessages)) {
        if (held.type != QtDebugMsg && held.type != QtInfoMsg) {
            why = &held;
            break;
        }
    }
    std::fprintf(stderr, "%s\n", failureText(why, text).toLocal8Bit().constData());
    std::_Exit(1);
}

}  // namespace

QString missingReason(const QString &program, const QStringList &arguments)
{
    // A platform chosen explicitly is left to Qt, except X11's: like the
    // default, it needs a display named (DISPLAY, or -display).
    if (arguments.contains(QLatin1String("-platform")) || arguments.contains(QLatin1String("-display")))
        return {};
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != QLatin1String("xcb"))
        return {};
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    // Qt's default needs one only where it is a desktop's (X11, Wayland):
    // Windows' and macOS's platforms always have their display.
    if (platform.isEmpty()) {
        const QStringList available = availablePlatforms();
        if (!std::any_of(available.cbegin(), available.cend(), [](const QString &name) {
                return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
            }))
            return {};
    }
    return QCoreApplication::translate("DisplayCheck",
                                       "%1: нет графического дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): "
                                       "запустите Velmora в графическом сеансе; без окна трекер настраивает "
                                       "velmora-provision")
        .arg(program);
}

void holdQtMessages(const QString &program, const QStringList &arguments)
{
    heldProgram = program;
    heldArguments = arguments;
    qtHandler = qInstallMessageHandler(holdMessage);
}

void passQtMessages()
{
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage &held : std::as_const(heldMessages)) {
        if (qtHandler)
            qtHandler(held.type, QMessageLogContext(), withCategory(held));
    }
    heldMessages.clear();
}

}  // namespace DisplayCheck
