// velmora-provision: configures trackers from the command line with the
// window's own line, judgement and settings file, for a batch of trackers.
#include "options.h"
#include "provision.h"

#include "link/trackerline.h"
#include "settings/settingsfile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>

using namespace Provision;

namespace {

// The settings to send, or the reason they cannot be used.
bool loadSettings(const Options &options, TrackerSettings *values)
{
    const bool named = !options.settingsPath.isEmpty();
    const QString file = named ? options.settingsPath : QString::fromLatin1(SettingsFile::FileName);
    const QString path = SettingsFile::displayName(file);
    if (!SettingsFile::exists(file)) {
        // A link that leads nowhere (a share not mounted, a loop) is a file
        // set up and not reached, not a missing one: a batch gets no defaults.
        if (QFileInfo(file).isSymLink()) {
            printErr(
                QStringLiteral("Файл настроек %1 — ссылка, которая не ведёт к файлу; ничего не отправлено")
                    .arg(path));
            return false;
        }
        if (named) {
            printErr(QStringLiteral("Файл настроек %1 не найден; ничего не отправлено").arg(path));
            return false;
        }
        printErr(QStringLiteral("Файла %1 нет: отправляются значения по умолчанию").arg(path));
        *values = TrackerSettings::defaults();
        return true;
    }
    const SettingsFile::ReadResult read = SettingsFile::read(file);
    if (!read.error.isEmpty()) {
        printErr(
            QStringLiteral("Файл настроек %1 не читается: %2; ничего не отправлено").arg(path, read.error));
        return false;
    }
    // The window shows what it read before anyone presses Save; here nobody
    // sees the values, so a file cut short is not filled up with defaults.
    if (read.valuesRead < TrackerSettings::FieldCount) {
        printErr(QStringLiteral("В файле настроек %1 значений %2 из %3; ничего не отправлено")
                     .arg(path)
                     .arg(read.valuesRead)
                     .arg(TrackerSettings::FieldCount));
        return false;
    }
    if (const TrackerLine::Unsendable unsendable = TrackerLine::unsendableValue(read.settings)) {
        const QString name = QLatin1String(TrackerSettings::nameOf(unsendable.value));
        printErr(unsendable.why == TrackerLine::Unsendable::Why::PortOutOfRange
                     ? QStringLiteral("Значение %1 в %2 — не номер порта сервера от 1 до %3; ничего не отправлено")
                           .arg(name, path)
                           .arg(TrackerLine::HighestServerPort)
                     : QStringLiteral("Значение %1 в %2 содержит запятую или перевод строки: трекер принял бы "
                                      "следующие значения не на своих местах; ничего не отправлено")
                           .arg(name, path));
        return false;
    }
    *values = read.settings;
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-provision"));
    // A reader that has gone (| head, a closed terminal) must not end the
    // program between a tracker's configuration and its row in the log.
    std::signal(SIGPIPE, SIG_IGN);

    Options options;
    QString error, help;
    if (!parseOptions(QCoreApplication::arguments(), &options, &error, &help)) {
        printErr(QStringLiteral("velmora-provision: %1 (--help — справка)").arg(error));
        return Failure;
    }
    if (options.help) {
        printOut(help.toLocal8Bit().trimmed());
        return 0;
    }
    if (options.list) {
        for (const QString &line : portListing())
            printOut(line.toLocal8Bit());
        return 0;
    }

    TrackerSettings values;
    if (!loadSettings(options, &values))
        return Failure;

    FleetLog log;
    if (!options.logPath.isEmpty() && !log.open(options.logPath, &error)) {
        printErr(QStringLiteral("Журнал %1: %2; ничего не отправлено").arg(options.logPath, error));
        return Failure;
    }

    Session session(options.port, values, log.isOpen() ? &log : nullptr, options.watch);
    StopSignals signals_;
    QObject::connect(&signals_, &StopSignals::received, &session, &Session::stop);
    int status = Failure;
    QObject::connect(&session, &Session::done, &app, [&status](int s) {
        status = s;
        QCoreApplication::exit(s);
    });
    QMetaObject::invokeMethod(&session, &Session::start, Qt::QueuedConnection);
    app.exec();
    return status;
}
