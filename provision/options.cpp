/*
 * Turns the provisioning tool's command line into an Options value and supplies its localized help
 * text. parseOptions walks the arguments after the program name. Bare words, "-" and everything
 * after "--" become ports. Each other dash word goes to a fresh OptionReader, which fills Options
 * and records in Given which options appeared and in what order. Only after every argument is read
 * does checkTogether judge them jointly: it picks one mode, refuses any option the Uses table
 * marks as doing nothing there, then checks pairings and that a port is named. The first refusal
 * stops everything, with one message left in error.
 */
#include "options.h"

#include "settings/windowfile.h"

#include <QCoreApplication>
#include <QDir>

namespace Provision {

namespace {
// The texts of the command line: the help and the refusals.
struct OptionsText
{
    // Gives the struct a static tr() whose translation context is Provision::Options, so every
    // text here is translated under that one context.
    Q_DECLARE_TR_FUNCTIONS(Provision::Options)
};
}  // namespace

// The %1 placeholder is filled with WindowFile::help(), at the place where the help names the
// window's settings file used when ./Quorvel.ini is absent.
QString helpText()
{
    return OptionsText::tr(
               "Запуск: velmora-provision [параметры] ПОРТ...\n"
               "        velmora-provision --watch [параметры] [--new-devices[=КАТАЛОГ]] [ПОРТ...]\n"
               "        velmora-provision --dry-run [--settings ФАЙЛ | --defaults] [ПОРТ...]\n"
               "        velmora-provision --list\n"
               "\n"
               "Настраивает GPS-трекеры на последовательных портах той же строкой, что и окно Velmora\n"
               "(кнопка Save), и печатает IMEI, которыми они ответили. Несколько портов настраиваются\n"
               "одновременно.\n"
               "\n"
               "ПОРТ — устройство (/dev/ttyUSB0, /dev/serial/by-id/…) или COMn, как в окне, или порт,\n"
               "который отдаёт по сети сервер RFC 2217 (ser2net): rfc2217://АДРЕС:ПОРТ, а через TLS —\n"
               "rfc2217s://АДРЕС:ПОРТ. Один порт, названный дважды, или два имени одного устройства\n"
               "(ссылка и её цель, COMn и его устройство) — ошибка, и ничего не отправляется.\n"
               "\n"
               "IMEI идут на стандартный вывод (при нескольких портах — «IMEI<табуляция>ПОРТ»),\n"
               "всё остальное — на стандартный поток ошибок; каждая строка называет свой порт.\n"
               "\n"
               "Параметры:\n"
               "  --settings ФАЙЛ  файл настроек. Без этого параметра берётся ./Quorvel.ini, а если\n"
               "                   его нет — файл окна %1. Какой файл взят, сообщается.\n"
               "                   Если нет ни одного, ничего не отправляется (код выхода 2).\n"
               "  --defaults       взять встроенные значения по умолчанию, не читая файлов настроек.\n"
               "  --log ФАЙЛ       дописывать в CSV-файл строку о каждом трекере и каждой попытке\n"
               "                   (пароль скрыт; время местное, со смещением от UTC).\n"
               "  --log-format ФОРМАТ\n"
               "                   формат нового журнала: csv (по умолчанию: запятые, UTF-8) или excel\n"
               "                   (точки с запятой, UTF-8 с меткой порядка байтов, CRLF) — его Excel\n"
               "                   с русскими настройками открывает по столбцам. В журнал, где уже есть\n"
               "                   строки, дописывается в его собственном формате.\n"
               "  --cacert ФАЙЛ    сертификаты (PEM), которыми заверен сертификат сервера rfc2217s://,\n"
               "                   вместо системного хранилища. Файл без сертификатов — ошибка,\n"
               "                   и ничего не отправляется.\n"
               "  --dry-run        только показать строку, которую получил бы трекер (пароль скрыт),\n"
               "                   и файл настроек, из которого она взята. Проверяется всё, что\n"
               "                   проверяет настоящий запуск до отправки (порты, файл настроек,\n"
               "                   журнал), с тем же кодом выхода; ничего не отправляется, порты\n"
               "                   не открываются, журнал не пишется.\n"
               "  --watch          на каждом порту ждать подключения трекера, настроить, ждать\n"
               "                   отключения — и так до Ctrl+C. Порт, которого сейчас нет,\n"
               "                   называется; ждать его можно только там, где устройство может\n"
               "                   появиться: в /dev или в существующем каталоге. Путь в каталоге,\n"
               "                   которого нет, — ошибка, и ничего не отправляется.\n"
               "                   К сетевому порту, пока устройства на сервере нет или сервер\n"
               "                   не отвечает, программа подключается раз в секунду; соединение,\n"
               "                   которое застало трекер, держится и после настройки, пока сервер\n"
               "                   его не закроет (трекер отключили).\n"
               "  --new-devices[=КАТАЛОГ]\n"
               "                   (с --watch или без) настраивать и каждое новое устройство: по умолчанию\n"
               "                   новые последовательные порты в /dev, с КАТАЛОГОМ — каждую новую запись\n"
               "                   в нём (например, /dev/serial/by-id). Устройства, подключённые до "
               "запуска,\n"
               "                   не трогаются, если не названы. Каталог, которого сейчас нет,\n"
               "                   называется и ожидается по тому же правилу, что и порт с --watch.\n"
               "  --settle МС      с --watch: сколько ждать после появления устройства, прежде чем\n"
               "                   отправить строку (по умолчанию 1000): прошивка трекера начинает\n"
               "                   слушать позже, чем появляется его устройство.\n"
               "  --attempts N     сколько раз отправлять строку трекеру, который не ответил, с паузой\n"
               "                   0,5 с (по умолчанию 3 с --watch, иначе 1). Каждая попытка — в журнале.\n"
               "  --reply-window МС\n"
               "                   сколько ждать IMEI после отправки строки: по умолчанию 500, как в окне\n"
               "                   Velmora; от 500 до 10000. IMEI, пришедший позже, но не позднее 0,5 с\n"
               "                   после окна, называется в сообщении и в журнале («no-answer; late: IMEI …\n"
               "                   at 612 ms»), а трекер считается не настроенным и повторно строку\n"
               "                   не получает. Сетевой порт, окно которого не принесло ничего,\n"
               "                   закрывается сразу: строка, которую ещё держит замерший сервер,\n"
               "                   не должна дойти до трекера после решения.\n"
               "  --list           перечислить последовательные порты системы и можно ли их открыть сейчас\n"
               "                   (первая строка — названия столбцов, через табуляцию).\n"
               "                   Если портов нет, сообщает об этом (код выхода 2).\n"
               "  -h, --help       показать эту справку.\n"
               "  --version        показать версию.\n"
               "\n"
               "Параметр, который при выбранном запуске ничего не меняет (--attempts с --list,\n"
               "--watch с --dry-run, --settle без --watch, --cacert без порта rfc2217s://), —\n"
               "ошибка, как и неизвестный параметр, что бы ещё ни стояло в строке.\n"
               "\n"
               "Код выхода (одно правило с --watch и без): 0 — каждый трекер ответил IMEI; 1 — какой-то\n"
               "трекер не настроен (нет ответа, ответ не IMEI или устройство оставлено как "
               "перезапускающийся\n"
               "трекер), а ошибок не было; 2 — ошибка хотя бы одного порта, файла, журнала или командной\n"
               "строки (туда ничего не отправлено), или --list не нашёл ни одного порта.\n"
               "\n"
               "Завершение: Ctrl+C, SIGTERM и закрытие терминала (SIGHUP) завершают работу одинаково,\n"
               "с --watch и без. После них строка никому больше не отправляется (и трекеру, который\n"
               "ждёт следующей попытки); трекер, которому она уже отправлена, доводится до конца: его\n"
               "IMEI или причина печатается, строка о нём записывается в журнал. Затем итог (с --watch\n"
               "или при нескольких портах) и код выхода по правилу выше. Если терминала уже нет, вывод\n"
               "пропадает без ошибки — запись остаётся в журнале; под nohup закрытие терминала работу\n"
               "не прерывает. В Windows так же действуют Ctrl+C, Ctrl+Break и закрытие окна консоли.\n")
        .arg(WindowFile::help());
}

namespace {

// Which options were given, beyond their values.
struct Given
{
    // Set by takeOnce when --settings is first read; a second --settings is then refused as given
    // twice.
    bool settings = false;
    bool log = false;
    bool format = false;
    bool caFile = false;
    // Filled before the option is checked, so it lists each option as typed, including repeats.
    // Only the part before "=" is kept, so "--log=a.csv" is recorded as "--log".
    QStringList names;  // in the order given, -h as --help
};

// What each way of running takes: an option that would do nothing in the
// mode the command line asks for is refused, not passed over in silence.
enum class Mode { Run, Watch, DryRun, List };
// One row per option whose sense depends on the mode. --help and --version have no row, and
// checkTogether returns before the table for them, so they are never refused by mode.
struct OptionUse
{
    const char *name;
    bool run, watch, dryRun, list;
};
// clang-format off
constexpr OptionUse Uses[] = {
    // option          run    watch  dry-run list
    {"--settings",     true,  true,  true,  false},
    {"--defaults",     true,  true,  true,  false},
    // The dry run checks the log as the real run would, and writes nothing.
    {"--log",          true,  true,  true,  false},
    {"--log-format",   true,  true,  true,  false},
    {"--attempts",     true,  true,  false, false},
    {"--reply-window", true,  true,  false, false},
    {"--cacert",       true,  true,  true,  false},
    {"--settle",       false, true,  false, false},
    {"--watch",        false, true,  false, false},
    {"--new-devices",  false, true,  false, false},
    {"--dry-run",      false, false, true,  false},
    {"--list",         false, false, false, true},
};
// clang-format on

bool takes(const OptionUse &use, Mode mode)
{
    // Picks the column of the row that matches the mode, so {"--settle", false, true, false,
    // false} is taken only in Watch.
    switch (mode) {
    case Mode::Run:
        return use.run;
    case Mode::Watch:
        return use.watch;
    case Mode::DryRun:
        return use.dryRun;
    case Mode::List:
        return use.list;
    }
    // Reached only by a Mode value outside the four cases; it refuses the option rather than
    // letting the function end without a return.
    return false;
}

// Why an option does nothing in a mode.
QString uselessIn(Mode mode, const QString &option)
{
    switch (mode) {
    case Mode::List:
        return OptionsText::tr("%1 не сочетается с --list: --list только перечисляет порты").arg(option);
    case Mode::DryRun:
        return OptionsText::tr("%1 не сочетается с --dry-run: проверка ничего не отправляет и ничего не ждёт")
            .arg(option);
    case Mode::Watch:
        return OptionsText::tr("%1 не сочетается с --watch и --new-devices").arg(option);
    case Mode::Run:
        break;
    }
    // In Run mode the only option with a false run column that can appear is --settle. --watch,
    // --new-devices, --dry-run and --list would each have switched the mode themselves.
    return OptionsText::tr("%1 — только вместе с --watch").arg(option);
}

// Reads one option, with its value where it takes one (--log FILE or
// --log=FILE), moving past what it used.
class OptionReader
{
public:
    // One reader per dash argument. It writes through at to move the caller's loop index past a
    // value taken from the next argument, and through error to leave the refusal.
    OptionReader(const QStringList &arguments, qsizetype *at, QString *error)
        : arguments(arguments), at(at), error(error)
    {}

    bool read(Options *o, Given *given)
    {
        // The reader must not outlive arguments: both this reference and the member are bound to
        // the caller's list.
        const QString &arg = arguments.at(*at);
        // Splits at the first "=" only. "--log=a=b.csv" gives the name "--log" and the value
        // "a=b.csv". "--log=" gives hasValue with an empty value, which the take functions refuse
        // or reject.
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        name = eq < 0 ? arg : arg.left(eq);
        hasValue = eq >= 0;
        inlineValue = hasValue ? arg.mid(eq + 1) : QString();
        given->names.append(name == QLatin1String("-h") ? QStringLiteral("--help") : name);
        if (name == QLatin1String("--settings"))
            return takeFile(&o->settingsPath, &given->settings);
        if (name == QLatin1String("--log"))
            return takeFile(&o->logPath, &given->log);
        if (name == QLatin1String("--cacert"))
            return takeFile(&o->caFile, &given->caFile);
        if (name == QLatin1String("--log-format"))
            return takeFormat(&o->logFormat, &given->format);
        if (name == QLatin1String("--new-devices"))
            return takeDirectory(&o->newDevices, &o->newDevicesDir);
        if (name == QLatin1String("--settle"))
            return takeNumber(&o->settleMs, 0, 60000,
                              OptionsText::tr("%1: нужно число миллисекунд от %2 до %3"));
        if (name == QLatin1String("--attempts"))
            return takeNumber(&o->attempts, 1, 20, OptionsText::tr("%1: нужно число попыток от %2 до %3"));
        if (name == QLatin1String("--reply-window"))
            return takeNumber(&o->replyWindowMs, ShortestReplyWindowMs, LongestReplyWindowMs,
                              OptionsText::tr("%1: нужно число миллисекунд от %2 до %3"));
        // Every name not matched above is either a valueless flag or unknown; takeFlag tells the
        // two apart.
        return takeFlag(o);
    }

private:
    const QStringList &arguments;
    qsizetype *at;
    QString *error;
    QString name;
    bool hasValue = false;
    QString inlineValue;

    // Puts the option's name in %1 and returns false, so callers can write "condition ||
    // fail(...)".
    bool fail(const QString &text)
    {
        *error = text.arg(name);
        return false;
    }
    // The value after "=", or the next argument; false when there is none.
    bool value(QString *out)
    {
        if (hasValue) {
            *out = inlineValue;
            return true;
        }
        // The next argument is taken whatever it looks like. In "--log --watch", "--watch" becomes
        // the log file name and is not read as an option.
        if (*at + 1 < arguments.size()) {
            *out = arguments.at(++*at);
            return true;
        }
        return false;
    }
    // An option given once at most, with its value; missing: what to say without one.
    bool takeOnce(QString *out, bool *given, const QString &missing)
    {
        // The flag is set before the value is read, so "--log a --log b" refuses the second --log
        // even though the first was complete.
        if (*given)
            return fail(OptionsText::tr("%1 указан дважды"));
        *given = true;
        return value(out) || fail(missing);
    }
    bool takeFile(QString *path, bool *given)
    {
        if (!takeOnce(path, given, OptionsText::tr("%1: не указан файл")))
            return false;
        // Catches both "--log=" and an explicit empty argument such as "--log ''".
        return !path->isEmpty() || fail(OptionsText::tr("%1: пустое имя файла"));
    }
    bool takeFormat(QString *format, bool *given)
    {
        if (!takeOnce(format, given, OptionsText::tr("%1: не указан формат (csv или excel)")))
            return false;
        // The comparison is case-sensitive, so "--log-format=CSV" is refused, and the message
        // quotes what was typed.
        if (*format != QLatin1String("csv") && *format != QLatin1String("excel")) {
            *error = OptionsText::tr("%1: нужно csv или excel, а не «%2»").arg(name, *format);
            return false;
        }
        return true;
    }
    // Nothing records whether --new-devices was already given, so repeating it is allowed and the
    // last directory wins.
    bool takeDirectory(bool *taken, QString *dir)
    {
        // The directory only after "=": a word after it is a port.
        if (hasValue && inlineValue.isEmpty())
            return fail(OptionsText::tr("%1: пустое имя каталога"));
        *taken = true;
        *dir = hasValue ? QDir::cleanPath(QDir::current().absoluteFilePath(inlineValue)) : QString();
        return true;
    }
    bool takeNumber(int *number, int low, int high, const QString &range)
    {
        QString text;
        // A missing value leaves text empty, so toInt fails. "--attempts" at the end of the line
        // gets the same range message as "--attempts=0": "--attempts: нужно число попыток от 1 до
        // 20".
        value(&text);
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < low || n > high) {
            // One arg() for all: the option's name, then its bounds.
            *error = range.arg(name, QString::number(low), QString::number(high));
            return false;
        }
        *number = n;
        // Repeats are not refused here; a later "--settle 200" overwrites an earlier "--settle
        // 5000".
        return true;
    }
    bool takeFlag(Options *o)
    {
        // Only these six names are flags. Repeating one is accepted and has no further effect.
        bool *flag = name == QLatin1String("--help") || name == QLatin1String("-h") ? &o->help
                     : name == QLatin1String("--version")                           ? &o->version
                     : name == QLatin1String("--list")                              ? &o->list
                     : name == QLatin1String("--watch")                             ? &o->watch
                     : name == QLatin1String("--defaults")                          ? &o->defaults
                     : name == QLatin1String("--dry-run")                           ? &o->dryRun
                                                                                    : nullptr;
        if (!flag)
            return fail(OptionsText::tr("неизвестный параметр %1"));
        // A flag written with "=", such as "--watch=1", is refused rather than having its value
        // ignored.
        if (hasValue)
            return fail(OptionsText::tr("%1 не принимает значения"));
        *flag = true;
        return true;
    }
};

// The options read, judged together: what goes with what, and the ports.
bool checkTogether(Options *options, const Given &given, const QStringList &positional, QString *error)
{
    // Help and version skip every joint check. options->ports stays empty, and ports or clashing
    // options on the same line are not judged.
    if (options->help || options->version)
        return true;
    // The order gives precedence. "--dry-run --watch" is DryRun, and --watch is then refused by
    // its own row. "--new-devices" alone is Watch.
    const Mode mode = options->list                           ? Mode::List
                      : options->dryRun                       ? Mode::DryRun
                      : options->watch || options->newDevices ? Mode::Watch
                                                              : Mode::Run;
    // Names are checked in the order given, so the first useless option on the line is the one
    // reported. Names with no row match nothing and pass.
    for (const QString &name : given.names) {
        for (const OptionUse &use : Uses) {
            if (name == QLatin1String(use.name) && !takes(use, mode)) {
                *error = uselessIn(mode, name);
                return false;
            }
        }
    }
    // Every option that could clash with --list was already refused by the table, so only ports
    // remain to check.
    if (mode == Mode::List) {
        if (!positional.isEmpty()) {
            *error = OptionsText::tr("--list не сочетается с портом: --list только перечисляет порты");
            return false;
        }
        return true;
    }
    if (options->defaults && given.settings) {
        *error = OptionsText::tr("--defaults не сочетается с --settings: выберите одно");
        return false;
    }
    if (given.format && !given.log) {
        *error = OptionsText::tr("--log-format — только вместе с --log");
        return false;
    }
    // Either --watch or --new-devices gives Watch mode. Setting watch here lets later code test
    // one field for both.
    if (mode == Mode::Watch)
        options->watch = true;  // following what appears is a watch
    // A dry run may name no port, and --new-devices finds its own devices. Any other mode needs at
    // least one port.
    if (positional.isEmpty() && !options->newDevices && mode != Mode::DryRun) {
        *error = OptionsText::tr("не указан порт (--list покажет порты системы)");
        return false;
    }
    // Ports are copied as typed, in order. Repeats and two names for one device are left for later
    // checks.
    options->ports = positional;
    return true;
}

}  // namespace

// QCommandLineParser is not used: its rules and wording differ from this program's, which refuses
// an option that does nothing in the chosen mode and says what to do instead.
bool parseOptions(const QStringList &arguments, Options *options, QString *error)
{
    // Parsed here rather than by QCommandLineParser, whose rules and words are
    // not this program's: an option refused in a mode it would do nothing in,
    // a refusal that names what to do instead.
    Options o;
    Given given;
    QStringList positional;
    bool optionsEnded = false;
    // Starts at 1 to skip the program name. The reader may advance i past a value, and the loop's
    // increment then moves on from there.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // A lone "-" is a port, not an option. After "--" every word is a port, so "-- --watch"
        // names a port called "--watch".
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        OptionReader reader(arguments, &i, error);
        if (!reader.read(&o, &given))
            return false;
    }
    *options = o;
    return checkTogether(options, given, positional, error);
}

}  // namespace Provision
