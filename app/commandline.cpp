/*
 * Reads the program's command line into a CommandLine. Help, version and velmora's own options set
 * the action, and Qt's QApplication options are let through with their values skipped. Any other
 * word refuses the whole line. The first option that answers fixes the action, and later ones are
 * only checked. usage() and refusal() build the lines printed after a refusal, and the usage line
 * is helpText()'s first line.
 */
#include "app/commandline.h"

namespace {

// The options QApplication takes itself, and whether a value follows. Any
// other word is refused: Qt would pass it over without a word, and a typo
// would open the window as if it had been understood.
struct QtOption
{
    const char *name;
    // True when the option takes a value: the next word, or for three options a value after '='.
    bool value;
};
constexpr QtOption QtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowicon", true},
    {"icon", true},
    {"qwindowtitle", true},
    {"title", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// The option's entry, taking -name and --name alike as Qt does; null when it is none of Qt's.
const QtOption *qtOption(const QString &arg, bool *valueAttached)
{
    // Drops one dash or two, so "--style" and "-style" both give "style".
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    // Qt reads "-style=fusion" and "-stylesheet=file" as well.
    *valueAttached = false;
    // eq > 0 leaves a name that starts with '=' whole, and it then matches nothing. For
    // "-style=fusion" eq is 5, the name becomes "style" and its value counts as given.
    if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq > 0) {
        name.truncate(eq);
        // Only these three accept an attached value, so "-platform=xcb" is refused as unknown.
        if (name != QLatin1String("style") && name != QLatin1String("stylesheet")
            && name != QLatin1String("qmljsdebugger"))
            return nullptr;
        *valueAttached = true;
    }
    for (const QtOption &o : QtOptions) {
        if (name == QLatin1String(o.name))
            return &o;
    }
    return nullptr;
}

}  // namespace

CommandLine CommandLine::parse(const QStringList &arguments, bool velmoraOptions)
{
    // Every word is read before anything is answered: a word the program does
    // not know is refused whatever else the line asks for, --help and
    // --version included, as the other programs of the package refuse it.
    CommandLine line;
    QString refused;
    // Index 0, the program's own name, is skipped, and reading stops at the first refusal.
    for (qsizetype i = 1; i < arguments.size() && refused.isEmpty(); ++i) {
        const QString &arg = arguments.at(i);
        // True once an earlier word chose an action other than Window. Later Help, Version,
        // SettingsDir or ShowFailure words are then still checked but leave the action alone, so
        // "--version --help" prints the version.
        const bool answered = line.action != Action::Window;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            if (!answered)
                line.action = Action::Help;
            continue;
        }
        if (arg == QLatin1String("--version")) {
            if (!answered)
                line.action = Action::Version;
            continue;
        }
        // --cacert is read whatever the action: the last one given wins, and on refusal it is
        // cleared.
        if (velmoraOptions && arg == QLatin1String("--cacert")) {
            // The file must be a following non-empty word. "--cacert" as the last word, or
            // followed by an empty word, refuses the line.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                refused = tr("--cacert: не указан файл");
                break;
            }
            line.caFile = arguments.at(++i);
            continue;
        }
        if (velmoraOptions && arg == QLatin1String("--settings-dir")) {
            if (!answered)
                line.action = Action::SettingsDir;
            continue;
        }
        if (velmoraOptions && arg == QLatin1String("--startup-failure")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                refused = tr("--startup-failure: не указана причина");
                break;
            }
            if (!answered) {
                line.action = Action::ShowFailure;
                line.failure = arguments.at(i + 1);
            }
            // The reason is skipped even when it was not stored, so it is never read as a word of
            // its own.
            ++i;
            continue;
        }
        bool valueAttached = false;
        // A word without a leading dash, or a lone "-", is an argument the program has no use for.
        if (!arg.startsWith(QLatin1Char('-')) || arg.size() == 1) {
            refused = tr("лишний аргумент «%1»: velmora не принимает ни файлов, ни портов").arg(arg);
        } else if (const QtOption *qt = qtOption(arg, &valueAttached)) {
            // Without '=', the next word is taken as the value whatever it holds, even one
            // starting with a dash. A value option as the last word refuses the line.
            if (qt->value && !valueAttached && ++i >= arguments.size())
                refused = tr("%1: не указано значение").arg(arg);
        } else {
            refused = tr("неизвестный параметр %1").arg(arg);
        }
    }
    // On refusal, the action, failure and CA file gathered so far are dropped, so the caller sees
    // only the error.
    if (!refused.isEmpty()) {
        line.action = Action::Refused;
        line.error = refused;
        line.failure.clear();
        line.caFile.clear();
    }
    return line;
}

// section(..., 0, 0) keeps the text before the first newline.
QString CommandLine::usage() { return CommandLine::helpText().section(QLatin1Char('\n'), 0, 0); }

QString CommandLine::refusal(const QString &why) { return tr("%1 (--help — справка)").arg(why); }

QString CommandLine::helpText()
{
    return tr("Запуск: velmora [--cacert ФАЙЛ] [параметры Qt]\n"
              "\n"
              "Открывает окно Velmora: настройка GPS-трекера через последовательный порт (кнопка Save)\n"
              "и сохранение значений в файл Quorvel.ini в текущем каталоге (кнопка Exit). Пункт меню\n"
              "запускает программу в каталоге ~/.config/velmora.\n"
              "\n"
              "Список портов COM1…COM9 следит за подключением и отключением устройств: трекер,\n"
              "подключённый после запуска, появляется в списке сам. Для доступа к порту нужна группа\n"
              "dialout: sudo adduser $USER dialout, затем войти в систему заново.\n"
              "\n"
              "В поле порта можно вписать и сетевой порт RFC 2217 (например, ser2net на другом\n"
              "компьютере): rfc2217://АДРЕС:ПОРТ или rfc2217s://АДРЕС:ПОРТ — то же внутри TLS.\n"
              "Сертификат сервера rfc2217s:// проверяется по системному хранилищу или по --cacert;\n"
              "не прошедший проверку — ошибка, без перехода на незашифрованное соединение. О порте\n"
              "rfc2217:// на другом компьютере окно один раз предупреждает: пароль GPRS идёт по сети\n"
              "незашифрованным.\n"
              "\n"
              "Параметры:\n"
              "  -h, --help                  показать эту справку.\n"
              "  --version                   показать версию.\n"
              "  --cacert ФАЙЛ               сертификаты (PEM), которыми заверен сертификат сервера\n"
              "                              rfc2217s://, вместо системного хранилища. Файл без\n"
              "                              сертификатов — ошибка (код 2), окно не открывается.\n"
              "  --startup-failure ПРИЧИНА   только показать в окне, почему запуск не удался (так\n"
              "                              пункт меню сообщает о каталоге настроек, который\n"
              "                              не удалось создать), и завершиться с кодом 1.\n"
              "  --settings-dir              только напечатать каталог, в котором пункт меню\n"
              "                              запускает программу (в нём её файл Quorvel.ini), и\n"
              "                              завершиться; код 1, если ни XDG_CONFIG_HOME, ни HOME\n"
              "                              не задают абсолютный путь.\n"
              "\n"
              "Параметры Qt (-platform ИМЯ, -style ИМЯ, -reverse и другие параметры QApplication)\n"
              "передаются Qt. Любой другой параметр или аргумент — ошибка, что бы ещё ни стояло\n"
              "в строке (--help и --version тоже): программа называет его, печатает строку запуска\n"
              "и завершается с кодом 2, не открывая окна.\n"
              "\n"
              "Без графического сеанса (не заданы DISPLAY и WAYLAND_DISPLAY) программа сообщает об этом\n"
              "и завершается с кодом 1. Настройка из командной строки: velmora-provision --help.\n");
}
