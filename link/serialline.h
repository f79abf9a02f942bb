#pragma once

#include "link/portlock.h"
#include "link/portstatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// How the line is framed. A serial line carries no settings of its own: they
// are applied on every open and read back from the device, so that nothing
// another program left on the port decides what the tracker hears.
struct LineSettings
{
    enum class Parity { None, Even, Odd };

    qint32 baud = 115200;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
    // No line discipline between the program and the wire: no echo, no
    // translation of CR and LF, no flow control characters.
    bool raw = true;

    // "115200 8N1", with ", raw" or ", not raw".
    QString describe() const;
    // What differs from what was asked for, in the operator's language; empty when nothing does.
    static QString differences(const LineSettings &wanted, const LineSettings &found);

    friend bool operator==(const LineSettings &a, const LineSettings &b)
    {
        return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity
               && a.stopBits == b.stopBits && a.raw == b.raw;
    }
    friend bool operator!=(const LineSettings &a, const LineSettings &b) { return !(a == b); }
};

// The tracker's line: 115200 baud, 8 data bits, no parity, 1 stop bit, raw.
inline constexpr LineSettings TrackerLineSettings{};

// One serial line, open or closed. Every failure is returned by the call
// that met it; a device that fails while open (pulled, broken) closes the
// line and says so once through failed().
class SerialLine : public QObject
{
    Q_OBJECT

public:
    explicit SerialLine(QObject *parent = nullptr);
    ~SerialLine() override;

    // Opens the device, applies the settings and reads them back. Never opens
    // a device another program holds (a lock file in one of lockDirectories, a
    // lock on the device itself); while open, the device is locked against
    // others. Whatever was received before the open is discarded. Free when
    // the line is open; otherwise it stays closed and the status says why.
    PortStatus open(const QString &device, const LineSettings &settings,
                    const QStringList &lockDirectories = PortLock::systemDirectories());
    bool isOpen() const;
    // Closes the line once the bytes not yet sent have left (drained at the
    // line's settings). Harmless when closed.
    void close();

    struct WriteResult
    {
        bool ok = false;
        qint64 sent = 0;  // bytes the system took
        QString failure;  // why not all went, in the operator's language
    };
    // Hands all the bytes to the system, waiting at most msecs for it to take
    // them (the window's thread waits: the tracker's line is short). Bytes
    // received meanwhile are announced afterwards, from the event loop.
    WriteResult write(const QByteArray &bytes, int msecs);

    // Returns and removes what has been received.
    QByteArray readAll();

    // The settings the device has now, as read from it; empty when closed or unreadable.
    std::optional<LineSettings> currentSettings(QString *error = nullptr) const;

signals:
    // Bytes were received and can be taken with readAll().
    void received();
    // The device failed while open; the line is closed.
    void failed(const QString &reason);

private:
    // The platform's part, in serialline_<platform>.cpp, with the open
    // device's state in Device (and the members above that touch it).
    struct Device;

    // Opens the device and applies the settings; they are read back by open().
    PortStatus openDevice(const QString &device, const LineSettings &settings,
                          const QStringList &lockDirectories);
    WriteResult writeDevice(const QByteArray &bytes, int msecs);
    // Waits, for a bounded time, until what was written has left the port.
    void drainOutput();

    std::unique_ptr<Device> device_;
    quint64 openCount_ = 0;
};
