#pragma once

#include "app/mainwindow.h"
#include "link/portmap.h"
#include "simtracker/simtracker.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>

// The demo: the window with COM1 bound to a simulated tracker, and a running
// account of what the tracker received, did not hear, and answered.
class Demo
{
    Q_DECLARE_TR_FUNCTIONS(Demo)

public:
    // Null, with the reason, when no pseudo-terminal could be made.
    static std::unique_ptr<Demo> create(QTextStream &out, QString *error);

    SimTracker &tracker() { return tracker_; }
    MainWindow &window() { return *window_; }

private:
    explicit Demo(QTextStream &out) : out_(out) {}

    QTextStream &out_;
    SimTracker tracker_;
    std::unique_ptr<MainWindow> window_;
};
