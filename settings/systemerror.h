#pragma once

#include <QString>

// The system's error numbers in the operator's language. Every message is in
// Russian, and the system's own words (strerror) are English on most
// installations: the common cases get words of their own here, once, for the
// window, the port descriptions and the companion program alike.
namespace SystemError {

// Whether the file or device had been reached before the error: a device
// that answers ENODEV or ENXIO after it was opened has been unplugged.
enum class When { Opening, WhileOpen };

// A short phrase without a capital or a full stop, to follow a colon:
// "нет прав доступа". An error number without words of its own keeps the
// system's words, with the number.
QString describe(int errnum, When when = When::Opening);

// Windows' error codes (GetLastError), the same way (systemerror_win.cpp, Windows only).
QString describeWindows(unsigned long code, When when = When::WhileOpen);

// The code this platform's calls fail with, the same way: errno on Unix,
// GetLastError() on Windows (systemerror_unix.cpp, systemerror_win.cpp).
QString describeCode(unsigned long code, When when = When::Opening);

}  // namespace SystemError
