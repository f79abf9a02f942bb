// velmora-demo: the program with COM1 bound to a simulated tracker, so that
// Save can be seen working without hardware; a separate program for trying it out.
#include "app/commandline.h"
#include "app/display.h"
#include "settings/language.h"
#include "demo/demo.h"

#include <QApplication>

namespace {

// The words the demo's main() says itself.
struct DemoMain
{
    Q_DECLARE_TR_FUNCTIONS(DemoMain)
};

QString helpText()
{
    return DemoMain::tr("Запуск: velmora-demo [параметры Qt]\n"
                        "\n"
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
}

// --help, a refused command line and a missing display are told on the
// terminal in the operator's language: an application object of their own
// carries the translators (the window's start makes its QApplication first),
// and the line is read again for its words to be made in that language.
int answerOnTerminal(int &argc, char **argv, const QString &program, const QStringList &arguments)
{
    QCoreApplication core(argc, argv);
    Language::setUp();
    const CommandLine line = CommandLine::parse(arguments, false);
    switch (line.action) {
    case CommandLine::Action::Help:
        QTextStream(stdout) << helpText();
        return 0;
    case CommandLine::Action::Refused:
        QTextStream(stderr) << program << QStringLiteral(": ") << CommandLine::refusal(line.error)
                            << QLatin1Char('\n') << helpText().section(QLatin1Char('\n'), 0, 0) << Qt::endl;
        return 2;
    default:
        // The window's start, without a display: the demo ends as velmora
        // does, in one line, with status 1.
        QTextStream(stderr) << DisplayCheck::missingReason(program, arguments) << Qt::endl;
        return 1;
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    const QString program = QStringLiteral("velmora-demo");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // velmora's command line, less the launcher's --startup-failure.
    const CommandLine line = CommandLine::parse(arguments, false);
    switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Refused:
        return answerOnTerminal(argc, argv, program, arguments);
    case CommandLine::Action::Version:
        QTextStream(stdout) << QStringLiteral("velmora-demo %1").arg(QLatin1String(VELMORA_VERSION))
                            << Qt::endl;
        return 0;
    case CommandLine::Action::ShowFailure:  // not read without the launcher's options
    case CommandLine::Action::SettingsDir:
    case CommandLine::Action::Window:
        break;
    }
    if (!DisplayCheck::missingReason(program, arguments).isEmpty())
        return answerOnTerminal(argc, argv, program, arguments);
    DisplayCheck::holdQtMessages(program, arguments);
    QApplication app(argc, argv);
    DisplayCheck::passQtMessages();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    Language::setUp();  // before the window: its texts and Qt's in the operator's language
    QTextStream out(stdout);
    QString error;
    const std::unique_ptr<Demo> demo = Demo::create(out, &error);
    if (!demo) {
        QTextStream(stderr) << program << QStringLiteral(": ")
                            << DemoMain::tr("не удалось создать имитатор трекера: %1").arg(error) << Qt::endl;
        return 1;
    }
    demo->window().show();
    return app.exec();
}
