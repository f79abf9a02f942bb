/*
 * Declares the MSComm tracker exchange: send configures the line and writes two settings lines,
 * append collects a capped reply, finish closes the port.
 */
#pragma once
#include "link/mscomm.h"
#include "link/portstatus.h"
#include "settings/trackersettings.h"
#include <QList>
namespace TrackerExchange {
inline constexpr char LineParameters[] = "115200,N,8,1";
inline constexpr int ProbedPorts = 9;
struct SendResult { bool ok = false; PortStatus status; QString failure; qint64 bytesSent = 0; qint64 bytesTotal = 0; };
SendResult send(MSComm &comm, int comNumber, const TrackerSettings &values);
/* append keeps at most this many bytes. */
inline constexpr qsizetype ReplyCap = 64 * 1024;
void append(QByteArray &theData, const QByteArray &received);
void finish(MSComm &comm);
}
PortStatus probeDevice(const QString &device);
