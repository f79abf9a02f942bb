// velmora-screenshot: renders the window into a PNG file after one Save
// against a simulated tracker on COM1, so that the picture shows an IMEI.
// Runs headless: QT_QPA_PLATFORM=offscreen velmora-screenshot out.png
#include "app/mainwindow.h"
#include "simtracker/simtracker.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("velmora.png"))
                            .absoluteFilePath();
    QTemporaryDir dir;  // start from the defaults, whatever the current directory holds
    QDir::setCurrent(dir.path());
    SimTracker tracker;
    PortMap ports;
    if (tracker.openPty())
        ports.bind(1, {tracker.devicePath(), QStringLiteral("simulated tracker")});
    MainWindow window(ports);
    window.show();
    QObject::connect(&window, &MainWindow::replyJudged, &app, [&] {
        if (!window.grab().save(out)) {
            QTextStream(stderr) << "velmora-screenshot: cannot write " << out << Qt::endl;
            QCoreApplication::exit(1);
        }
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(0, window.findChild<QPushButton *>(QStringLiteral("saveButton")), &QPushButton::click);
    return app.exec();
}
