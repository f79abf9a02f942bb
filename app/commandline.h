#pragma once

#include <QString>
#include <QStringList>

// What velmora's command line asks for. Read before the application object
// exists, so that --help and --version answer on a terminal without a display.
struct CommandLine
{
    enum class Action {
        Window,       // start the window (Qt's own options pass through)
        Help,         // print helpText()
        Version,      // print the version
        ShowFailure,  // show failure in a message window and end with status 1
        Refused,      // print error and usage(), end with status 2
    };
    Action action = Action::Window;
    QString failure;  // ShowFailure: the reason, as the menu launcher gives it
    QString error;    // Refused: why, in Russian

    // startupFailure: whether --startup-failure is known (velmora-demo has no launcher to give it).
    static CommandLine parse(const QStringList &arguments, bool startupFailure = true);
    static QString helpText();
    // The first line of helpText(), printed after a refusal.
    static QString usage();
};
