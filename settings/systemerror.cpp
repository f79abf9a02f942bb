/*
 * Turns an errno value into the program's own short phrase, translated through the "SystemError"
 * catalogue context. The Unix describe() asks errnoWords first and falls back to strerror's words
 * with the number only on nullopt. The Windows describe() maps its codes to errno values and takes
 * these words too. The When argument matters only for ENODEV, ENXIO and EIO, which read as an
 * unplugged device once the file was open.
 */
#include "settings/systemerror.h"

#include <QCoreApplication>

#include <cerrno>

namespace SystemError {

std::optional<QString> errnoWords(int errnum, When when)
{
    // Checked before the general switch, so that a device answering ENODEV, ENXIO or EIO after it
    // was opened is reported as unplugged; every other value, and these three while opening, drop
    // to the common words below.
    if (when == When::WhileOpen) {
        switch (errnum) {
        case ENODEV:
        case ENXIO:
            return QCoreApplication::translate("SystemError", "устройство отключено");
        case EIO:
            return QCoreApplication::translate("SystemError",
                                               "ошибка ввода-вывода (устройство могло быть отключено)");
        default:
            break;
        }
    }
    switch (errnum) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("SystemError", "нет прав доступа");
    case EBUSY:
        return QCoreApplication::translate("SystemError", "занято другой программой или системой");
    case ENOENT:
        return QCoreApplication::translate("SystemError", "нет такого файла или каталога");
    case ENODEV:
    case ENXIO:
        return QCoreApplication::translate("SystemError", "нет такого устройства");
    case EIO:
        return QCoreApplication::translate("SystemError", "ошибка ввода-вывода");
    case EROFS:
        return QCoreApplication::translate("SystemError", "файловая система только для чтения");
    case ENOSPC:
        return QCoreApplication::translate("SystemError", "нет места на диске");
    case EISDIR:
        return QCoreApplication::translate("SystemError", "это каталог");
    case ELOOP:
        return QCoreApplication::translate(
            "SystemError", "слишком много ссылок подряд (ссылка, возможно, ведёт сама на себя)");
    case ENOTDIR:
        return QCoreApplication::translate("SystemError", "часть пути — не каталог");
    case ENAMETOOLONG:
        return QCoreApplication::translate("SystemError", "слишком длинное имя");
    case EFBIG:
        return QCoreApplication::translate("SystemError", "файл превысил допустимый размер");
    case EMFILE:
    case ENFILE:
        return QCoreApplication::translate("SystemError", "открыто слишком много файлов");
    case ETXTBSY:
        return QCoreApplication::translate("SystemError", "файл занят");
    case EAGAIN:
        return QCoreApplication::translate("SystemError", "ресурс временно недоступен");
    case EINTR:
        return QCoreApplication::translate("SystemError", "операция прервана");
    case ETIMEDOUT:
        return QCoreApplication::translate("SystemError", "время ожидания истекло");
    case EINVAL:
        return QCoreApplication::translate("SystemError", "недопустимый параметр");
    case ENOTTY:
        return QCoreApplication::translate("SystemError", "это не последовательный порт");
    // Zero is no error number, yet it still gets words here rather than nullopt.
    case 0:
        return QCoreApplication::translate("SystemError", "неизвестная ошибка");
    // Nullopt lets the caller fall back to the system's own words with the number.
    default:
        return std::nullopt;
    }
}

}  // namespace SystemError
