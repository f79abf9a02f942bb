#pragma once

#include <QByteArray>
#include <QString>

namespace Provision {

// Lines for the technician and for scripts: IMEIs on standard output,
// everything else on standard error. On a console the text is shown in the
// console's own characters (a Russian Windows console is CP866); redirected,
// it is written in the system's encoding (UTF-8 on Windows).
void printOut(const QByteArray &line);  // bytes as received (an IMEI)
void printOut(const QString &line);     // text (help, the port listing)
void printErr(const QString &line);

}  // namespace Provision
