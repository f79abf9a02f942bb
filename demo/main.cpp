// velmora-demo: the program with COM1 bound to a simulated tracker, so that
// Save can be seen working without hardware; a separate program for trying it out.
#include "app/commandline.h"
#include "app/display.h"
#include "settings/language.h"
#include "demo/demo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const QString program = QStringLiteral("velmora-demo");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // velmora's command line, less the launcher's --startup-failure.
    const CommandLine line = CommandLine::parse(arguments, false);
    const QString usage = QStringLiteral("Запуск: velmora-demo [параметры Qt]");
    switch (line.action) {
    case CommandLine::Action::Help:
        QTextStream(stdout)
            << usage
            << QStringLiteral(
                   "\n\n"
                   "Открывает окно Velmora, в котором COM1 — имитатор трекера: кнопка Save\n"
                   "настраивает его, как настоящий трекер, без оборудования и без группы dialout.\n"
                   "Файл настроек — Quorvel.ini в текущем каталоге, как у velmora.\n"
                   "\n"
                   "Параметры:\n"
                   "  -h, --help   показать эту справку.\n"
                   "  --version    показать версию.\n"
                   "\n"
                   "Параметры Qt (-platform ИМЯ, -style ИМЯ и другие) передаются Qt; любой\n"
                   "другой параметр — ошибка (код выхода 2), что бы ещё ни стояло в строке.\n");
        return 0;
    case CommandLine::Action::Version:
        QTextStream(stdout) << QStringLiteral("velmora-demo %1").arg(QLatin1String(VELMORA_VERSION))
                            << Qt::endl;
        return 0;
    case CommandLine::Action::Refused:
        QTextStream(stderr) << program << QStringLiteral(": ") << line.error
                            << QStringLiteral(" (--help — справка)\n") << usage << Qt::endl;
        return 2;
    case CommandLine::Action::ShowFailure:  // not read without the launcher's options
    case CommandLine::Action::SettingsDir:
    case CommandLine::Action::Window:
        break;
    }
    // Without a display the demo ends as velmora does: one line, status 1.
    if (const QString reason = DisplayCheck::missingReason(program, arguments); !reason.isEmpty()) {
        QTextStream(stderr) << reason << Qt::endl;
        return 1;
    }
    DisplayCheck::holdQtMessages(program, arguments);
    QApplication app(argc, argv);
    DisplayCheck::passQtMessages();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    Language::setUp();  // before the window: Qt's texts in the operator's language
    QTextStream out(stdout);
    QString error;
    const std::unique_ptr<Demo> demo = Demo::create(out, &error);
    if (!demo) {
        QTextStream(stderr) << program << QStringLiteral(": не удалось создать имитатор трекера: ")
                            << error << Qt::endl;
        return 1;
    }
    demo->window().show();
    return app.exec();
}
