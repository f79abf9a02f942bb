#include "app/display.h"

#include <QList>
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
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("%1: окно не открыть — графический дисплей недоступен (%2)")
                     .arg(heldProgram, why)
                     .toLocal8Bit()
                     .constData());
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
