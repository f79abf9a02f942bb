// velmora-demo: the program with COM1 bound to a simulated tracker, so that
// Save can be seen working without hardware. The shipped velmora takes no
// options; this is a separate program for trying it out.
#include "app/display.h"
#include "demo/demo.h"
#include "settings/systemerror.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const QString program = QStringLiteral("velmora-demo");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Without a display the demo ends as velmora does: one line, status 1.
    if (const QString reason = DisplayCheck::missingReason(program, arguments); !reason.isEmpty()) {
        QTextStream(stderr) << reason << Qt::endl;
        return 1;
    }
    DisplayCheck::holdQtMessages(program);
    QApplication app(argc, argv);
    DisplayCheck::passQtMessages();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QTextStream out(stdout);
    QString error;
    const std::unique_ptr<Demo> demo = Demo::create(out, &error);
    if (!demo) {
        QTextStream(stderr) << program << QStringLiteral(": не удалось создать имитатор трекера: ")
                            << SystemError::fromSystemText(error) << Qt::endl;
        return 1;
    }
    demo->window().show();
    return app.exec();
}
