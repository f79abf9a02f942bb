#include "settings/systemerror.h"

#include <cerrno>

namespace SystemError {

std::optional<QString> errnoWords(int errnum, When when)
{
    if (when == When::WhileOpen) {
        switch (errnum) {
        case ENODEV:
        case ENXIO:
            return QStringLiteral("устройство отключено");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода (устройство могло быть отключено)");
        default:
            break;
        }
    }
    switch (errnum) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case EBUSY:
        return QStringLiteral("занято другой программой или системой");
    case ENOENT:
        return QStringLiteral("нет такого файла или каталога");
    case ENODEV:
    case ENXIO:
        return QStringLiteral("нет такого устройства");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EROFS:
        return QStringLiteral("файловая система только для чтения");
    case ENOSPC:
        return QStringLiteral("нет места на диске");
    case EISDIR:
        return QStringLiteral("это каталог");
    case ELOOP:
        return QStringLiteral("слишком много ссылок подряд (ссылка, возможно, ведёт сама на себя)");
    case ENOTDIR:
        return QStringLiteral("часть пути — не каталог");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EFBIG:
        return QStringLiteral("файл превысил допустимый размер");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EAGAIN:
        return QStringLiteral("ресурс временно недоступен");
    case EINTR:
        return QStringLiteral("операция прервана");
    case ETIMEDOUT:
        return QStringLiteral("время ожидания истекло");
    case EINVAL:
        return QStringLiteral("недопустимый параметр");
    case ENOTTY:
        return QStringLiteral("это не последовательный порт");
    case 0:
        return QStringLiteral("неизвестная ошибка");
    default:
        return std::nullopt;
    }
}

}  // namespace SystemError
