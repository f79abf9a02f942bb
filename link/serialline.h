#pragma once

#include "link/line.h"
#include "link/portstatus.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// One serial line, open or closed. Every failure is returned by the call
// that met it; a device that fails while open (pulled, broken) closes the
// line and says so once through failed(). On Unix, other programs' lock
// files are looked for, and its own is made, in PortLock::directories().
class SerialLine : public Line
{
    Q_OBJECT

public:
    explicit SerialLine(QObject *parent = nullptr);
    ~SerialLine() override;

    // Opens the device, applies the settings and reads them back. Never opens
    // a device another program holds (a lock file, a lock on the device
    // itself); while open, the device is locked against others. Whatever was
    // received before the open is discarded. Free when the line is open;
    // otherwise it stays closed and the status says why.
    PortStatus open(const QString &device, const LineSettings &settings);
    // The same, told through opened() before it returns.
    void openPort(const QString &device, const LineSettings &settings) override
    {
        emit opened(open(device, settings));
    }
    bool isOpen() const override;
    // Closes the line once the bytes not yet sent have left (drained at the
    // line's settings). Harmless when closed.
    void close() override;

    // Hands all the bytes to the system, waiting at most msecs for it to take
    // them (the window's thread waits: the tracker's line is short). Bytes
    // received meanwhile are announced afterwards, from the event loop.
    WriteResult write(const QByteArray &bytes, int msecs) override;

    // Returns and removes what has been received.
    QByteArray readAll() override;

    // The settings the device has now, as read from it; empty when closed or unreadable.
    std::optional<LineSettings> currentSettings(LineFault *error = nullptr) const;

private:
    // The platform's part, in serialline_<platform>.cpp, with the open
    // device's state in Device (and the members above that touch it).
    struct Device;

    // Opens the device and applies the settings; they are read back by open().
    PortStatus openDevice(const QString &device, const LineSettings &settings);
    WriteResult writeDevice(const QByteArray &bytes, int msecs);
    // Takes what has arrived; a device that failed closes the line and says so.
    void takeInput();
    // Waits, for a bounded time, until what was written has left the port.
    void drainOutput();

    std::unique_ptr<Device> device_;
};
