#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

// Runs the event loop until done() holds, for at most msecs; false when it did not.
template <typename Done> bool waitFor(Done done, int msecs)
{
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    bound.start(msecs);
    poll.start(0);
    loop.exec();
    return done();
}
