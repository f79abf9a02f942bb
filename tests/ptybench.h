#pragma once

// Simulated trackers on pseudo-terminals, each bound to a COM number: for
// the suites that drive a real serial line (Unix only). Qt Core and the
// serial layer, no window.

#include "link/portmap.h"
#include "tools/simtracker.h"

#include <map>
#include <memory>

class Bench
{
public:
    SimTracker *add(int comNumber)
    {
        auto tracker = std::make_unique<SimTracker>();
        QString error;
        if (!tracker->openPty(&error))
            qFatal("cannot create a pseudo-terminal: %s", qPrintable(error));
        ports.bind(comNumber, {tracker->devicePath(), QStringLiteral("simulated tracker")});
        return (trackers[comNumber] = std::move(tracker)).get();
    }
    SimTracker *at(int comNumber) { return trackers.at(comNumber).get(); }

    PortMap ports;
    std::map<int, std::unique_ptr<SimTracker>> trackers;
};
