// The settings and link layers' messages in the operator's language: as
// written (Russian) without a catalogue, in English with the catalogues
// built into the layers, the pieces of a composed message (a refusal's field
// name, a port's status around a fault, a report around a port's words) in
// the one language.
#include "link/discovery.h"
#include "link/networkport.h"
#include "link/portstatus.h"
#include "settings/language.h"
#include "settings/sendrule.h"
#include "settings/settingsfile.h"
#include "settings/systemerror.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>

// Each row builds one layer message and expects Russian when no catalogue is installed, or English
// once the layers' catalogues are in place.
class TestLayerTexts : public QObject
{
    Q_OBJECT

private slots:
    // Deleting a QTranslator removes it from the application, so each row starts from the texts as
    // written.
    void cleanup();
    void messages_data();
    void messages();
};

namespace {

// A message as the layers make it, at the time of the call.
using Make = std::function<QString()>;

// The message is made only through make, after the row has installed its catalogues, because the
// texts are looked up when the message is built.
struct Case
{
    const char *name;
    Make make;
    QString russian;
    QString english;
};

// Fills a refusal field by field; value names the TrackerSettings field through a pointer to
// member.
SendRule::Refusal refusal(TrackerSettings::Field value, SendRule::Refusal::Why why, const QString &stored,
                          const QString &sent)
{
    SendRule::Refusal r;
    r.value = value;
    r.why = why;
    r.stored = stored;
    r.sent = sent;
    return r;
}

// Reads a directory where the settings file is expected, in a folder of the test's own.
QString readDirectory()
{
    QTemporaryDir dir;
    // A folder named like the settings file makes the read fail. If no temporary folder can be
    // made, the marker returned matches neither expected text, so the row fails.
    if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("Quorvel.ini")))
        return QStringLiteral("(no temporary folder)");
    return SettingsFile::read(dir.filePath(QStringLiteral("Quorvel.ini"))).error;
}

QString networkRefusal(const QString &name)
{
    QString why;
    // A name that is accepted returns "(taken)", which matches no expected text; a refused name
    // returns the reason that was given.
    return networkPort(name, &why) ? QStringLiteral("(taken)") : why;
}

const QList<Case> &cases()
{
    using Why = SendRule::Refusal::Why;
    // Built once and kept, so the indices used in messages_data still point at the same cases in
    // messages.
    static const QList<Case> all{
        {"an errno with words of its own", [] { return SystemError::describe(EACCES); },
         QStringLiteral("нет прав доступа"), QStringLiteral("permission denied")},
        {"an errno while open", [] { return SystemError::describe(ENODEV, SystemError::When::WhileOpen); },
         QStringLiteral("устройство отключено"), QStringLiteral("the device is unplugged")},
        {"an errno without words of its own: the system's", [] { return SystemError::describe(EDOM); },
         QStringLiteral("системная ошибка %1 (%2)")
             .arg(EDOM)
             .arg(QString::fromLocal8Bit(std::strerror(EDOM))),
         QStringLiteral("system error %1 (%2)").arg(EDOM).arg(QString::fromLocal8Bit(std::strerror(EDOM)))},
        {"the settings file is a directory", readDirectory, QStringLiteral("это каталог, а не файл"),
         QStringLiteral("it is a directory, not a file")},
        {"a refusal in a file, the field named by label and plain name",
         [] {
             // The file name is passed, so the message names the field both by its label and by
             // its plain name.
             return SendRule::words(refusal(&TrackerSettings::serverPort, Why::ServerPortOutOfRange,
                                            QStringLiteral("99999"), QStringLiteral("99999")),
                                    QStringLiteral("Quorvel.ini"));
         },
         QStringLiteral(
             "Поле «port» (порт сервера) в Quorvel.ini должно содержать номер порта сервера от 1 до "
             "65535; ничего не отправлено"),
         QStringLiteral(
             "The field \"port\" (server port) in Quorvel.ini must hold a server port number from 1 "
             "to 65535; nothing was sent")},
        // In English the plain name is the label: said once.
        {"a refusal in the window, the password hidden",
         [] {
             // No file name is passed, so this is the window's wording; both the stored and the
             // sent password show as "***".
             return SendRule::words(refusal(&TrackerSettings::password, Why::SentOtherwise,
                                            QStringLiteral("  secret"), QStringLiteral("secret")));
         },
         QStringLiteral("Поле «Password» (пароль): «***» (начинается с пробелов) — окно Velmora отправило бы "
                        "«***» (без них). Исправьте поле; ничего не отправлено."),
         QStringLiteral(
             "The field \"Password\": \"***\" (begins with blanks) — the Velmora window would send "
             "\"***\" (without them). Correct the field; nothing was sent.")},
        {"a port in use, its holder named",
         [] {
             // The holder text is carried into the message unchanged after the port's words.
             return PortStatus(PortStatus::Kind::InUse, QStringLiteral("/dev/ttyUSB0"),
                               QStringLiteral("minicom (PID 1234)"))
                 .describe();
         },
         QStringLiteral("/dev/ttyUSB0: занят другой программой: minicom (PID 1234)"),
         QStringLiteral("/dev/ttyUSB0: in use by another program: minicom (PID 1234)")},
        {"a port that keeps other line settings",
         [] {
             LineFault kept;
             kept.kind = LineFault::Kind::SettingsKept;
             // The baud rate found, 9600, is set against the line's 115200 in the message.
             kept.found.baud = 9600;
             return PortStatus(PortStatus::Kind::Refused, QStringLiteral("/dev/ttyS0"), {}, kept).describe();
         },
         QStringLiteral("/dev/ttyS0: не принимает параметры линии (скорость 9600 бод вместо 115200)"),
         QStringLiteral("/dev/ttyS0: does not take the line's settings (speed 9600 baud instead of 115200)")},
        {"a lock file left behind",
         [] {
             PortStatus status(PortStatus::Kind::Free, QStringLiteral("/dev/ttyUSB0"));
             // Each leftover is a lock file path paired with a PID.
             status.leftovers = {{QStringLiteral("/var/lock/LCK..ttyUSB0"), 4242}};
             return status.notice();
         },
         QStringLiteral("файл блокировки /var/lock/LCK..ttyUSB0 (PID 4242) остался от программы, которая уже "
                        "завершилась, и порт не занимает; удалить его не хватает прав, удалите его командой: "
                        "sudo rm /var/lock/LCK..ttyUSB0"),
         QStringLiteral(
             "the lock file /var/lock/LCK..ttyUSB0 (PID 4242) was left by a program that has ended "
             "and does not hold the port; this program may not remove it, remove it with the "
             "command: sudo rm /var/lock/LCK..ttyUSB0")},
        {"no port chosen, a port that did not open",
         [] {
             // Port number 3 is shown as COM3, in front of its status.
             return noPortReport(
                 {{3, PortStatus(PortStatus::Kind::Missing, QStringLiteral("/dev/ttyUSB0"))}});
         },
         QStringLiteral("COM-порт не выбран. Не открылись:\nCOM3 — /dev/ttyUSB0: устройство не найдено\n\n"
                        "Освободите порт или исправьте права и снова нажмите Save: порт, который откроется, "
                        "появится в списке. Ничего не отправлено."),
         QStringLiteral(
             "No COM port is chosen. These did not open:\nCOM3 — /dev/ttyUSB0: device not found\n\n"
             "Free the port or correct the permissions and press Save again: a port that opens "
             "will appear in the list. Nothing was sent.")},
        {"a network port's name refused", [] { return networkRefusal(QStringLiteral("rfc2217://bench:0")); },
         QStringLiteral("rfc2217://bench:0 — не имя сетевого порта: порт — число от 1 до 65535"),
         QStringLiteral(
             "rfc2217://bench:0 is not a network port's name: the port is a number from 1 to 65535")},
    };
    return all;
}

}  // namespace

// Whatever a row left installed goes: the next row starts from the texts as written.
void TestLayerTexts::cleanup() { qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator *>()); }

void TestLayerTexts::messages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("english");
    for (int i = 0; i < cases().size(); ++i) {
        // Two rows per case, English and Russian, both pointing at the same index in cases().
        QTest::addRow("%s, English", cases().at(i).name) << i << true;
        QTest::addRow("%s, Russian", cases().at(i).name) << i << false;
    }
}

void TestLayerTexts::messages()
{
    QFETCH(int, index);
    QFETCH(bool, english);
    const Case &c = cases().at(index);
    if (english) {
        // One catalogue per layer linked in: the settings and the link layers'.
        QCOMPARE(Language::installProgramTexts(QStringLiteral("en")), 2);
    }
    // The message is made only after the row's catalogues are in place.
    QCOMPARE(c.make(), english ? c.english : c.russian);
}

QTEST_MAIN(TestLayerTexts)
#include "tst_layertexts.moc"
