#include "link/portwatcher.h"

// COMn is the system's own name there and does not move; no directory shows
// a port's coming and going, so the start-up map stays as it is.
PortSource PortSource::system() { return {}; }

// A COM name is the system's own; nothing more tells one device there from the next.
quint64 deviceInstance(const QString &) { return 0; }
QString deviceSerial(const QString &) { return {}; }
