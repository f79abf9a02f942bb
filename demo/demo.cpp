#include "demo/demo.h"

#include "settings/systemerror.h"

std::unique_ptr<Demo> Demo::create(QTextStream &out, QString *error)
{
    std::unique_ptr<Demo> demo(new Demo(out));
    SimTracker &tracker = demo->tracker_;
    if (!tracker.openPty()) {
        *error = SystemError::describe(tracker.failure());
        return nullptr;
    }
    // In the simulated tracker's own words, the password hidden: the demo may
    // run in the folder of a real settings file.
    QObject::connect(&tracker, &SimTracker::lineReceived, [&out](const QByteArray &line) {
        out << tr("трекер: принято: %1").arg(SimTracker::shown(line)) << Qt::endl;
    });
    // A line at other settings than the tracker's is not answered: say why, or
    // the window's connection error would be all a developer saw.
    QObject::connect(&tracker, &SimTracker::lineGarbled, [&out](const QByteArray &, const QString &reason) {
        out << tr("трекер: не услышано: %1").arg(reason) << Qt::endl;
    });
    QObject::connect(&tracker, &SimTracker::answered, [&out](const QByteArray &bytes) {
        out << tr("трекер: ответ: %1").arg(SimTracker::shown(bytes)) << Qt::endl;
    });
    PortMap ports;
    // The port's description, as the system's would be for a real device (a
    // USB adapter's product name): the same in every language.
    ports.bind(1, {tracker.devicePath(), QStringLiteral("simulated tracker")});
    demo->window_ = std::make_unique<MainWindow>(ports);
    return demo;
}
