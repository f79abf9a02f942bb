#pragma once

#include <QString>

#include <optional>

// The system's error numbers in the operator's language. The messages are
// the program's own (written in Russian, translated through the catalogues),
// and the system's own words (strerror) are English on most installations:
// the common cases get words of their own here, once, for the window, the
// port descriptions and the companion program alike.
namespace SystemError {

// Whether the file or device had been reached before the error: a device
// that answers ENODEV or ENXIO after it was opened has been unplugged.
enum class When { Opening, WhileOpen };

// The code this platform's calls fail with: errno on Unix, GetLastError() on
// Windows (systemtext_unix.cpp, systemtext_win.cpp). A short phrase without a
// capital or a full stop, to follow a colon: "нет прав доступа". A code
// without words of its own keeps the system's words, with the number.
QString describe(unsigned long code, When when = When::Opening);

// The words of our own for an errno value; none when it has none. What
// describe() says on Unix, and on Windows for a code of the same meaning.
std::optional<QString> errnoWords(int errnum, When when);

}  // namespace SystemError
