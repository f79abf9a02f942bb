// velmora-screenshot: renders the window, COM1 bound to a simulated tracker,
// into a PNG file. Runs headless: QT_QPA_PLATFORM=offscreen velmora-screenshot out.png
#include "app/form1.h"
#include "tools/simtracker.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("velmora.png");
    SimTracker tracker;
    PortMap ports;
    if (tracker.openPty())
        ports.bind(1, {tracker.devicePath(), QStringLiteral("simulated tracker")});
    Form1 window(ports);
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(out)) {
        QTextStream(stderr) << "velmora-screenshot: cannot write " << out << Qt::endl;
        return 1;
    }
    return 0;
}
