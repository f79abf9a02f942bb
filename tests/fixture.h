#pragma once

// Shared pieces of the window suites: a working directory of their own,
// simulated trackers on pseudo-terminals bound to COM numbers, and a catcher
// for message boxes. Suites that need no window include workdir.h or
// ptybench.h alone and do not link QtWidgets.

#include "app/mainwindow.h"
#include "tests/support/messagecatcher.h"

#include "ptybench.h"
#include "workdir.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
