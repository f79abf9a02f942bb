// velmora-provision: configures trackers from the command line with the
// window's own line, judgement and settings file, for a batch of trackers.
#include "fleet.h"
#include "fleetlog.h"
#include "options.h"
#include "ports.h"
#include "report.h"
#include "stopsignals.h"

#include "link/networkline.h"
#include "link/networkport.h"
#include "link/trackerline.h"
#include "settings/bytetext.h"
#include "settings/language.h"
#include "settings/regularfile.h"
#include "settings/sendrule.h"
#include "settings/settingsfile.h"
#include "settings/systemerror.h"
#include "settings/windowfile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

using namespace Provision;

namespace {

// The texts of the program's own steps, in a translation context of their own.
struct MainText
{
    Q_DECLARE_TR_FUNCTIONS(Provision::Main)
};

// A link that leads nowhere (a share not mounted, a loop) is a file set up
// and not reached, not a missing one: a batch gets nothing sent.
bool refuseDanglingLink(const QString &file)
{
    if (!QFileInfo(file).isSymLink())
        return false;
    printErr(MainText::tr("Файл настроек %1 — ссылка, которая не ведёт к файлу; ничего не отправлено")
                 .arg(SettingsFile::displayName(file)));
    return true;
}

// The file to read: the one named, else ./Quorvel.ini, else the one the
// window started from the menu keeps. Empty, with the reason told, when none.
QString settingsFile(const Options &options)
{
    if (!options.settingsPath.isEmpty()) {
        const QString file = options.settingsPath;
        if (SettingsFile::exists(file))
            return file;
        if (!refuseDanglingLink(file))
            printErr(MainText::tr("Файл настроек %1 не найден; ничего не отправлено")
                         .arg(SettingsFile::displayName(file)));
        return {};
    }
    const QString here = QString::fromLatin1(SettingsFile::FileName);
    const QString menu = WindowFile::path();
    QStringList looked;
    for (const QString &file : {here, menu}) {
        if (file.isEmpty())
            continue;
        if (SettingsFile::exists(file))
            return file;
        if (refuseDanglingLink(file))
            return {};
        looked.append(SettingsFile::displayName(file));
    }
    printErr(MainText::tr("Файл настроек не найден (искали: %1); ничего не отправлено. Укажите файл "
                          "(--settings ФАЙЛ), запустите программу в каталоге с файлом \"%2\" или сохраните "
                          "настройки в окне Velmora. Встроенные значения по умолчанию отправляются только "
                          "по явной просьбе: --defaults")
                 .arg(looked.join(QStringLiteral(", ")), QLatin1String(SettingsFile::FileName)));
    return {};
}

// The settings to send, or the reason they cannot be used; used names the
// file they came from (none for the defaults).
bool loadSettings(const Options &options, TrackerSettings *values, QString *used)
{
    if (options.defaults) {
        // The password is shown as the log shows it: never.
        TrackerSettings shown = TrackerSettings::defaults();
        shown.password = QStringLiteral("***");
        // Said before anything is sent, and true whether or not anything is.
        printErr(MainText::tr("Взяты встроенные значения по умолчанию (--defaults): %1")
                     .arg(shown.toList().join(QLatin1Char(','))));
        *values = TrackerSettings::defaults();
        return true;
    }
    const QString file = settingsFile(options);
    if (file.isEmpty())
        return false;
    const QString path = SettingsFile::displayName(file);
    const SettingsFile::ReadResult read = SettingsFile::read(file);
    if (!read.error.isEmpty()) {
        printErr(
            MainText::tr("Файл настроек %1 не читается: %2; ничего не отправлено").arg(path, read.error));
        return false;
    }
    // The window shows what it read before anyone presses Save; here nobody
    // sees the values, so a file cut short is not filled up with defaults.
    if (read.valuesRead < TrackerSettings::FieldCount) {
        // One arg() for all: a second would take a "%2" in the file's name for its own.
        printErr(
            MainText::tr("В файле настроек %1 значений %2 из %3; ничего не отправлено")
                .arg(path, QString::number(read.valuesRead), QString::number(TrackerSettings::FieldCount)));
        return false;
    }
    // A value too many is most often a comma typed into a value: every later one has moved.
    if (read.moreValues) {
        printErr(MainText::tr("В файле настроек %1 больше %2 значений: если запятая попала внутрь значения, "
                              "следующие значения сдвинуты; ничего не отправлено")
                     .arg(path, QString::number(TrackerSettings::FieldCount)));
        return false;
    }
    // By the window's rule of what may be sent: a file the window would send
    // otherwise (a port of 07777, blanks before a number) is refused too, so
    // that one file never gives two lines.
    if (const SendRule::Refusal refusal = SendRule::check(read.settings).refusal) {
        printErr(SendRule::words(refusal, path));
        return false;
    }
    // Which file went out, whole: with no name given, it may be the menu's.
    printErr(MainText::tr("Файл настроек: %1").arg(path));
    *values = read.settings;
    *used = file;
    return true;
}

// What needs no run: the help, the version, the listing of the ports; empty
// when the options ask for a run.
std::optional<int> answerWithoutRun(const Options &options)
{
    if (options.help) {
        printOut(helpText().trimmed());
        return 0;
    }
    if (options.version) {
        printOut(QByteArrayLiteral("velmora-provision " VELMORA_VERSION));
        return 0;
    }
    if (options.list) {
        // No port is said on stderr: a script reading the listing gets no line, and the status tells it.
        const ListAnswer answer = listAnswer(portListing());
        for (const QString &line : answer.out)
            printOut(line);
        if (!answer.err.isEmpty())
            printErr(answer.err);
        return answer.status;
    }
    return std::nullopt;
}

// Network ports as named: --cacert only for a TLS one, and only a file that
// holds a certificate.
bool checkNetworkPorts(const Options &options)
{
    bool tls = false;
    for (const QString &port : options.ports) {
        const std::optional<NetworkPort> network = networkPort(port);
        tls = tls || (network && network->tls);
    }
    if (options.caFile.isEmpty())
        return true;
    if (!tls) {
        printErr(MainText::tr("velmora-provision: --cacert — только для портов rfc2217s://; ничего не "
                              "отправлено"));
        return false;
    }
    if (!NetworkLine::caFileReadable(options.caFile)) {
        printErr(MainText::tr("velmora-provision: --cacert: %1; ничего не отправлено")
                     .arg(LineFault::with(LineFault::Kind::CaUnreadable, options.caFile).words()));
        return false;
    }
    return true;
}

// The ports as named: a name that can be no port, or a path under a folder
// that does not exist where no device can appear, is refused; a path with
// nothing there now is named where nothing else would say so (a watch waits
// for it, a dry run sends nothing to find it missing). A line that would
// cross a network in the clear is warned of once.
bool checkPortNames(const Options &options)
{
    QList<PathCheck> checks;
    bool inClear = false;
    for (const QString &port : options.ports) {
        if (const QString bad = badPortName(port); !bad.isEmpty()) {
            printErr(MainText::tr("velmora-provision: %1; ничего не отправлено").arg(bad));
            return false;
        }
        checks.append(checkPort(port));
        const std::optional<NetworkPort> network = networkPort(port);
        inClear = inClear || (network && network->sendsInClear());
    }
    if (!checkNetworkPorts(options))
        return false;
    if (!options.newDevicesDir.isEmpty())
        checks.append(checkNewDevicesFolder(options.newDevicesDir));
    for (const PathCheck &check : std::as_const(checks)) {
        if (!check.refusal.isEmpty()) {
            printErr(QStringLiteral("velmora-provision: %1").arg(check.refusal));
            return false;
        }
    }
    if (options.watch || options.dryRun) {
        for (const PathCheck &check : std::as_const(checks)) {
            if (!check.note.isEmpty())
                printErr(check.note);
        }
    }
    if (inClear)
        printErr(NetworkPort::inClearWarning());
    return true;
}

// The log's checks, the same for the dry run and the real run; nothing is
// made. settingsFile: the one in use, which is never a log.
bool checkLog(const Options &options, const QString &settingsFile)
{
    if (options.logPath.isEmpty())
        return true;
    if (const QString why = FleetLog::check(options.logPath, settingsFile); !why.isEmpty()) {
        printErr(MainText::tr("Журнал %1: %2; ничего не отправлено").arg(options.logPath, why));
        return false;
    }
    return true;
}

// Opens the log the options name, when they name one, once checkLog() has
// passed; false, said on stderr, when it cannot be opened.
bool openLog(const Options &options, FleetLog *log)
{
    if (options.logPath.isEmpty())
        return true;
    const FleetLog::Dialect asked =
        options.logFormat == QLatin1String("excel") ? FleetLog::Dialect::Excel : FleetLog::Dialect::Csv;
    QString error;
    if (!log->open(options.logPath, &error, asked)) {
        printErr(MainText::tr("Журнал %1: %2; ничего не отправлено").arg(options.logPath, error));
        return false;
    }
    // One file, one dialect: rows of the other would land in one column.
    if (!options.logFormat.isEmpty() && log->dialect() != asked)
        printErr(MainText::tr("Журнал %1 уже записан в формате %2; строки дописываются в нём же")
                     .arg(options.logPath, log->dialect() == FleetLog::Dialect::Excel
                                               ? QStringLiteral("excel")
                                               : QStringLiteral("csv")));
    return true;
}

// What the dry run shows: the line as it would go, the password as the log
// shows it, its CR LF spelt out, its values as characters (bytes that are no
// UTF-8 as \xHH).
void showLine(const TrackerSettings &values)
{
    TrackerSettings shown = values;
    if (!shown.password.isEmpty())
        shown.password = QStringLiteral("***");
    printOut(ByteText::legible(TrackerLine::line(shown)));
    printErr(MainText::tr("Проверка (--dry-run): строка выше не отправлена; порты не открывались, "
                          "журнал не тронут"));
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-provision"));
    // Before the command line is read: its refusals and the help are in the locale's language too.
    Language::setUp();
    // Before anything is printed: a stop asked for from now on ends the run
    // with its summary, and a reader that has gone ends nothing.
    StopSignals signals_;

    Options options;
    QString error;
    if (!parseOptions(QCoreApplication::arguments(), &options, &error)) {
        printErr(MainText::tr("velmora-provision: %1 (--help — справка)").arg(error));
        printErr(helpText().section(QLatin1Char('\n'), 0, 0));
        return Failure;
    }
    if (const std::optional<int> answered = answerWithoutRun(options))
        return *answered;

    // One sequence of checks for the dry run and the real run: what the one
    // refuses, the other refuses with the same status, before anything is
    // sent. Names that can be no port go before anything is read.
    if (!checkPortNames(options))
        return Failure;
    TrackerSettings values;
    QString settingsUsed;
    if (!loadSettings(options, &values, &settingsUsed))
        return Failure;
    // The system's ports, taken once as the window takes them (listed, not opened): the run's COMn.
    const PortMap ports = PortMap::fromSystem();
    // Two names for one device would have it configured twice at once, or refused half-way.
    const QString twice = duplicatePorts(options.ports, ports);
    if (!twice.isEmpty()) {
        printErr(QStringLiteral("velmora-provision: %1").arg(twice));
        return Failure;
    }
    if (!checkLog(options, settingsUsed))
        return Failure;

    if (options.dryRun) {
        showLine(values);
        return 0;
    }

    FleetLog log;
    if (!openLog(options, &log))
        return Failure;

    Batch batch;
    batch.values = values;
    batch.log = log.isOpen() ? &log : nullptr;
    batch.watch = options.watch;
    batch.portOnStdout = options.ports.size() > 1 || options.newDevices;
    batch.settleMs = options.settleMs >= 0 ? options.settleMs : DefaultSettleMs;
    batch.caFile = options.caFile;
    batch.attempts = options.attempts > 0 ? options.attempts : options.watch ? DefaultWatchAttempts : 1;
    if (options.replyWindowMs > 0)
        batch.replyWindowMs = options.replyWindowMs;

    Fleet fleet(options.ports, options.newDevices, options.newDevicesDir, ports, &batch);
    QObject::connect(&signals_, &StopSignals::received, &fleet, &Fleet::stop);
    int status = Failure;
    QObject::connect(&fleet, &Fleet::done, &app, [&status](int s) {
        status = s;
        QCoreApplication::exit(s);
    });
    QMetaObject::invokeMethod(&fleet, &Fleet::start, Qt::QueuedConnection);
    app.exec();
    return status;
}
