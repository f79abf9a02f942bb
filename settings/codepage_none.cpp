// No system 8-bit code page (Unix): the settings file's bytes that are not
// UTF-8 are kept as they are, through ByteText.
#include "settings/codepage.h"

namespace CodePage {

bool available() { return false; }
std::optional<QString> decode(QByteArrayView) { return std::nullopt; }
std::optional<QByteArray> encode(QStringView) { return std::nullopt; }

}  // namespace CodePage
