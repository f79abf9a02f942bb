// What a Unix system gives in text: strerror's words for an errno value that
// has none of our own, and no 8-bit code page, so that the settings file's
// bytes that are not UTF-8 are kept as they are (ByteText).
#include "settings/codepage.h"
#include "settings/systemerror.h"

#include <QCoreApplication>

#include <cstring>

QString SystemError::describe(unsigned long code, When when)
{
    const int errnum = int(code);
    if (std::optional<QString> words = errnoWords(errnum, when))
        return *words;
    // The last resort: the system's words, with the number to look them up by.
    return QCoreApplication::translate("SystemError", "системная ошибка %1 (%2)")
        .arg(errnum)
        .arg(QString::fromLocal8Bit(std::strerror(errnum)));
}

bool CodePage::available() { return false; }
std::optional<QString> CodePage::decode(QByteArrayView) { return std::nullopt; }
std::optional<QByteArray> CodePage::encode(QStringView) { return std::nullopt; }
