#include "app/display.h"

QString DisplayCheck::missingReason(const QString &program, const QStringList &arguments)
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
    return QStringLiteral("%1: нет графического дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): "
                          "запустите Velmora в графическом сеансе; без окна трекер настраивает "
                          "velmora-provision")
        .arg(program);
}
