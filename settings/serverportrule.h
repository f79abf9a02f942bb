#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

// The rule of the box for the tracking server's TCP port (not a serial
// port): the box always holds a number, and never one above the highest TCP
// port; and what a server port on the configuration line may be.
namespace ServerPortRule {

inline constexpr int HighestPort = 65535;

// A server port as the line may carry it: ASCII digits only, 1 to
// HighestPort (0 is no port a server listens on).
bool isSendable(QStringView text);

// Reads the number at the start of a text as the box reads what is typed
// into it: blanks, tabs and line feeds anywhere are ignored; an optional sign,
// digits, a decimal point and an exponent (E or D) are taken; &H and &O
// introduce a hexadecimal or an octal number; reading stops at the first
// character that cannot continue the number; no number gives 0. Numbers
// beyond the range of a double come back as the largest double of their sign.
double readNumber(QStringView text);

// Writes a value in its shortest decimal form (at most 15 significant
// digits) in ASCII digits and minus, with the locale's decimal separator and
// no group separators.
QString formatNumber(double value, const QLocale &locale);
// Reads a text written by formatNumber back; ok is false when it is none.
double readFormatted(QStringView text, const QLocale &locale, bool *ok = nullptr);

// The text the box and the working value become for a given box text.
QString apply(QStringView boxText, const QLocale &locale = QLocale());

}  // namespace ServerPortRule
