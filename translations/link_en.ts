<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>LineFault</name>
    <message>
        <source>параметры линии не читаются (%1)</source>
        <translation>the line&apos;s settings cannot be read (%1)</translation>
    </message>
    <message>
        <source>устройство не открылось за %1 с</source>
        <translation>the device did not open within %1 s</translation>
    </message>
    <message>
        <source>устройство не приняло остальное за %1 мс</source>
        <translation>the device did not take the rest within %1 ms</translation>
    </message>
    <message>
        <source>устройство отключено</source>
        <translation>the device is unplugged</translation>
    </message>
    <message>
        <source>устройство отключено или не отвечает</source>
        <translation>the device is unplugged or does not answer</translation>
    </message>
    <message>
        <source>ошибка порта (%1)</source>
        <translation>port error (%1)</translation>
    </message>
    <message>
        <source>порт закрыт</source>
        <translation>the port is closed</translation>
    </message>
    <message>
        <source>по адресу %1 никто не принимает соединений: сервер не запущен или порт не тот</source>
        <translation>nothing accepts connections at %1: the server is not running or the port is wrong</translation>
    </message>
    <message>
        <source>адрес %1 не найден</source>
        <translation>address %1 not found</translation>
    </message>
    <message>
        <source>сервер не ответил на соединение за %1 с</source>
        <translation>the server did not answer the connection within %1 s</translation>
    </message>
    <message>
        <source>ошибка сети: «%1»</source>
        <translation>network error: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>в этой сборке нет TLS: rfc2217s:// недоступен</source>
        <translation>this build has no TLS: rfc2217s:// is not available</translation>
    </message>
    <message>
        <source>в файле «%1» нет сертификатов, которые можно прочитать</source>
        <translation>the file &quot;%1&quot; holds no certificate that can be read</translation>
    </message>
    <message>
        <source>сертификат сервера не прошёл проверку, соединение разорвано: «%1»</source>
        <translation>the server&apos;s certificate failed the check, the connection was closed: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>TLS-соединение не установлено: «%1»</source>
        <translation>the TLS connection was not made: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>сервер не управляет портом по RFC 2217</source>
        <translation>the server does not control the port by RFC 2217</translation>
    </message>
    <message>
        <source>сервер не подтвердил параметры линии за %1 с: он занят или не отвечает</source>
        <translation>the server did not acknowledge the line&apos;s settings within %1 s: it is busy or not answering</translation>
    </message>
    <message>
        <source>сервер оставил управление потоком включённым</source>
        <translation>the server left flow control on</translation>
    </message>
    <message>
        <source>сервер ответил: «%1»</source>
        <translation>the server said: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>сервер закрыл соединение, не подтвердив параметры линии</source>
        <translation>the server closed the connection without acknowledging the line&apos;s settings</translation>
    </message>
    <message>
        <source>сервер закрыл соединение: устройство на сервере отключено</source>
        <translation>the server closed the connection: the device at the server is unplugged</translation>
    </message>
    <message>
        <source>сервер закрыл соединение и больше не отвечает</source>
        <translation>the server closed the connection and no longer answers</translation>
    </message>
</context>
<context>
    <name>LineSettings</name>
    <message>
        <source>без преобразования байтов</source>
        <translation>without byte translation</translation>
    </message>
    <message>
        <source>с преобразованием байтов</source>
        <translation>with byte translation</translation>
    </message>
    <message>
        <source>скорость %1 бод вместо %2</source>
        <translation>speed %1 baud instead of %2</translation>
    </message>
    <message>
        <source>скорость не %1 бод</source>
        <translation>speed not %1 baud</translation>
    </message>
    <message>
        <source>%1 бит данных вместо %2</source>
        <translation>%1 data bits instead of %2</translation>
    </message>
    <message>
        <source>без контроля чётности</source>
        <translation>without parity</translation>
    </message>
    <message>
        <source>с контролем чётности</source>
        <translation>with parity</translation>
    </message>
    <message>
        <source>стоповых бит %1 вместо %2</source>
        <translation>%1 stop bits instead of %2</translation>
    </message>
    <message>
        <source>система преобразует байты (эхо, CR и LF)</source>
        <translation>the system translates the bytes (echo, CR and LF)</translation>
    </message>
</context>
<context>
    <name>NetworkPort</name>
    <message>
        <source>Внимание: порт rfc2217:// на другом компьютере — строка настройки, с паролем GPRS, идёт по сети незашифрованной. Для шифрования укажите rfc2217s://</source>
        <translation>Warning: with an rfc2217:// port on another computer, the configuration line, the GPRS password in it, crosses the network unencrypted. For encryption, give rfc2217s://</translation>
    </message>
    <message>
        <source>%1 — не имя сетевого порта: %2</source>
        <translation>%1 is not a network port&apos;s name: %2</translation>
    </message>
    <message>
        <source>нужно rfc2217://АДРЕС:ПОРТ</source>
        <translation>the form is rfc2217://ADDRESS:PORT</translation>
    </message>
    <message>
        <source>после порта ничего не указывается</source>
        <translation>nothing may follow the port</translation>
    </message>
    <message>
        <source>порт — число от 1 до 65535</source>
        <translation>the port is a number from 1 to 65535</translation>
    </message>
</context>
<context>
    <name>PortDiscovery</name>
    <message>
        <source>Последовательные порты не найдены. Подключите трекер кабелем USB; если он подключён, проверьте кабель и разъём (кабель только для зарядки не передаёт данные).</source>
        <translation>No serial ports were found. Connect the tracker with a USB cable; if it is connected, check the cable and the socket (a charge-only cable carries no data).</translation>
    </message>
    <message>
        <source>COM-порт не выбран. %1 Порт появится в списке сам, перезапускать Velmora не нужно. Ничего не отправлено.</source>
        <translation>No COM port is chosen. %1 The port will appear in the list by itself; there is no need to restart Velmora. Nothing was sent.</translation>
    </message>
    <message>
        <source>COM-порт не выбран: выберите порт от COM1 до COM9 в списке. Ничего не отправлено.</source>
        <translation>No COM port is chosen: choose a port from COM1 to COM9 in the list. Nothing was sent.</translation>
    </message>
    <message>
        <source>COM-порт не выбран. Не открылись:
%1

Или выберите порт от COM1 до COM9 в списке. Ничего не отправлено.</source>
        <translation>No COM port is chosen. These did not open:
%1

Or choose a port from COM1 to COM9 in the list. Nothing was sent.</translation>
    </message>
    <message>
        <source>COM-порт не выбран. Не открылись:
%1

Освободите порт или исправьте права и снова нажмите Save: порт, который откроется, появится в списке. Ничего не отправлено.</source>
        <translation>No COM port is chosen. These did not open:
%1

Free the port or correct the permissions and press Save again: a port that opens will appear in the list. Nothing was sent.</translation>
    </message>
</context>
<context>
    <name>PortStatus</name>
    <message>
        <source>(без имени)</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>свободен</source>
        <translation>free</translation>
    </message>
    <message>
        <source>устройство не найдено%1</source>
        <translation>device not found%1</translation>
    </message>
    <message>
        <source>нет прав доступа. Устройство принадлежит %1:%2 с правами %3, не группе dialout, и вступление в неё не поможет: нужно правило udev (например, GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;) или права от администратора</source>
        <translation>permission denied. The device belongs to %1:%2 with mode %3, not to the group dialout, and joining that group will not help: it needs a udev rule (for example, GROUP=&quot;dialout&quot;, MODE=&quot;0660&quot;) or permissions from the administrator</translation>
    </message>
    <message>
        <source>нет прав доступа. Выполните «sudo adduser $USER dialout» и войдите в систему заново</source>
        <translation>permission denied. Run &quot;sudo adduser $USER dialout&quot; and log in again</translation>
    </message>
    <message>
        <source>занят другой программой%1</source>
        <translation>in use by another program%1</translation>
    </message>
    <message>
        <source>занят другой программой: %1%2</source>
        <translation>in use by another program: %1%2</translation>
    </message>
    <message>
        <source>не принимает параметры линии%1</source>
        <translation>does not take the line&apos;s settings%1</translation>
    </message>
    <message>
        <source>сетевой порт недоступен%1</source>
        <translation>the network port is unreachable%1</translation>
    </message>
    <message>
        <source>файл блокировки %1 остался от программы, которая уже завершилась, и порт не занимает; удалить его не хватает прав, удалите его командой: %2</source>
        <translation>the lock file %1 was left by a program that has ended and does not hold the port; this program may not remove it, remove it with the command: %2</translation>
    </message>
    <message>
        <source>файлы блокировки %1 остались от программ, которые уже завершились, и порт не занимают; удалить их не хватает прав, удалите их командой: %2</source>
        <translation>the lock files %1 were left by programs that have ended and do not hold the port; this program may not remove them, remove them with the command: %2</translation>
    </message>
</context>
</TS>
