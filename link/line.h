#pragma once

#include "link/linefault.h"
#include "link/linesettings.h"
#include "link/portstatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// A line to a tracker, as the Save drives it: a serial device on this
// computer (SerialLine) or one served over the network (NetworkLine). Every
// failure is a value: the open's in opened(), a write's in its result, and
// one met while open in failed().
class Line : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    struct WriteResult
    {
        bool ok = false;
        qint64 sent = 0;    // bytes the system took
        LineFault failure;  // why not all went
    };

    // Opens the port with the settings. opened() follows exactly once: Free
    // when the line is open at those settings, otherwise why not (the line
    // stays closed). A local device has answered before this returns; a
    // network port answers when its server has acknowledged every setting,
    // or has failed to (at once when it cannot even be tried: a malformed
    // name, an unreadable CA file).
    virtual void openPort(const QString &port, const LineSettings &settings) = 0;
    virtual bool isOpen() const = 0;
    // Ends the session, or an open still under way (opened() does not follow
    // then). Bytes already handed over still go. Harmless when closed.
    virtual void close() = 0;
    // Hands all the bytes over, waiting at most msecs for them to be taken.
    // Bytes received meanwhile are announced afterwards, from the event loop.
    virtual WriteResult write(const QByteArray &bytes, int msecs) = 0;
    // Returns and removes what has been received.
    virtual QByteArray readAll() = 0;
    // Whether a reply window that ended with nothing closes the line at once,
    // with no listening after it for a late answer: a far end that has gone
    // silent may still hold the line sent, and must not be kept open to pass
    // it on to the tracker late.
    virtual bool closesOnSilence() const { return false; }

signals:
    void opened(const PortStatus &status);
    // Bytes were received and can be taken with readAll().
    void received();
    // The line failed while open; it is closed.
    void failed(const LineFault &fault);
};
