#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The system's 8-bit code page, where it has one: Windows' ANSI code page
// (CP1251 on a Russian Windows), in which earlier versions wrote the settings
// file. A file that is not UTF-8 is read in it, so that its Cyrillic shows,
// and written back in it, so that its bytes stay. Elsewhere there is none and
// such bytes are kept as they are (ByteText). With the system's words for its
// errors in systemtext_win.cpp and systemtext_unix.cpp.
namespace CodePage {

// Whether the system has one.
bool available();

// The bytes as text, when every one of them is a character of the code page.
std::optional<QString> decode(QByteArrayView bytes);
// The text as bytes, when every character has one in the code page.
std::optional<QByteArray> encode(QStringView text);

}  // namespace CodePage
