#pragma once

#include "link/mscomm.h"
#include "link/portstatus.h"
#include "settings/trackersettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The Save exchange with the tracker on the serial layer, shared by the window
// and the companion program. The judgement stays TrackerLine::isImei, the line
// TrackerLine::firstWrite / secondWrite.
namespace TrackerExchange {

// 115200 baud, no parity, 8 data bits, 1 stop bit.
inline constexpr char LineParameters[] = "115200,N,8,1";
inline constexpr int LineBaud = 115200;
// COM1 to COM9: the selector's name carries one digit.
inline constexpr int ProbedPorts = 9;

struct SendResult
{
    bool ok = false;
    PortStatus status;  // what the open found; Free when the port opened
    QString failure;    // what failed, in the system's words; empty when ok
    qint64 bytesSent = 0;
    qint64 bytesTotal = 0;
};

// How long a line of this many bytes may take to go out at the line's speed,
// with a margin for a busy system and a slow far end.
int writeBoundMs(qint64 bytes);

// Save's steps from the receive threshold to both writes on comm: threshold 1,
// port number, receive buffer 16, text mode, input length 0, discard input,
// open, both writes. The whole line has gone to the system before it returns
// (or the bound of writeBoundMs has passed); on failure the port is closed
// again and the result says what failed and how much went out.
SendResult send(MSComm &comm, int comNumber, const TrackerSettings &values);

// Appends received bytes to the accumulator, keeping at most ReplyCap bytes:
// a device that floods cannot grow it without bound, and what is kept still
// judges as no IMEI.
inline constexpr qsizetype ReplyCap = 64 * 1024;
void append(QByteArray &theData, const QByteArray &received);

// After the judgement: close the port if open, input length 0, discard
// buffered input.
void finish(MSComm &comm);

}  // namespace TrackerExchange

// A port discovery found and why it was or was not listed.
struct ProbedPort
{
    int comNumber = 0;
    PortStatus status;  // Free: listed
};

// Probes COM1 to COM9 in order with the line parameters, opening and closing
// each. Every failing operation is skipped; a port that fails is not listed
// but kept with the reason; numbers without a device are left out. The port is
// closed afterwards.
QList<ProbedPort> discoverPorts(MSComm &comm);

// What Save tells when the selector names no port: the ports start-up could
// not open and why, one line each, or that it found no serial device at all.
QString noPortReport(const QList<ProbedPort> &probed);

// Probes one device now: opens it with the line parameters and closes it;
// never opens a device another program holds.
PortStatus probeDevice(const QString &device,
                       const QStringList &lockDirectories = PortLock::systemDirectories());
