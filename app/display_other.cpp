#include "app/commandline.h"

// Windows and macOS always have their one display.
QString noDisplayReason(const QStringList &) { return {}; }
