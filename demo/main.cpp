// velmora-demo: the program with COM1 bound to a simulated tracker, so that
// Save can be seen working without hardware. The shipped velmora takes no
// options; this is a separate program for trying it out.
#include "demo/demo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QTextStream out(stdout);
    QString error;
    const std::unique_ptr<Demo> demo = Demo::create(out, &error);
    if (!demo) {
        QTextStream(stderr) << "velmora-demo: cannot create the simulated tracker: " << error << Qt::endl;
        return 1;
    }
    demo->window().show();
    return app.exec();
}
