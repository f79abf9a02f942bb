#pragma once

#include "settings/trackersettings.h"

#include <QByteArray>
#include <QString>

// What goes to the tracker and how its answer is judged.
namespace TrackerLine {

inline constexpr int ImeiLength = 15;
inline constexpr int ReplyWindowMs = 500;
inline constexpr char ImeiPlaceholder[] = "XXXXXXXXXXXXXXX";

// The configuration line in its two halves: "!", the three numbers and the
// APN, each followed by a comma; then the server address, port, login,
// password and CR LF. The Save writes the whole line at once.
QByteArray firstWrite(const TrackerSettings &values);
QByteArray secondWrite(const TrackerSettings &values);
// The whole line: both halves.
QByteArray line(const TrackerSettings &values);
// One value as the line carries it (the password, to be kept out of what is shown).
QByteArray sentBytes(const TrackerSettings &values, TrackerSettings::Field value);

// The port number in a selector text: the digit after "COM" (fourth
// character); 0 when there is none. The selector's one digit, not a COM
// name's number (comNumber() reads those): "COM12" gives 1.
int portDigit(const QString &selectorText);

// The tracker answers exactly its 15-character IMEI; anything else is no
// answer. A device that echoes what it hears gives the line back: a line of
// 15 bytes so echoed is no IMEI either.
inline bool isImei(const QByteArray &reply, const QByteArray &lineSent = {})
{
    return reply.size() == ImeiLength && reply != lineSent;
}

}  // namespace TrackerLine
