<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ReplaceFile</name>
    <message>
        <source>файл сейчас записывает другая копия программы</source>
        <translation>another copy of the program is writing the file now</translation>
    </message>
    <message>
        <source>на месте временного файла %1 лежит что-то чужое; уберите его</source>
        <translation>something that is not ours stands where the temporary file %1 goes; remove it</translation>
    </message>
</context>
<context>
    <name>SendRule</name>
    <message>
        <source>«%1»</source>
        <translation>&quot;%1&quot;</translation>
    </message>
    <message>
        <source>«%1» (%2)</source>
        <translation>&quot;%1&quot; (%2)</translation>
    </message>
    <message>
        <source>%1 в %2</source>
        <translation>%1 in %2</translation>
    </message>
    <message>
        <source>Поле %1 содержит запятую или перевод строки: трекер принял бы следующие значения не на своих местах</source>
        <translation>The field %1 holds a comma or a line break: the tracker would take the values after it in the wrong places</translation>
    </message>
    <message>
        <source>Поле %1 должно содержать номер порта сервера от 1 до %2</source>
        <translation>The field %1 must hold a server port number from 1 to %2</translation>
    </message>
    <message>
        <source>«***» (начинается с пробелов)</source>
        <translation>&quot;***&quot; (begins with blanks)</translation>
    </message>
    <message>
        <source>«***» (без них)</source>
        <translation>&quot;***&quot; (without them)</translation>
    </message>
    <message>
        <source>Поле %1: %2 — окно Velmora отправило бы %3</source>
        <translation>The field %1: %2 — the Velmora window would send %3</translation>
    </message>
    <message>
        <source>Поле %1: %2 — окно Velmora отправило бы %3; исправьте значение в файле (или сохраните настройки в окне)</source>
        <translation>The field %1: %2 — the Velmora window would send %3; correct the value in the file (or save the settings in the window)</translation>
    </message>
    <message>
        <source>%1. Исправьте поле; ничего не отправлено.</source>
        <translation>%1. Correct the field; nothing was sent.</translation>
    </message>
    <message>
        <source>%1; ничего не отправлено</source>
        <translation>%1; nothing was sent</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>это каталог, а не файл</source>
        <translation>it is a directory, not a file</translation>
    </message>
    <message>
        <source>это именованный канал (FIFO), а не файл</source>
        <translation>it is a named pipe (FIFO), not a file</translation>
    </message>
    <message>
        <source>это устройство, а не файл</source>
        <translation>it is a device, not a file</translation>
    </message>
    <message>
        <source>это сокет, а не файл</source>
        <translation>it is a socket, not a file</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>файл больше %1 КиБ: это не файл настроек</source>
        <translation>the file is larger than %1 KiB: it is not a settings file</translation>
    </message>
    <message>
        <source>файл в кодировке UTF-16, а читаются только UTF-8 и 8-битная кодовая страница; сохраните его в UTF-8</source>
        <translation>the file is in UTF-16, and only UTF-8 and the 8-bit code page are read; save it in UTF-8</translation>
    </message>
    <message>
        <source>строка настроек длиннее %1 КиБ и не была бы прочитана при следующем запуске</source>
        <translation>the settings line is longer than %1 KiB and would not be read at the next start</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>устройство отключено</source>
        <translation>the device is unplugged</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода (устройство могло быть отключено)</source>
        <translation>input/output error (the device may have been unplugged)</translation>
    </message>
    <message>
        <source>нет прав доступа</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>занято другой программой или системой</source>
        <translation>in use by another program or the system</translation>
    </message>
    <message>
        <source>нет такого файла или каталога</source>
        <translation>no such file or directory</translation>
    </message>
    <message>
        <source>нет такого устройства</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>файловая система только для чтения</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>нет места на диске</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>это каталог</source>
        <translation>it is a directory</translation>
    </message>
    <message>
        <source>слишком много ссылок подряд (ссылка, возможно, ведёт сама на себя)</source>
        <translation>too many links in a row (a link may lead to itself)</translation>
    </message>
    <message>
        <source>часть пути — не каталог</source>
        <translation>a part of the path is not a directory</translation>
    </message>
    <message>
        <source>слишком длинное имя</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>файл превысил допустимый размер</source>
        <translation>the file exceeds the size allowed</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>файл занят</source>
        <translation>the file is busy</translation>
    </message>
    <message>
        <source>ресурс временно недоступен</source>
        <translation>the resource is temporarily unavailable</translation>
    </message>
    <message>
        <source>операция прервана</source>
        <translation>the operation was interrupted</translation>
    </message>
    <message>
        <source>время ожидания истекло</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>недопустимый параметр</source>
        <translation>invalid argument</translation>
    </message>
    <message>
        <source>это не последовательный порт</source>
        <translation>it is not a serial port</translation>
    </message>
    <message>
        <source>неизвестная ошибка</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>системная ошибка %1 (%2)</source>
        <translation>system error %1 (%2)</translation>
    </message>
</context>
<context>
    <name>TrackerSettings</name>
    <message>
        <source>Номер 1</source>
        <translation>Phone number 1</translation>
    </message>
    <message>
        <source>Номер 2</source>
        <translation>Phone number 2</translation>
    </message>
    <message>
        <source>Номер 3</source>
        <translation>Phone number 3</translation>
    </message>
    <message>
        <source>APN</source>
        <translation>APN</translation>
    </message>
    <message>
        <source>Адрес сервера</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>Порт сервера</source>
        <translation>Server port</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
</context>
<context>
    <name>WindowFile</name>
    <message>
        <source>ни XDG_CONFIG_HOME, ни HOME не задают абсолютный путь к каталогу, и неясно, где хранить %1.</source>
        <translation>neither XDG_CONFIG_HOME nor HOME gives an absolute path to a folder, so there is no telling where to keep %1.</translation>
    </message>
    <message>
        <source>запущенного из меню:
                   ~/.config/velmora/Quorvel.ini ($XDG_CONFIG_HOME/velmora/Quorvel.ini,
                   если XDG_CONFIG_HOME — абсолютный путь)</source>
        <translation>started from the menu:
                   ~/.config/velmora/Quorvel.ini ($XDG_CONFIG_HOME/velmora/Quorvel.ini,
                   when XDG_CONFIG_HOME is an absolute path)</translation>
    </message>
    <message>
        <source>переменная APPDATA не задана, и неясно, где хранить %1.</source>
        <translation>the variable APPDATA is not set, so there is no telling where to keep %1.</translation>
    </message>
    <message>
        <source>Velmora: установленного —
                   %APPDATA%\Velmora\Quorvel.ini, переносного — Quorvel.ini рядом
                   с программой</source>
        <translation>(installed:
                   %APPDATA%\Velmora\Quorvel.ini; portable: Quorvel.ini beside
                   the program)</translation>
    </message>
</context>
</TS>
