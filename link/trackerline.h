#pragma once

#include "settings/trackersettings.h"

#include <QByteArray>
#include <QString>

// What goes to the tracker and how its answer is judged.
namespace TrackerLine {

inline constexpr int ImeiLength = 15;
inline constexpr int ReplyWindowMs = 500;
inline constexpr char ImeiPlaceholder[] = "XXXXXXXXXXXXXXX";

// The configuration line goes out in two writes: "!", the three numbers and
// the APN; then the server address, port, login, password and CR LF.
QByteArray firstWrite(const TrackerSettings &values);
QByteArray secondWrite(const TrackerSettings &values);

// The first value (in file order) that the line cannot carry because it
// holds a comma, CR or LF, which would move every later value; null when all can go.
TrackerSettings::Field unsendableValue(const TrackerSettings &values);

// The port number in a selector text: the digit after "COM" (fourth
// character); 0 when there is none.
int portDigit(const QString &selectorText);

// The tracker answers exactly its 15-character IMEI; anything else is no answer.
inline bool isImei(const QByteArray &reply) { return reply.size() == ImeiLength; }

}  // namespace TrackerLine
