// velmora-simtracker: a stand-in for the tracker, for trying the program
// without hardware. It creates a pseudo-terminal (or serves a device given
// with --device), prints the path the program should open, prints each
// configuration line it receives and answers an IMEI.
#include "settings/bytetext.h"
#include "tests/support/simtracker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-simtracker"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays a GPS tracker on a serial line."));
    parser.addHelpOption();
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Serve this device instead of a new pseudo-terminal."),
                                    QStringLiteral("path"));
    const QCommandLineOption imei(QStringLiteral("imei"),
                                  QStringLiteral("The answer (15 characters make a good one)."),
                                  QStringLiteral("text"), QStringLiteral("356938035643809"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Milliseconds before the answer."),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption split(QStringLiteral("split"),
                                   QStringLiteral("Send the answer in this many pieces."),
                                   QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption pause(QStringLiteral("pause"), QStringLiteral("Milliseconds between pieces."),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Answer nothing."));
    const QCommandLineOption echo(QStringLiteral("echo"), QStringLiteral("Answer with the received line."));
    const QCommandLineOption crlf(QStringLiteral("crlf"), QStringLiteral("Follow the IMEI with CR LF."));
    const QCommandLineOption garbage(QStringLiteral("garbage"),
                                     QStringLiteral("Answer bytes that are no IMEI."));
    parser.addOptions({device, imei, delay, split, pause, silent, echo, crlf, garbage});
    parser.process(app);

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
