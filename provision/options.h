#pragma once

#include <QString>
#include <QStringList>

namespace Provision {

// --reply-window's bounds. Never shorter than the window's own: a tracker
// the window configures is never reported unanswered here. Ten seconds is
// twenty times that: a tracker answers as soon as it has read its line, and
// each silent one holds its port for the whole window.
inline constexpr int ShortestReplyWindowMs = 500;
inline constexpr int LongestReplyWindowMs = 10000;

struct Options
{
    QStringList ports;
    bool newDevices = false;  // --new-devices: every device that appears is configured too
    QString newDevicesDir;    // --new-devices=DIR: where they appear; empty: the system's serial ports

    int settleMs = -1;      // -1: the default
    int attempts = 0;       // 0: the default (several with --watch, one without)
    int replyWindowMs = 0;  // --reply-window; 0: the window's own
    QString settingsPath;   // empty: ./Quorvel.ini, else the one the menu's window uses
    QString logPath;        // empty: no log
    QString logFormat;      // --log-format: csv or excel; empty when not given
    QString caFile;         // --cacert: the certificates rfc2217s:// servers must chain to
    bool dryRun = false;    // show the line and its file, send nothing
    bool defaults = false;  // the built-in defaults, asked for by name
    bool list = false;
    bool watch = false;
    bool help = false;
    bool version = false;
};

// Reads the command line (arguments including the program name). False with
// a reason in the operator's language when it does not make sense.
bool parseOptions(const QStringList &arguments, Options *options, QString *error);

// What --help prints.
QString helpText();

}  // namespace Provision
