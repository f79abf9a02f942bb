#include "app/commandline.h"
#include "app/display.h"
#include "settings/language.h"
#include "app/mainwindow.h"
#include "link/networkline.h"
#include "settings/windowfile.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <thread>

#ifdef VELMORA_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

#ifdef VELMORA_FONTCONFIG
// Loads fontconfig's configuration and font cache and matches the window's
// faces once, so that Qt's font database, on its first use while the window
// is built, finds fontconfig started. This calls fontconfig alone, never Qt's
// font database (which is not to be used off the GUI thread), and is joined
// before Qt first asks fontconfig; fontconfig's start is itself safe from any
// thread (the configuration is installed by an atomic exchange).
void startFontconfig()
{
    if (!FcInit())
        return;
    for (const char *family : {"Liberation Sans", "Courier New", "Arial"}) {
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        if (FcPattern *match = FcFontMatch(nullptr, pattern, &result))
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
}
#endif

void print(std::FILE *to, const QString &text) { std::fputs(text.toLocal8Bit().constData(), to); }

// The words main() says itself.
struct Velmora
{
    Q_DECLARE_TR_FUNCTIONS(Velmora)
};

// A refused command line: why, and how velmora is started.
void printRefusal(const QString &why)
{
    print(stderr, QStringLiteral("velmora: %1\n%2\n").arg(CommandLine::refusal(why), CommandLine::usage()));
}

// --help, and a command line refused: answered on the terminal in the
// operator's language. An application object of their own carries the
// translators (the window's start has its QApplication make none before
// it); the line is read again, for its words to be made in that language.
int answerOnTerminal(int &argc, char **argv, const QStringList &arguments)
{
    QCoreApplication core(argc, argv);
    Language::setUp();
    const CommandLine line = CommandLine::parse(arguments);
    if (line.action == CommandLine::Action::Help) {
        print(stdout, CommandLine::helpText());
        return 0;
    }
    printRefusal(line.error);
    return 2;
}

// No display to open the window on: said in the operator's language (an
// application object for its translators alone, which needs no display).
int refuseWithoutDisplay(int &argc, char **argv, const QString &program, const QStringList &arguments,
                         const CommandLine &line)
{
    QCoreApplication core(argc, argv);
    Language::setUp();
    if (line.action == CommandLine::Action::ShowFailure)
        print(stderr, QStringLiteral("velmora: %1\n").arg(line.failure));
    print(stderr, DisplayCheck::missingReason(program, arguments) + QLatin1Char('\n'));
    return 1;
}

// For the menu's launcher, which makes and enters this folder: the name as
// the system has it, byte for byte, on a line of its own. (Windows' half
// reads the program's own folder: an application object first.)
int printSettingsFolder(int &argc, char **argv)
{
    QCoreApplication core(argc, argv);
    Language::setUp();
    QString why;
    const QByteArray folder = WindowFile::folderName(&why);
    if (folder.isEmpty()) {
        print(stderr, QStringLiteral("velmora: %1\n").arg(why));
        return 1;
    }
    std::fwrite(folder.constData(), 1, size_t(folder.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

// The menu's launcher could not start the program: its reason, where the operator looks.
int showLauncherFailure(int &argc, char **argv, const QString &program, const QStringList &arguments,
                        const QString &failure)
{
    DisplayCheck::holdQtMessages(program, arguments);
    QApplication app(argc, argv);
    DisplayCheck::passQtMessages();
    Language::setUp();
    QMessageBox::critical(nullptr, QStringLiteral("Velmora"),
                          Velmora::tr("Velmora не запущена: %1").arg(failure));
    return 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    const QString program = QStringLiteral("velmora");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = CommandLine::parse(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Refused:
        return answerOnTerminal(argc, argv, arguments);
    case CommandLine::Action::Version:
        print(stdout, QStringLiteral("velmora %1\n").arg(QLatin1String(VELMORA_VERSION)));
        return 0;
    case CommandLine::Action::SettingsDir:
        return printSettingsFolder(argc, argv);
    case CommandLine::Action::ShowFailure:
    case CommandLine::Action::Window:
        break;
    }
    if (!DisplayCheck::missingReason(program, arguments).isEmpty())
        return refuseWithoutDisplay(argc, argv, program, arguments, commandLine);
    if (commandLine.action == CommandLine::Action::ShowFailure)
        return showLauncherFailure(argc, argv, program, arguments, commandLine.failure);

    // Two slow starts that need no window are begun at once, on threads of
    // their own, while the application object connects to the display: the
    // system's port listing (udev walks /sys/class/tty) and fontconfig's
    // start. Each thread only prepares data and is joined before the window
    // is built; the window, its start-up (settings file, boxes; the probes of
    // COM1 to COM9 wait for their own threads) and every handler still run on
    // this one thread, exactly as without them.
    QList<PortMap::SystemPort> ports;
    std::thread listing([&ports] { ports = PortMap::systemPorts(); });
#ifdef VELMORA_FONTCONFIG
    std::thread fonts(startFontconfig);
#endif

    DisplayCheck::holdQtMessages(program, arguments);
    QApplication app(argc, argv);
    DisplayCheck::passQtMessages();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // The program's texts and Qt's own (a box's context menu, the standard
    // buttons) in the operator's language: installed before any widget or
    // message takes its words.
    Language::setUp();
    // The settings file is Quorvel.ini in the working directory. The
    // installed Windows program (in Program Files, which is not the
    // operator's to write) keeps it in the user's own folder instead.
    if (WindowFile::programEnters()) {
        const QString folder = WindowFile::folder();
        if (!folder.isEmpty() && QDir().mkpath(folder))
            QDir::setCurrent(folder);
    }
    // Ties the window to its menu entry (and icon) on Wayland docks.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.velmora.Velmora"));

#ifdef VELMORA_FONTCONFIG
    fonts.join();
#endif
    // Set before any widget exists: no widget then resolves the platform's
    // default face besides the dialog font.
    QApplication::setFont(MainWindow::dialogFont());
    listing.join();
    // A CA file that gives no certificate would fail every TLS Save: refused
    // as a wrong option is, before the window opens. Read once the
    // application exists: Qt's TLS backend, which reads it, wants one.
    if (!commandLine.caFile.isEmpty() && !NetworkLine::caFileReadable(commandLine.caFile)) {
        printRefusal(QStringLiteral("--cacert: %1")
                         .arg(LineFault::with(LineFault::Kind::CaUnreadable, commandLine.caFile).words()));
        return 2;
    }
    MainWindow window(PortMap::fromPorts(ports));
    window.setCaFile(commandLine.caFile);
    window.followPorts(PortSource::system());
    window.show();
    return app.exec();
}
