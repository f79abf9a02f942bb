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
    QObject::connect(&tracker, &SimTracker::lineReceived, [&out](const QByteArray &line) {
        out << "tracker received: " << QString::fromLocal8Bit(line.trimmed()) << Qt::endl;
    });
    // A line at other settings than the tracker's is not answered: say why, or
    // the window's connection error would be all a developer saw.
    QObject::connect(&tracker, &SimTracker::lineGarbled, [&out](const QByteArray &, const QString &reason) {
        out << "tracker did not hear it: " << reason << Qt::endl;
    });
    QObject::connect(&tracker, &SimTracker::answered, [&out](const QByteArray &bytes) {
        out << "tracker answered: " << QString::fromLocal8Bit(bytes) << Qt::endl;
    });
    PortMap ports;
    ports.bind(1, {tracker.devicePath(), QStringLiteral("simulated tracker")});
    demo->window_ = std::make_unique<MainWindow>(ports);
    return demo;
}
