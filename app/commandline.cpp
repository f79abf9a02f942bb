#include "app/commandline.h"

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.action = Action::Help;
            return line;
        }
        if (arg == QLatin1String("--version")) {
            line.action = Action::Version;
            return line;
        }
        if (arg == QLatin1String("--startup-failure")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                line.action = Action::Refused;
                line.error = QStringLiteral("--startup-failure: не указана причина");
                return line;
            }
            line.action = Action::ShowFailure;
            line.failure = arguments.at(i + 1);
            return line;
        }
    }
    return line;
}

QString CommandLine::helpText()
{
    return QStringLiteral(
        "Запуск: velmora [параметры Qt]\n"
        "\n"
        "Открывает окно Velmora: настройка GPS-трекера через последовательный порт (кнопка Save)\n"
        "и сохранение значений в файл Quorvel.ini в текущем каталоге (кнопка Exit). Пункт меню\n"
        "запускает программу в каталоге ~/.config/velmora.\n"
        "\n"
        "Список портов COM1…COM9 следит за подключением и отключением устройств: трекер,\n"
        "подключённый после запуска, появляется в списке сам. Для доступа к порту нужна группа\n"
        "dialout: sudo adduser $USER dialout, затем войти в систему заново.\n"
        "\n"
        "Параметры:\n"
        "  -h, --help                  показать эту справку.\n"
        "  --version                   показать версию.\n"
        "  --startup-failure ПРИЧИНА   только показать в окне, почему запуск не удался (так\n"
        "                              пункт меню сообщает о каталоге настроек, который\n"
        "                              не удалось создать), и завершиться с кодом 1.\n"
        "\n"
        "Без графического сеанса (не заданы DISPLAY и WAYLAND_DISPLAY) программа сообщает об этом\n"
        "и завершается с кодом 1. Настройка из командной строки: velmora-provision --help.\n");
}
