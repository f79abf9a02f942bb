// The serial line on Windows, on the Win32 API alone: a handle opened for
// plain (not overlapped) I/O, the settings through SetCommState and read back
// with GetCommState, reads that return at once (COMMTIMEOUTS MAXDWORD, 0, 0).
//
// Received bytes are fetched by a timer while the line is open, every few
// milliseconds, on the line's own thread. The ways to be told of them do not
// hold here: WaitCommEvent and overlapped reads (completion ports, event
// notifiers) never complete under Wine on a port whose modem-status request
// fails, as it always does on a pseudo-terminal; and a reader thread blocked
// in ReadFile would hold up every WriteFile, because Windows runs the calls
// on a handle that is not overlapped one at a time. The line is open only
// for a probe or a Save, so the poll costs nothing otherwise.
#include "link/serialline.h"

#include "link/boundedcall.h"
#include "settings/systemerror.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <cerrno>
#include <chrono>

#include <windows.h>

namespace {

// How long an open may take. A Bluetooth port with no partner, or a driver
// that waits for a carrier, can hold CreateFileW for seconds or for good.
constexpr std::chrono::milliseconds OpenDeadline{1000};
constexpr int PollMs = 5;

bool setTimeouts(HANDLE handle, DWORD writeMs)
{
    // Reads return at once with what has arrived; a write waits at most writeMs.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, writeMs};
    return SetCommTimeouts(handle, &timeouts);
}

// Applies the settings to a device just opened; 0, or the system's error code.
DWORD configure(HANDLE handle, const LineSettings &settings)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb))
        return GetLastError();
    dcb.BaudRate = DWORD(settings.baud);
    dcb.ByteSize = BYTE(int(settings.dataBits));
    dcb.Parity = settings.parity == LineSettings::Parity::None   ? NOPARITY
                 : settings.parity == LineSettings::Parity::Even ? EVENPARITY
                                                                 : ODDPARITY;
    dcb.StopBits = settings.stopBits == LineSettings::StopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
    // Bytes pass as they are: no flow control, no byte dropped or replaced.
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity != LineSettings::Parity::None;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // DTR and RTS are left as the driver has them: a pseudo-terminal under
    // Wine has no modem lines to set, and no handshake is asked for.
    if (!SetCommState(handle, &dcb) || !setTimeouts(handle, 0))
        return GetLastError();
    // A fresh open starts with nothing received.
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_RXABORT);
    return 0;
}

// What the open on its own thread got: a configured handle, or why not.
struct Opened
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    bool created = false;  // CreateFileW succeeded (error then came from the settings)
};

}  // namespace

struct SerialLine::Device
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    QByteArray received;
    QTimer poll;
};

// Windows has no lock files: a COM port opens for one program at a time.
SerialLine::SerialLine(QObject *parent) : Line(parent), device_(std::make_unique<Device>())
{
    device_->poll.setInterval(PollMs);
    device_->poll.setTimerType(Qt::PreciseTimer);
    connect(&device_->poll, &QTimer::timeout, this, &SerialLine::takeInput);
}

void SerialLine::takeInput()
{
    Device &d = *device_;
    bool arrived = false;
    // A bounded amount a tick: a device that floods as fast as it is read
    // must not hold the event loop, and with it the reply window's end.
    for (int chunk = 0; chunk < 16 && d.handle != INVALID_HANDLE_VALUE; ++chunk) {
        char buffer[4096];
        DWORD n = 0;
        if (!ReadFile(d.handle, buffer, sizeof buffer, &n, nullptr)) {
            // A device that went away (a pulled USB adapter): close it, say so once.
            const LineFault fault = LineFault::system(GetLastError(), SystemError::When::WhileOpen);
            d.poll.stop();
            CloseHandle(d.handle);
            d.handle = INVALID_HANDLE_VALUE;
            d.received.clear();
            emit failed(fault);
            return;
        }
        if (n == 0)
            break;
        d.received.append(buffer, qsizetype(n));
        arrived = true;
    }
    if (arrived)
        emit received();
}

SerialLine::~SerialLine() { close(); }

bool SerialLine::isOpen() const { return device_->handle != INVALID_HANDLE_VALUE; }

void SerialLine::close()
{
    if (!isOpen())
        return;
    drainOutput();
    device_->poll.stop();
    CloseHandle(device_->handle);
    device_->handle = INVALID_HANDLE_VALUE;
    device_->received.clear();
}

QByteArray SerialLine::readAll() { return std::exchange(device_->received, QByteArray()); }

PortStatus SerialLine::openDevice(const QString &device, const LineSettings &settings)
{
    PortStatus status;
    // "COM10" and above are reachable only through the device namespace; it does for all.
    const QString path =
        device.startsWith(QLatin1String("\\\\")) ? device : QStringLiteral("\\\\.\\") + device;

    // The open and the settings run on a thread of their own, waited for at
    // most OpenDeadline; a thread still stuck after that closes what it gets.
    const std::optional<Opened> opened = callWithin<Opened>(
        OpenDeadline,
        [path, settings] {
            Opened o;
            o.handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()),
                                   GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            o.created = o.handle != INVALID_HANDLE_VALUE;
            o.error = o.created ? configure(o.handle, settings) : GetLastError();
            if (o.created && o.error != 0) {
                CloseHandle(o.handle);
                o.handle = INVALID_HANDLE_VALUE;
            }
            return o;
        },
        [](Opened &late) {
            if (late.handle != INVALID_HANDLE_VALUE)
                CloseHandle(late.handle);
        });
    if (!opened) {
        status.kind = PortStatus::Kind::Refused;
        status.fault = LineFault::after(LineFault::Kind::OpenTimedOut, int(OpenDeadline.count()));
        return status;
    }
    if (opened->handle == INVALID_HANDLE_VALUE) {
        const DWORD error = opened->error;
        status.fault = LineFault::system(error, SystemError::When::Opening);
        if (opened->created)
            status.kind = PortStatus::Kind::Refused;  // the settings were not taken
        else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            status.kind = PortStatus::Kind::Missing;
        else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            // Windows opens a COM port for one program at a time and says
            // "access denied" to the others.
            status.kind = PortStatus::Kind::InUse;
        else
            status.kind = PortStatus::Kind::Refused;
        return status;
    }
    device_->handle = opened->handle;
    device_->received.clear();
    device_->poll.start();
    return status;
}

std::optional<LineSettings> SerialLine::currentSettings(LineFault *error) const
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!isOpen() || !GetCommState(device_->handle, &dcb)) {
        if (error)
            *error = isOpen() ? LineFault::of(LineFault::Kind::SettingsUnread, GetLastError())
                              : LineFault::of(LineFault::Kind::Closed);
        return std::nullopt;
    }
    LineSettings s;
    s.baud = qint32(dcb.BaudRate);
    s.dataBits = LineSettings::DataBits(dcb.ByteSize);  // compared as it is, whatever it is
    s.parity = dcb.Parity == NOPARITY     ? LineSettings::Parity::None
               : dcb.Parity == EVENPARITY ? LineSettings::Parity::Even
                                          : LineSettings::Parity::Odd;
    s.stopBits = dcb.StopBits == TWOSTOPBITS ? LineSettings::StopBits::Two : LineSettings::StopBits::One;
    // A COM port has no line discipline; what would change or hold back a
    // byte is the flow control and the replacement of bytes.
    s.raw = dcb.fBinary && !dcb.fOutX && !dcb.fInX && !dcb.fOutxCtsFlow && !dcb.fOutxDsrFlow
            && dcb.fRtsControl != RTS_CONTROL_HANDSHAKE && dcb.fDtrControl != DTR_CONTROL_HANDSHAKE
            && !dcb.fNull && !dcb.fErrorChar;
    return s;
}

SerialLine::WriteResult SerialLine::writeDevice(const QByteArray &bytes, int msecs)
{
    // Only the writing side is waited on: what arrives meanwhile stays with
    // the system and is fetched by the poll, from the event loop, as usual.
    WriteResult result;
    const HANDLE handle = device_->handle;
    if (!setTimeouts(handle, DWORD(qMax(msecs, 1)))) {
        result.failure = LineFault::system(GetLastError(), SystemError::When::WhileOpen);
        return result;
    }
    const QDeadlineTimer deadline(msecs, Qt::PreciseTimer);
    while (result.sent < bytes.size()) {
        DWORD n = 0;
        const BOOL ok = WriteFile(handle, bytes.constData() + result.sent, DWORD(bytes.size() - result.sent),
                                  &n, nullptr);
        result.sent += n;
        if (!ok) {
            result.failure = LineFault::system(GetLastError(), SystemError::When::WhileOpen);
            break;
        }
        if (result.sent < bytes.size() && (n == 0 || deadline.hasExpired())) {
            result.failure = LineFault::after(LineFault::Kind::NotTaken, msecs);
            break;
        }
    }
    setTimeouts(handle, 0);
    result.ok = result.sent == bytes.size();
    return result;
}

void SerialLine::drainOutput()
{
    // The driver's queue is watched for at most the time a full buffer takes
    // at the tracker's speed; FlushFileBuffers could wait for ever on a
    // device that takes nothing more.
    const QDeadlineTimer deadline(1000, Qt::PreciseTimer);
    COMSTAT stat{};
    DWORD errors = 0;
    while (ClearCommError(device_->handle, &errors, &stat) && stat.cbOutQue > 0 && !deadline.hasExpired())
        Sleep(5);
}
