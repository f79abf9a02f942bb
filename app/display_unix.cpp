#include "app/commandline.h"

QString noDisplayReason(const QStringList &arguments)
{
    // Qt's own choice of platform (-platform, QT_QPA_PLATFORM) is left to Qt.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || arguments.contains(QLatin1String("-platform")))
        return {};
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral("velmora: нет графического дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): "
                          "запустите Velmora в графическом сеансе; без окна трекер настраивает "
                          "velmora-provision");
}
