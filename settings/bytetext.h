#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The values are bytes on the serial line and in the settings file, and text
// in the boxes. Earlier versions wrote the file in an 8-bit code page (CP1251
// Cyrillic, say), which is not UTF-8: decoding such bytes to U+FFFD would
// lose them, and the tracker would then be sent replacement characters. So
// every byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC00 + byte (the "surrogate escape" of other languages' decoders), which
// no keyboard produces and which encodes back to the very same byte.
// Text the operator types is plain Unicode and goes out as UTF-8.
namespace ByteText {

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);

// Bytes as a person can read them in one line: printable ASCII as it is,
// \\, \r, \n, \t and \xHH for the rest.
QString escaped(QByteArrayView bytes);

// Bytes as text that is valid Unicode throughout, for what must be text (the
// companion's log): UTF-8 as its characters; a run of other bytes as the
// characters it stands for in the system's 8-bit code page where there is
// one (CodePage), else each as a visible \xHH.
QString toText(QByteArrayView bytes);
// The same for one line on a screen: the characters as toText() gives them,
// and \\, \r, \n, \t and \xHH (the character's UTF-8 bytes) for what does
// not print.
QString legible(QByteArrayView bytes);

// The code unit that stands for an undecodable byte, and back.
inline constexpr char16_t escapeOf(unsigned char byte) { return char16_t(0xDC00 + byte); }
inline constexpr bool isEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

}  // namespace ByteText
