// velmora-startup-probe velmora|bare|label
// Starts either the real window (settings file, port discovery and all), a
// bare Qt Widgets window of the same size, or that window with one label (so
// that it pays for the font system too), and once it is shown prints the
// peak resident memory so far (kB) and ends. velmora-bench times it from the
// outside, from process start to that line.
#include "app/form1.h"
#include "bench/procstatus.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? argv[1] : "velmora";
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (mode != "velmora") {
        window = std::make_unique<QWidget>();
        window->resize(365, 249);
        if (mode == "label")
            new QLabel(QStringLiteral("Velmora"), window.get());
    } else {
            window = std::make_unique<Form1>(PortMap::fromSystem());
    }
    window->show();
    QTimer::singleShot(0, [] {
        std::printf("shown %ld\n", procStatusKb("VmHWM:"));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
