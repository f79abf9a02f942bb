#include "app/display.h"

#include <QList>
#include <QRegularExpression>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace DisplayCheck {

namespace {

QString heldProgram;
QtMessageHandler qtHandler = nullptr;
QList<std::pair<QtMsgType, QString>> heldMessages;

QString heldContext(const QMessageLogContext &context, const QString &text)
{
    return context.category && qstrcmp(context.category, "default") != 0
               ? QString::fromLatin1(context.category) + QStringLiteral(": ") + text
               : text;
}

// Qt's reason in the program's words where it is one of those a user meets;
// any other is quoted as Qt's own.
QString failureText(const QString &why, const QString &fatal)
{
    static const QRegularExpression noPlugin(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression available(QStringLiteral("Available platform plugins are: ([^\n]*)\\."));
    static const QRegularExpression noConnection(QStringLiteral("could not connect to display ?(\\S*)"));
    if (const QRegularExpressionMatch m = noPlugin.match(why); m.hasMatch()) {
        const QRegularExpressionMatch list = available.match(fatal);
        return QStringLiteral("%1: окно не открыть — нет платформы Qt «%2» (её выбирает параметр -platform "
                              "или переменная QT_QPA_PLATFORM)%3")
            .arg(heldProgram, m.captured(1),
                 list.hasMatch() ? QStringLiteral("; есть: %1").arg(list.captured(1)) : QString());
    }
    if (const QRegularExpressionMatch m = noConnection.match(why); m.hasMatch())
        return QStringLiteral(
                   "%1: окно не открыть — графический дисплей недоступен (нет связи с дисплеем %2)")
            .arg(heldProgram, m.captured(1));
    return QStringLiteral("%1: окно не открыть — графический дисплей недоступен (сообщение Qt: %2)")
        .arg(heldProgram, why);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        heldMessages.append({type, heldContext(context, text)});
        return;
    }
    QString why = text.section(QLatin1Char('\n'), 0, 0);
    for (const auto &[heldType, held] : std::as_const(heldMessages)) {
        if (heldType != QtDebugMsg && heldType != QtInfoMsg) {
            why = held;
            break;
        }
    }
    std::fprintf(stderr, "%s\n", failureText(why, text).toLocal8Bit().constData());
    std::_Exit(1);
}

}  // namespace

void holdQtMessages(const QString &program)
{
    heldProgram = program;
    qtHandler = qInstallMessageHandler(holdMessage);
}

void passQtMessages()
{
    qInstallMessageHandler(qtHandler);
    for (const auto &[type, text] : std::as_const(heldMessages)) {
        if (qtHandler)
            qtHandler(type, QMessageLogContext(), text);
    }
    heldMessages.clear();
}

}  // namespace DisplayCheck
