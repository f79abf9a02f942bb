#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What velmora's command line asks for. Read before the application object
// exists, so that --help and --version answer on a terminal without a display.
// Its words (the refusals, the help) are made as it is read and asked for: in
// the operator's language once the catalogues are installed, in Russian before.
struct CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Action {
        Window,       // start the window (Qt's own options pass through)
        Help,         // print helpText()
        Version,      // print the version
        ShowFailure,  // show failure in a message window and end with status 1
        SettingsDir,  // print the folder the menu starts the window in (WindowFile::folder())
        Refused,      // print error and usage(), end with status 2
    };
    Action action = Action::Window;
    QString failure;  // ShowFailure: the reason, as the menu launcher gives it
    QString error;    // Refused: why, in the operator's language
    QString caFile;   // --cacert: the certificates rfc2217s:// servers must chain to; empty: the system's

    // velmoraOptions: whether velmora's own options are known, --startup-failure, --settings-dir
    // and --cacert (velmora-demo has no launcher to give the first two, and its COM1 needs no
    // certificates).
    static CommandLine parse(const QStringList &arguments, bool velmoraOptions = true);
    static QString helpText();
    // The first line of helpText(), printed after a refusal.
    static QString usage();
    // A refusal's words as velmora and velmora-demo print them: why, and where help is.
    static QString refusal(const QString &why);
};
