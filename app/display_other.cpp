#include "app/display.h"

// Windows and macOS always have their one display.
QString DisplayCheck::missingReason(const QString &, const QStringList &) { return {}; }
