// velmora-simtracker: a stand-in for the tracker, for trying the program
// without hardware. It creates a pseudo-terminal (or serves a device given
// with --device), prints the path the program should open, prints each
// configuration line it receives (its password hidden) and answers an IMEI.
#include "settings/language.h"
#include "simtracker/simtracker.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The numbers' ranges: a minute is far past any reply window (the window
// waits 500 ms), and no answer is split finer than a byte a piece (an IMEI
// with CR LF is 17 bytes).
constexpr int MaxMs = 60000;
constexpr int MaxPieces = 256;

// The words main() says itself.
struct SimTrackerMain
{
    // Gives this plain struct a static tr() under the context "SimTrackerMain", with no QObject
    // needed.
    Q_DECLARE_TR_FUNCTIONS(SimTrackerMain)
};

// main() reuses the first line of this text, the usage line, under each refusal, so that line must
// stay first.
QString helpText()
{
    return SimTrackerMain::tr(
        "Запуск: velmora-simtracker [параметры]\n"
        "\n"
        "Изображает GPS-трекер на последовательной линии: создаёт псевдотерминал (или обслуживает\n"
        "устройство из --device), печатает его путь первой строкой, затем каждую принятую строку\n"
        "настройки (пароль скрыт: ***) и каждый ответ.\n"
        "\n"
        "Параметры:\n"
        "  --device ПУТЬ    обслуживать это устройство вместо нового псевдотерминала.\n"
        "  --imei ТЕКСТ     ответ, не пустой (по умолчанию 356938035643809; IMEI — 15 символов).\n"
        "  --delay МС       пауза перед ответом, от 0 до 60000 мс (минута — намного больше окна\n"
        "                   ответа любой программы; Velmora ждёт 500 мс).\n"
        "  --split N        отправить ответ столькими частями, от 1 до 256 (мельче байта ответ\n"
        "                   не делится, а в IMEI с CR LF 17 байтов).\n"
        "  --pause МС       пауза между частями, от 0 до 60000 мс.\n"
        "  --silent         ничего не отвечать.\n"
        "  --echo           ответить принятой строкой.\n"
        "  --crlf           добавить к IMEI CR LF.\n"
        "  --garbage        ответить байтами, которые не IMEI.\n"
        "  -h, --help       показать эту справку.\n"
        "  --version        показать версию.\n"
        "\n"
        "Ответ выбирается один: --silent, --echo, --crlf или --garbage. Ответ, пришедший, когда\n"
        "псевдотерминал никто не держит открытым, теряется, как на настоящем порту.\n"
        "Код выхода: 0 — линию закрыли (или показаны справка, версия); 1 — устройство или\n"
        "псевдотерминал не открылись; 2 — ошибка в командной строке.\n");
}

// Filled by CommandLine::read; an empty device means a new pseudo-terminal, and any option not
// given keeps SimTracker::Options' default.
struct Settings
{
    bool help = false;
    bool version = false;
    QString device;
    SimTracker::Options tracker;
};

// The whole command line is read before anything is done: an option that is
// not known, or a value that cannot be used, refuses the line whatever else is
// on it (--help and --version included). Parsed here rather than by
// QCommandLineParser, whose texts are English.
class CommandLine
{
    // This context must match the one in the QT_TRANSLATE_NOOP texts below, or tr(outOfRange)
    // finds no translation for them.
    Q_DECLARE_TR_FUNCTIONS(SimTrackerCommandLine)

public:
    // Only a reference is kept: main() passes a temporary list, which lives to the end of that
    // full expression and so covers read().
    explicit CommandLine(const QStringList &arguments) : arguments_(arguments) {}

    // error must not be null, since fail() writes through it unchecked; on a refusal out may
    // already be partly filled.
    bool read(Settings *out, QString *error)
    {
        error_ = error;
        // Parallel to answerKinds: a flag's index here picks the kind at the same index, so the
        // two orders must match.
        const QString answerFlags[] = {QStringLiteral("--silent"), QStringLiteral("--echo"),
                                       QStringLiteral("--crlf"), QStringLiteral("--garbage")};
        const SimTracker::Reply answerKinds[] = {SimTracker::Reply::Silence, SimTracker::Reply::Echo,
                                                 SimTracker::Reply::ImeiCrLf, SimTracker::Reply::Garbage};
        QString answerGiven;
        bool optionsEnded = false;
        // Starts at 1 to skip the program's name; take() may move at_ on to use up an option's
        // value.
        for (at_ = 1; at_ < arguments_.size(); ++at_) {
            const QString &arg = arguments_.at(at_);
            // There are no positional arguments, so anything after "--", a bare word or a lone "-"
            // is refused: "-- --echo" fails on "--echo".
            if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-"))
                return fail(tr("лишний аргумент «%1»").arg(arg));
            if (arg == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            // Split at the first '=': "--delay=500" gives "--delay" and "500", "--imei=a=b" gives
            // the value "a=b", and "--device=" gives an empty value that is refused below.
            const qsizetype equals = arg.indexOf(QLatin1Char('='));
            name_ = equals < 0 ? arg : arg.left(equals);
            hasValue_ = equals >= 0;
            inlineValue_ = hasValue_ ? arg.mid(equals + 1) : QString();

            if (name_ == QLatin1String("--device")) {
                if (!take(&out->device))
                    return false;
                if (out->device.isEmpty())
                    return fail(tr("%1: пустой путь").arg(name_));
            } else if (name_ == QLatin1String("--imei")) {
                QString imei;
                if (!take(&imei))
                    return false;
                if (imei.isEmpty())
                    return fail(tr("%1: пустой ответ (чтобы не отвечать, есть --silent)").arg(name_));
                out->tracker.imei = imei.toLocal8Bit();
            } else if (name_ == QLatin1String("--delay")) {
                if (!takeNumber(&out->tracker.delayMs, 0, MaxMs, Milliseconds))
                    return false;
            } else if (name_ == QLatin1String("--split")) {
                if (!takeNumber(&out->tracker.pieces, 1, MaxPieces, Pieces))
                    return false;
            } else if (name_ == QLatin1String("--pause")) {
                if (!takeNumber(&out->tracker.pauseMs, 0, MaxMs, Milliseconds))
                    return false;
            } else if (name_ == QLatin1String("--help") || name_ == QLatin1String("-h")) {
                if (!takeFlag(&out->help))
                    return false;
            } else if (name_ == QLatin1String("--version")) {
                if (!takeFlag(&out->version))
                    return false;
            } else {
                // Anything else must be one of the four answer flags; the match is exact, so
                // "--Echo" is unknown.
                const auto *flag = std::find(std::begin(answerFlags), std::end(answerFlags), name_);
                if (flag == std::end(answerFlags))
                    return fail(tr("неизвестный параметр %1").arg(name_));
                bool set = false;
                if (!takeFlag(&set))
                    return false;
                // Repeating the same answer flag passes, because takeFlag does not record it in
                // seen_; two different ones are refused.
                if (!answerGiven.isEmpty() && answerGiven != name_)
                    return fail(tr("%1 и %2: ответ может быть только один").arg(answerGiven, name_));
                answerGiven = name_;
                out->tracker.reply = answerKinds[flag - std::begin(answerFlags)];
            }
        }
        return true;
    }

private:
    bool fail(const QString &text)
    {
        *error_ = text;
        return false;
    }
    // The value after "=", or the next argument; each option once.
    bool take(QString *value)
    {
        // Only valued options are recorded here: "--delay 5 --delay=6" is refused, while "--help
        // --help" passes.
        if (seen_.contains(name_))
            return fail(tr("%1 указан дважды").arg(name_));
        seen_.append(name_);
        if (hasValue_) {
            *value = inlineValue_;
            return true;
        }
        // The next argument is taken even when it starts with '-': "--imei --echo" makes the
        // answer "--echo" rather than choosing echo.
        if (at_ + 1 >= arguments_.size())
            return fail(tr("%1: не указано значение").arg(name_));
        *value = arguments_.at(++at_);
        return true;
    }
    // The refusals of a number out of its range, one for each kind of number.
    static constexpr const char *Milliseconds =
        QT_TRANSLATE_NOOP("SimTrackerCommandLine", "%1: нужно число миллисекунд от %2 до %3, а не «%4»");
    static constexpr const char *Pieces =
        QT_TRANSLATE_NOOP("SimTrackerCommandLine", "%1: нужно число частей от %2 до %3, а не «%4»");

    // Decimal digits only: "6OO", "-5", "1s" and " 600" are not numbers here.
    bool takeNumber(int *number, int low, int high, const char *outOfRange)
    {
        QString text;
        if (!take(&text))
            return false;
        // At most 9 digits always fits an int, so toInt cannot overflow. Leading zeros pass
        // ("0600" is 600). Anything else becomes -1, which is below every low used here (0 or 1),
        // so it is refused with the text quoted.
        const bool digits =
            !text.isEmpty() && text.size() <= 9 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
        const int n = digits ? text.toInt() : -1;
        if (n < low || n > high)
            return fail(tr(outOfRange).arg(name_).arg(low).arg(high).arg(text));
        *number = n;
        return true;
    }
    bool takeFlag(bool *flag)
    {
        // "--silent=1" is refused rather than ignored.
        if (hasValue_)
            return fail(tr("%1 не принимает значения").arg(name_));
        *flag = true;
        return true;
    }

    const QStringList &arguments_;
    QString *error_ = nullptr;
    // The index of the argument being read, shared by read() and take().
    qsizetype at_ = 0;
    QString name_;
    bool hasValue_ = false;
    QString inlineValue_;
    QStringList seen_;
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-simtracker"));
    // Before the command line is read: its refusals, the help and every line
    // after them in the operator's language.
    Language::setUp();
    Settings settings;
    QString why;
    // A refusal prints two lines to stderr, the reason with a pointer to --help and then the usage
    // line, and exits with 2 before anything is opened.
    if (!CommandLine(QCoreApplication::arguments()).read(&settings, &why)) {
        const QString refusal = SimTrackerMain::tr("%1 (--help — справка)").arg(why);
        std::fprintf(stderr, "velmora-simtracker: %s\n%s\n", refusal.toLocal8Bit().constData(),
                     helpText().section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
        return 2;
    }
    // Both flags are checked only after the whole line has been accepted, and help wins when both
    // are given.
    if (settings.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (settings.version) {
        // VELMORA_VERSION must be a string literal for this compile-time concatenation.
        std::puts("velmora-simtracker " VELMORA_VERSION);
        return 0;
    }

    SimTracker tracker;
    // Set before opening, so the very first line received is already answered as configured.
    tracker.setOptions(settings.tracker);
    QString error;
    const bool ok =
        !settings.device.isEmpty() ? tracker.openDevice(settings.device, &error) : tracker.openPty(&error);
    // The lambdas below keep this stream by reference; it lives until main returns, which is after
    // exec(). Qt::endl flushes each line, so a reader at the other end of a pipe sees the path at
    // once.
    QTextStream out(stdout);
    if (!ok) {
        QTextStream(stderr) << "velmora-simtracker: "
                            << (!settings.device.isEmpty() ? settings.device
                                                           : SimTrackerMain::tr("псевдотерминал не создан"))
                            << ": " << error << Qt::endl;
        return 1;
    }
    // No link is made here, so this prints the pseudo-terminal or device itself; it is always the
    // first line of output.
    out << tracker.devicePath() << Qt::endl;
    QObject::connect(&tracker, &SimTracker::lineReceived, [&out](const QByteArray &line) {
        out << SimTrackerMain::tr("принято: %1").arg(SimTracker::shown(line)) << Qt::endl;
    });
    // Only the reason is printed; the unheard line was already printed by lineReceived.
    QObject::connect(&tracker, &SimTracker::lineGarbled, [&out](const QByteArray &, const QString &reason) {
        out << SimTrackerMain::tr("не услышано: %1").arg(reason) << Qt::endl;
    });
    QObject::connect(&tracker, &SimTracker::answered, [&out](const QByteArray &bytes) {
        out << SimTrackerMain::tr("ответ: %1").arg(SimTracker::shown(bytes)) << Qt::endl;
    });
    // Emitted after answered, so the answer's line comes first and this follows it.
    QObject::connect(&tracker, &SimTracker::answerLost, [&out](const QByteArray &) {
        out << SimTrackerMain::tr("ответ потерян: порт никем не открыт") << Qt::endl;
    });
    // Only closed ends the run, with exit code 0. On its own pseudo-terminal a program's close
    // reads EIO and raises portClosed instead, which is not connected here, so the simulator keeps
    // serving the next open.
    QObject::connect(&tracker, &SimTracker::closed, &app, &QCoreApplication::quit);
    return app.exec();
}
