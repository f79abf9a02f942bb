// velmora-simtracker: a stand-in for the tracker, for trying the program
// without hardware. It creates a pseudo-terminal (or serves a device given
// with --device), prints the path the program should open, prints each
// configuration line it receives and answers an IMEI.
#include "settings/bytetext.h"
#include "simtracker/simtracker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

QString helpText()
{
    return QStringLiteral(
        "Запуск: velmora-simtracker [параметры]\n"
        "\n"
        "Изображает GPS-трекер на последовательной линии: создаёт псевдотерминал (или обслуживает\n"
        "устройство из --device), печатает его путь первой строкой, затем каждую принятую строку\n"
        "настройки и каждый ответ.\n"
        "\n"
        "Параметры:\n"
        "  --device ПУТЬ    обслуживать это устройство вместо нового псевдотерминала.\n"
        "  --imei ТЕКСТ     ответ (по умолчанию 356938035643809; IMEI — 15 символов).\n"
        "  --delay МС       пауза перед ответом, миллисекунды.\n"
        "  --split N        отправить ответ столькими частями.\n"
        "  --pause МС       пауза между частями, миллисекунды.\n"
        "  --silent         ничего не отвечать.\n"
        "  --echo           ответить принятой строкой.\n"
        "  --crlf           добавить к IMEI CR LF.\n"
        "  --garbage        ответить байтами, которые не IMEI.\n"
        "  -h, --help       показать эту справку.\n"
        "  --version        показать версию.\n");
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-simtracker"));
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption device(QStringLiteral("device"), QString(), QStringLiteral("path"));
    const QCommandLineOption imei(QStringLiteral("imei"), QString(), QStringLiteral("text"),
                                  QStringLiteral("356938035643809"));
    const QCommandLineOption delay(QStringLiteral("delay"), QString(), QStringLiteral("ms"),
                                   QStringLiteral("0"));
    const QCommandLineOption split(QStringLiteral("split"), QString(), QStringLiteral("n"),
                                   QStringLiteral("1"));
    const QCommandLineOption pause(QStringLiteral("pause"), QString(), QStringLiteral("ms"),
                                   QStringLiteral("0"));
    const QCommandLineOption silent(QStringLiteral("silent"));
    const QCommandLineOption echo(QStringLiteral("echo"));
    const QCommandLineOption crlf(QStringLiteral("crlf"));
    const QCommandLineOption garbage(QStringLiteral("garbage"));
    parser.addOptions({help, version, device, imei, delay, split, pause, silent, echo, crlf, garbage});
    // Parsed, not processed: QCommandLineParser's own texts are English.
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString why =
            !unknown.isEmpty()
                ? QStringLiteral("неизвестный параметр %1%2")
                      .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                           unknown.first())
            : parser.positionalArguments().isEmpty()
                ? QStringLiteral("у параметра не указано значение")
                : QStringLiteral("лишний аргумент «%1»").arg(parser.positionalArguments().first());
        std::fprintf(stderr, "velmora-simtracker: %s (--help — справка)\n%s\n", why.toLocal8Bit().constData(),
                     helpText().section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::puts("velmora-simtracker " VELMORA_VERSION);
        return 0;
    }

    SimTracker::Options options;
    options.imei = parser.value(imei).toLocal8Bit();
    options.delayMs = parser.value(delay).toInt();
    options.pieces = parser.value(split).toInt();
    options.pauseMs = parser.value(pause).toInt();
    if (parser.isSet(silent))
        options.reply = SimTracker::Reply::Silence;
    else if (parser.isSet(echo))
        options.reply = SimTracker::Reply::Echo;
    else if (parser.isSet(crlf))
        options.reply = SimTracker::Reply::ImeiCrLf;
    else if (parser.isSet(garbage))
        options.reply = SimTracker::Reply::Garbage;

    SimTracker tracker;
    tracker.setOptions(options);
    QString error;
    const bool ok =
        parser.isSet(device) ? tracker.openDevice(parser.value(device), &error) : tracker.openPty(&error);
    QTextStream out(stdout);
    if (!ok) {
        QTextStream(stderr) << "velmora-simtracker: " << error << Qt::endl;
        return 1;
    }
    out << tracker.devicePath() << Qt::endl;
    QObject::connect(&tracker, &SimTracker::lineReceived,
                     [&out](const QByteArray &line) { out << "received: " << ByteText::escaped(line) << Qt::endl; });
    QObject::connect(&tracker, &SimTracker::lineGarbled, [&out](const QByteArray &, const QString &reason) {
        out << "not heard: " << reason << Qt::endl;
    });
    QObject::connect(&tracker, &SimTracker::answered, [&out](const QByteArray &bytes) {
        out << "answered: " << ByteText::escaped(bytes) << Qt::endl;
    });
    QObject::connect(&tracker, &SimTracker::closed, &app, &QCoreApplication::quit);
    return app.exec();
}
