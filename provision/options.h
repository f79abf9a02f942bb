#pragma once

#include <QString>
#include <QStringList>

namespace Provision {

struct Options
{
    QString port;
    QString settingsPath;  // empty: ./Quorvel.ini, the defaults when it is missing
    QString logPath;       // empty: no log
    bool list = false;
    bool watch = false;
    bool help = false;
};

// Reads the command line (arguments including the program name). False with
// a reason when it does not make sense; helpText is what --help prints.
bool parseOptions(const QStringList &arguments, Options *options, QString *error, QString *helpText);

// The serial ports the system reports, one line each: COM number, device,
// description, USB vendor:product, serial number, whether it can be opened now.
QStringList portListing();

}  // namespace Provision
