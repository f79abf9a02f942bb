// velmora-demo: the program with COM1 bound to a simulated tracker, so that
// Save can be seen working without hardware. The shipped velmora takes no
// options; this is a separate program for trying it out.
#include "app/mainwindow.h"
#include "tests/support/simtracker.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    SimTracker tracker;
    QString error;
    if (!tracker.openPty(&error)) {
        QTextStream(stderr) << "velmora-demo: cannot create the simulated tracker: " << error << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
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
    MainWindow window(ports);
    window.show();
    return app.exec();
}
