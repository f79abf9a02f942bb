<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>--cacert: не указан файл</source>
        <translation>--cacert: no file given</translation>
    </message>
    <message>
        <source>--startup-failure: не указана причина</source>
        <translation>--startup-failure: no reason given</translation>
    </message>
    <message>
        <source>лишний аргумент «%1»: velmora не принимает ни файлов, ни портов</source>
        <translation>unexpected argument &quot;%1&quot;: velmora takes neither files nor ports</translation>
    </message>
    <message>
        <source>%1: не указано значение</source>
        <translation>%1: no value given</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>Запуск: velmora [--cacert ФАЙЛ] [параметры Qt]

Открывает окно Velmora: настройка GPS-трекера через последовательный порт (кнопка Save)
и сохранение значений в файл Quorvel.ini в текущем каталоге (кнопка Exit). Пункт меню
запускает программу в каталоге ~/.config/velmora.

Список портов COM1…COM9 следит за подключением и отключением устройств: трекер,
подключённый после запуска, появляется в списке сам. Для доступа к порту нужна группа
dialout: sudo adduser $USER dialout, затем войти в систему заново.

В поле порта можно вписать и сетевой порт RFC 2217 (например, ser2net на другом
компьютере): rfc2217://АДРЕС:ПОРТ или rfc2217s://АДРЕС:ПОРТ — то же внутри TLS.
Сертификат сервера rfc2217s:// проверяется по системному хранилищу или по --cacert;
не прошедший проверку — ошибка, без перехода на незашифрованное соединение. О порте
rfc2217:// на другом компьютере окно один раз предупреждает: пароль GPRS идёт по сети
незашифрованным.

Параметры:
  -h, --help                  показать эту справку.
  --version                   показать версию.
  --cacert ФАЙЛ               сертификаты (PEM), которыми заверен сертификат сервера
                              rfc2217s://, вместо системного хранилища. Файл без
                              сертификатов — ошибка (код 2), окно не открывается.
  --startup-failure ПРИЧИНА   только показать в окне, почему запуск не удался (так
                              пункт меню сообщает о каталоге настроек, который
                              не удалось создать), и завершиться с кодом 1.
  --settings-dir              только напечатать каталог, в котором пункт меню
                              запускает программу (в нём её файл Quorvel.ini), и
                              завершиться; код 1, если ни XDG_CONFIG_HOME, ни HOME
                              не задают абсолютный путь.

Параметры Qt (-platform ИМЯ, -style ИМЯ, -reverse и другие параметры QApplication)
передаются Qt. Любой другой параметр или аргумент — ошибка, что бы ещё ни стояло
в строке (--help и --version тоже): программа называет его, печатает строку запуска
и завершается с кодом 2, не открывая окна.

Без графического сеанса (не заданы DISPLAY и WAYLAND_DISPLAY) программа сообщает об этом
и завершается с кодом 1. Настройка из командной строки: velmora-provision --help.
</source>
        <translation>Usage: velmora [--cacert FILE] [Qt options]

Opens the Velmora window: configures a GPS tracker over a serial port (the Save button)
and keeps the values in the file Quorvel.ini in the current folder (the Exit button).
The menu entry starts the program in the folder ~/.config/velmora.

The list of ports COM1…COM9 follows devices as they are plugged in and unplugged: a
tracker plugged in after the start appears in the list by itself. A port can be opened
by members of the dialout group: sudo adduser $USER dialout, then log in again.

The port box also takes an RFC 2217 network port (for example ser2net on another
computer): rfc2217://ADDRESS:PORT, or rfc2217s://ADDRESS:PORT for the same inside TLS.
The certificate of an rfc2217s:// server is checked against the system&apos;s store or
against --cacert; one that fails the check is an error, with no fallback to an
unencrypted connection. For an rfc2217:// port on another computer the window warns
once that the GPRS password travels over the network unencrypted.

Options:
  -h, --help                  show this help.
  --version                   show the version.
  --cacert FILE               the certificates (PEM) the rfc2217s:// server&apos;s
                              certificate must chain to, in place of the system&apos;s
                              store. A file without certificates is an error
                              (status 2); the window does not open.
  --startup-failure REASON    only show in a window why the start failed (so the
                              menu entry reports a settings folder it could not
                              create), and end with status 1.
  --settings-dir              only print the folder the menu entry starts the
                              program in (its Quorvel.ini is there), and end;
                              status 1 when neither XDG_CONFIG_HOME nor HOME gives
                              an absolute path.

Qt options (-platform NAME, -style NAME, -reverse and QApplication&apos;s other options)
are passed to Qt. Any other option or argument is an error, whatever else is on the
line (--help and --version too): the program names it, prints the usage line and
ends with status 2 without opening the window.

Without a graphical session (neither DISPLAY nor WAYLAND_DISPLAY set) the program says
so and ends with status 1. Configuring from the command line: velmora-provision --help.
</translation>
    </message>
    <message>
        <source>%1 (--help — справка)</source>
        <translation>%1 (--help for help)</translation>
    </message>
</context>
<context>
    <name>DisplayCheck</name>
    <message>
        <source>%1: окно не открыть — нет платформы Qt «%2» (её выбирает параметр -platform или переменная QT_QPA_PLATFORM)</source>
        <translation>%1: cannot open the window — there is no Qt platform &quot;%2&quot; (chosen by the -platform option or the QT_QPA_PLATFORM variable)</translation>
    </message>
    <message>
        <source>%1: окно не открыть — нет платформы Qt «%2» (её выбирает параметр -platform или переменная QT_QPA_PLATFORM); есть: %3</source>
        <translation>%1: cannot open the window — there is no Qt platform &quot;%2&quot; (chosen by the -platform option or the QT_QPA_PLATFORM variable); there are: %3</translation>
    </message>
    <message>
        <source>%1: окно не открыть — графический дисплей недоступен</source>
        <translation>%1: cannot open the window — the graphical display cannot be reached</translation>
    </message>
    <message>
        <source>%1: окно не открыть — графический дисплей недоступен (нет связи с дисплеем %2)</source>
        <translation>%1: cannot open the window — the graphical display cannot be reached (no connection to display %2)</translation>
    </message>
    <message>
        <source>%1: окно не открыть — графический дисплей недоступен (сообщение Qt: %2)</source>
        <translation>%1: cannot open the window — the graphical display cannot be reached (Qt&apos;s message: %2)</translation>
    </message>
    <message>
        <source>%1: нет графического дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): запустите Velmora в графическом сеансе; без окна трекер настраивает velmora-provision</source>
        <translation>%1: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set): start Velmora in a graphical session; without a window, velmora-provision configures the tracker</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Адрес сервера</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>Порт сервера</source>
        <translation>Server port</translation>
    </message>
    <message>
        <source>Номер телефона 1</source>
        <translation>Phone number 1</translation>
    </message>
    <message>
        <source>Номер телефона 2</source>
        <translation>Phone number 2</translation>
    </message>
    <message>
        <source>Номер телефона 3</source>
        <translation>Phone number 3</translation>
    </message>
    <message>
        <source>IMEI трекера</source>
        <translation>Tracker&apos;s IMEI</translation>
    </message>
    <message>
        <source>Сайт velmora.example</source>
        <translation>velmora.example website</translation>
    </message>
    <message>
        <source>Нет связи, проверьте подключение устройства. Номер СОМ-порта не должен быть более 9</source>
        <translation>No connection. Check that the device is connected. The COM port number must not be greater than 9</translation>
    </message>
    <message>
        <source>COM-порт</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>Файл настроек «%1» не удалось прочитать (%2). Показаны значения по умолчанию; кнопка Exit запишет их в этот файл, если это обычный файл.</source>
        <translation>The settings file &quot;%1&quot; could not be read (%2). The default values are shown; the Exit button will write them to this file if it is a regular file.</translation>
    </message>
    <message>
        <source>В файле настроек «%1» больше %2 значений; показаны первые %2. Если запятая попала внутрь значения, следующие значения сдвинуты: проверьте поля. Кнопка Exit запишет %2 значений.</source>
        <translation>The settings file &quot;%1&quot; holds more than %2 values; the first %2 are shown. If a comma got inside a value, the values after it are shifted: check the boxes. The Exit button will write %2 values.</translation>
    </message>
    <message>
        <source>%1. Исправьте имя; ничего не отправлено.</source>
        <translation>%1. Correct the name; nothing was sent.</translation>
    </message>
    <message>
        <source>«%1» — не имя порта: номера COM — от 1 до 9. Выберите порт в списке; ничего не отправлено.</source>
        <translation>&quot;%1&quot; is not a port name: COM numbers run from 1 to 9. Choose a port from the list; nothing was sent.</translation>
    </message>
    <message>
        <source>Порт %1: %2</source>
        <translation>Port %1: %2</translation>
    </message>
    <message>
        <source>Не удалось открыть порт %1: %2. Ничего не отправлено.</source>
        <translation>Could not open port %1: %2. Nothing was sent.</translation>
    </message>
    <message>
        <source>Не удалось отправить настройки в порт %1: передано %2 из %3 байт (%4).</source>
        <translation>Could not send the settings to port %1: %2 of %3 bytes sent (%4).</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки в файл «%1»: %2. Настройки не сохранены.</source>
        <translation>Could not save the settings to the file &quot;%1&quot;: %2. The settings were not saved.</translation>
    </message>
</context>
<context>
    <name>PortList</name>
    <message>
        <source>Отключён: %1</source>
        <translation>Unplugged: %1</translation>
    </message>
</context>
<context>
    <name>Velmora</name>
    <message>
        <source>Velmora не запущена: %1</source>
        <translation>Velmora was not started: %1</translation>
    </message>
</context>
</TS>
