#pragma once

#include <QString>

class QWidget;

// Opens a web address in the system's default browser, for any window of the
// program. The browser starts on its own; a failure (no browser, no handler
// for the scheme) is silent and leaves the window as it was.
void OpenWebPage(QWidget *owner, const QString &address);
