#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A serial port's name in the window, in velmora-provision and on Windows:
// "COM" and the port's number.

// The highest number a COM name carries: four digits, more than Windows
// gives any port.
inline constexpr int HighestComNumber = 9999;

// "COMn" for a port number.
QString comName(int comNumber);

// n for a COM name, else nothing. The one rule: "COM" in any letter case
// (Windows does not tell them apart), also behind Windows' device namespace "\\.\";
// then n from 1 to HighestComNumber in ASCII digits without a leading zero,
// and nothing after it. So a name read is one comName(n) gives back, up to
// letter case and the prefix: "COM07" is no name of COM7, and opening
// COM7 for it would open another port than the one named.
std::optional<int> comNumber(QStringView name);
