<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>FleetLog</name>
    <message>
        <source>это файл настроек, из которого берутся значения (%1); для журнала укажите другой файл</source>
        <translation>this is the settings file the values are taken from (%1); name another file for the log</translation>
    </message>
    <message>
        <source>строки дописываются только в журнал velmora-provision или в новый (пустой) файл</source>
        <translation>rows are appended only to a velmora-provision log or to a new (empty) file</translation>
    </message>
    <message>
        <source>первая строка пустая — не заголовок журнала; %1</source>
        <translation>the first line is empty, not the log&apos;s header; %1</translation>
    </message>
    <message>
        <source>первая строка «%1» — не заголовок журнала, похоже на файл настроек; %2</source>
        <translation>the first line &quot;%1&quot; is not the log&apos;s header, it looks like a settings file; %2</translation>
    </message>
    <message>
        <source>первая строка «%1» — не заголовок журнала; %2</source>
        <translation>the first line &quot;%1&quot; is not the log&apos;s header; %2</translation>
    </message>
    <message>
        <source>журнал не открыт</source>
        <translation>the log is not open</translation>
    </message>
</context>
<context>
    <name>LogFile</name>
    <message>
        <source>это каталог</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>нет каталога, в котором он был бы создан</source>
        <translation>the folder it would be created in does not exist</translation>
    </message>
    <message>
        <source>нет прав на запись в каталог, в котором он был бы создан</source>
        <translation>no permission to write to the folder it would be created in</translation>
    </message>
    <message>
        <source>нет прав на запись</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>%1; в конце файла может остаться часть строки</source>
        <translation>%1; part of a row may be left at the end of the file</translation>
    </message>
</context>
<context>
    <name>Provision::Batch</name>
    <message>
        <source>Журнал %1: %2; запись о трекере %3 не сохранена, работа остановлена</source>
        <translation>Log %1: %2; the row for tracker %3 was not saved, the run is stopped</translation>
    </message>
    <message>
        <source>[%1] %2: IMEI %3 — настроен</source>
        <translation>[%1] %2: IMEI %3, configured</translation>
    </message>
    <message>
        <source>[%1] не настроен: %2</source>
        <translation>[%1] not configured: %2</translation>
    </message>
    <message>
        <source>Внимание: IMEI %1 на %2 уже был у трекера [%3] на %4 — тот же трекер ещё раз или предыдущий не был отключён</source>
        <translation>Warning: IMEI %1 on %2 was already answered by tracker [%3] on %4: the same tracker again, or the previous one was not unplugged</translation>
    </message>
    <message>
        <source>%1: тот же трекер (IMEI %2, устройство %3) подключился снова — он уже настроен, повторно не настраивается. Если это другой трекер, настройте его отдельно: velmora-provision %1</source>
        <translation>%1: the same tracker (IMEI %2, device %3) was plugged in again; it is already configured and is not configured again. If it is another tracker, configure it on its own: velmora-provision %1</translation>
    </message>
    <message>
        <source>%1: трекер с IMEI %2 настроен дважды подряд и оба раза перезапустился; появившееся устройство не настраивается и считается не настроенным. Если это другой трекер, настройте его отдельно: velmora-provision %1</source>
        <translation>%1: the tracker with IMEI %2 was configured twice in a row and restarted both times; the device that appeared is not configured and counts as not configured. If it is another tracker, configure it on its own: velmora-provision %1</translation>
    </message>
    <message>
        <source>Итого: настроено %1, не настроено %2.</source>
        <translation>Total: %1 configured, %2 not configured.</translation>
    </message>
    <message>
        <source>Отправлено строк настройки: %1 (с повторами).</source>
        <translation>Configuration lines sent: %1 (retries included).</translation>
    </message>
</context>
<context>
    <name>Provision::Fleet</name>
    <message>
        <source>%1 — номер порта, как в окне Velmora и в velmora-provision --list; устройство, подключённое позже, получает наименьший свободный номер</source>
        <translation>%1 is a port number, as in the Velmora window and in velmora-provision --list; a device plugged in later takes the lowest free number</translation>
    </message>
    <message>
        <source>Ожидание трекера на %1 (Ctrl+C — завершить)…</source>
        <translation>Waiting for a tracker on %1 (Ctrl+C to end)...</translation>
    </message>
    <message>
        <source>Ожидание новых последовательных портов (Ctrl+C — завершить)…</source>
        <translation>Waiting for new serial ports (Ctrl+C to end)...</translation>
    </message>
    <message>
        <source>Ожидание новых устройств в %1 (Ctrl+C — завершить)…</source>
        <translation>Waiting for new devices in %1 (Ctrl+C to end)...</translation>
    </message>
</context>
<context>
    <name>Provision::Main</name>
    <message>
        <source>Файл настроек %1 — ссылка, которая не ведёт к файлу; ничего не отправлено</source>
        <translation>The settings file %1 is a link that leads to no file; nothing was sent</translation>
    </message>
    <message>
        <source>Файл настроек %1 не найден; ничего не отправлено</source>
        <translation>The settings file %1 was not found; nothing was sent</translation>
    </message>
    <message>
        <source>Файл настроек не найден (искали: %1); ничего не отправлено. Укажите файл (--settings ФАЙЛ), запустите программу в каталоге с файлом &quot;%2&quot; или сохраните настройки в окне Velmora. Встроенные значения по умолчанию отправляются только по явной просьбе: --defaults</source>
        <translation>No settings file was found (looked for: %1); nothing was sent. Name a file (--settings FILE), run the program in the folder that holds &quot;%2&quot;, or save the settings in the Velmora window. The built-in default values are sent only when asked for by name: --defaults</translation>
    </message>
    <message>
        <source>Взяты встроенные значения по умолчанию (--defaults): %1</source>
        <translation>The built-in default values are taken (--defaults): %1</translation>
    </message>
    <message>
        <source>Файл настроек %1 не читается: %2; ничего не отправлено</source>
        <translation>The settings file %1 cannot be read: %2; nothing was sent</translation>
    </message>
    <message>
        <source>В файле настроек %1 значений %2 из %3; ничего не отправлено</source>
        <translation>The settings file %1 holds %2 values of %3; nothing was sent</translation>
    </message>
    <message>
        <source>В файле настроек %1 больше %2 значений: если запятая попала внутрь значения, следующие значения сдвинуты; ничего не отправлено</source>
        <translation>The settings file %1 holds more than %2 values: if a comma got into a value, the values after it have moved; nothing was sent</translation>
    </message>
    <message>
        <source>Файл настроек: %1</source>
        <translation>Settings file: %1</translation>
    </message>
    <message>
        <source>velmora-provision: --cacert — только для портов rfc2217s://; ничего не отправлено</source>
        <translation>velmora-provision: --cacert is only for rfc2217s:// ports; nothing was sent</translation>
    </message>
    <message>
        <source>velmora-provision: --cacert: %1; ничего не отправлено</source>
        <translation>velmora-provision: --cacert: %1; nothing was sent</translation>
    </message>
    <message>
        <source>velmora-provision: %1; ничего не отправлено</source>
        <translation>velmora-provision: %1; nothing was sent</translation>
    </message>
    <message>
        <source>Журнал %1: %2; ничего не отправлено</source>
        <translation>Log %1: %2; nothing was sent</translation>
    </message>
    <message>
        <source>Журнал %1 уже записан в формате %2; строки дописываются в нём же</source>
        <translation>The log %1 is already written in the %2 format; rows are appended in that format</translation>
    </message>
    <message>
        <source>Проверка (--dry-run): строка выше не отправлена; порты не открывались, журнал не тронут</source>
        <translation>Check (--dry-run): the line above was not sent; no port was opened, the log was not touched</translation>
    </message>
    <message>
        <source>velmora-provision: %1 (--help — справка)</source>
        <translation>velmora-provision: %1 (--help for help)</translation>
    </message>
</context>
<context>
    <name>Provision::Options</name>
    <message>
        <source>Запуск: velmora-provision [параметры] ПОРТ...
        velmora-provision --watch [параметры] [--new-devices[=КАТАЛОГ]] [ПОРТ...]
        velmora-provision --dry-run [--settings ФАЙЛ | --defaults] [ПОРТ...]
        velmora-provision --list

Настраивает GPS-трекеры на последовательных портах той же строкой, что и окно Velmora
(кнопка Save), и печатает IMEI, которыми они ответили. Несколько портов настраиваются
одновременно.

ПОРТ — устройство (/dev/ttyUSB0, /dev/serial/by-id/…) или COMn, как в окне, или порт,
который отдаёт по сети сервер RFC 2217 (ser2net): rfc2217://АДРЕС:ПОРТ, а через TLS —
rfc2217s://АДРЕС:ПОРТ. Один порт, названный дважды, или два имени одного устройства
(ссылка и её цель, COMn и его устройство) — ошибка, и ничего не отправляется.

IMEI идут на стандартный вывод (при нескольких портах — «IMEI&lt;табуляция&gt;ПОРТ»),
всё остальное — на стандартный поток ошибок; каждая строка называет свой порт.

Параметры:
  --settings ФАЙЛ  файл настроек. Без этого параметра берётся ./Quorvel.ini, а если
                   его нет — файл окна %1. Какой файл взят, сообщается.
                   Если нет ни одного, ничего не отправляется (код выхода 2).
  --defaults       взять встроенные значения по умолчанию, не читая файлов настроек.
  --log ФАЙЛ       дописывать в CSV-файл строку о каждом трекере и каждой попытке
                   (пароль скрыт; время местное, со смещением от UTC).
  --log-format ФОРМАТ
                   формат нового журнала: csv (по умолчанию: запятые, UTF-8) или excel
                   (точки с запятой, UTF-8 с меткой порядка байтов, CRLF) — его Excel
                   с русскими настройками открывает по столбцам. В журнал, где уже есть
                   строки, дописывается в его собственном формате.
  --cacert ФАЙЛ    сертификаты (PEM), которыми заверен сертификат сервера rfc2217s://,
                   вместо системного хранилища. Файл без сертификатов — ошибка,
                   и ничего не отправляется.
  --dry-run        только показать строку, которую получил бы трекер (пароль скрыт),
                   и файл настроек, из которого она взята. Проверяется всё, что
                   проверяет настоящий запуск до отправки (порты, файл настроек,
                   журнал), с тем же кодом выхода; ничего не отправляется, порты
                   не открываются, журнал не пишется.
  --watch          на каждом порту ждать подключения трекера, настроить, ждать
                   отключения — и так до Ctrl+C. Порт, которого сейчас нет,
                   называется; ждать его можно только там, где устройство может
                   появиться: в /dev или в существующем каталоге. Путь в каталоге,
                   которого нет, — ошибка, и ничего не отправляется.
                   К сетевому порту, пока устройства на сервере нет или сервер
                   не отвечает, программа подключается раз в секунду; соединение,
                   которое застало трекер, держится и после настройки, пока сервер
                   его не закроет (трекер отключили).
  --new-devices[=КАТАЛОГ]
                   (с --watch или без) настраивать и каждое новое устройство: по умолчанию
                   новые последовательные порты в /dev, с КАТАЛОГОМ — каждую новую запись
                   в нём (например, /dev/serial/by-id). Устройства, подключённые до запуска,
                   не трогаются, если не названы. Каталог, которого сейчас нет,
                   называется и ожидается по тому же правилу, что и порт с --watch.
  --settle МС      с --watch: сколько ждать после появления устройства, прежде чем
                   отправить строку (по умолчанию 1000): прошивка трекера начинает
                   слушать позже, чем появляется его устройство.
  --attempts N     сколько раз отправлять строку трекеру, который не ответил, с паузой
                   0,5 с (по умолчанию 3 с --watch, иначе 1). Каждая попытка — в журнале.
  --reply-window МС
                   сколько ждать IMEI после отправки строки: по умолчанию 500, как в окне
                   Velmora; от 500 до 10000. IMEI, пришедший позже, но не позднее 0,5 с
                   после окна, называется в сообщении и в журнале («no-answer; late: IMEI …
                   at 612 ms»), а трекер считается не настроенным и повторно строку
                   не получает. Сетевой порт, окно которого не принесло ничего,
                   закрывается сразу: строка, которую ещё держит замерший сервер,
                   не должна дойти до трекера после решения.
  --list           перечислить последовательные порты системы и можно ли их открыть сейчас
                   (первая строка — названия столбцов, через табуляцию).
                   Если портов нет, сообщает об этом (код выхода 2).
  -h, --help       показать эту справку.
  --version        показать версию.

Параметр, который при выбранном запуске ничего не меняет (--attempts с --list,
--watch с --dry-run, --settle без --watch, --cacert без порта rfc2217s://), —
ошибка, как и неизвестный параметр, что бы ещё ни стояло в строке.

Код выхода (одно правило с --watch и без): 0 — каждый трекер ответил IMEI; 1 — какой-то
трекер не настроен (нет ответа, ответ не IMEI или устройство оставлено как перезапускающийся
трекер), а ошибок не было; 2 — ошибка хотя бы одного порта, файла, журнала или командной
строки (туда ничего не отправлено), или --list не нашёл ни одного порта.

Завершение: Ctrl+C, SIGTERM и закрытие терминала (SIGHUP) завершают работу одинаково,
с --watch и без. После них строка никому больше не отправляется (и трекеру, который
ждёт следующей попытки); трекер, которому она уже отправлена, доводится до конца: его
IMEI или причина печатается, строка о нём записывается в журнал. Затем итог (с --watch
или при нескольких портах) и код выхода по правилу выше. Если терминала уже нет, вывод
пропадает без ошибки — запись остаётся в журнале; под nohup закрытие терминала работу
не прерывает. В Windows так же действуют Ctrl+C, Ctrl+Break и закрытие окна консоли.
</source>
        <translation>Usage: velmora-provision [options] PORT...
       velmora-provision --watch [options] [--new-devices[=DIR]] [PORT...]
       velmora-provision --dry-run [--settings FILE | --defaults] [PORT...]
       velmora-provision --list

Configures GPS trackers on serial ports with the same line as the Velmora window
(the Save button), and prints the IMEIs they answered with. Several ports are
configured at once.

PORT is a device (/dev/ttyUSB0, /dev/serial/by-id/...) or COMn, as in the window, or a
port that an RFC 2217 server (ser2net) serves over the network: rfc2217://ADDRESS:PORT,
or inside TLS rfc2217s://ADDRESS:PORT. One port named twice, or two names of one device
(a link and its target, COMn and its device), is an error, and nothing is sent.

IMEIs go to standard output (with several ports, &quot;IMEI&lt;tab&gt;PORT&quot;),
everything else to standard error; each line names its port.

Options:
  --settings FILE  the settings file. Without this option ./Quorvel.ini is taken, and
                   when there is none, the file of the window %1. Which file was taken is said.
                   When there is neither, nothing is sent (exit status 2).
  --defaults       take the built-in default values, reading no settings file.
  --log FILE       append to a CSV file a row for each tracker and each attempt
                   (password hidden; local time, with its offset from UTC).
  --log-format FORMAT
                   the format of a new log: csv (the default: commas, UTF-8) or excel
                   (semicolons, UTF-8 with a byte-order mark, CRLF), which Excel with
                   Russian settings opens in columns. A log that already has rows is
                   appended to in its own format.
  --cacert FILE    the certificates (PEM) that the rfc2217s:// server&apos;s certificate must
                   chain to, in place of the system&apos;s store. A file without certificates
                   is an error, and nothing is sent.
  --dry-run        only show the line a tracker would get (password hidden) and the
                   settings file it is taken from. Everything a real run checks before
                   it sends (ports, settings file, log) is checked, with the same exit
                   status; nothing is sent, no port is opened, no log is written.
  --watch          on each port, wait for a tracker to be plugged in, configure it, wait
                   for it to be unplugged, and again, until Ctrl+C. A port that is not
                   there now is named; it can be waited for only where a device can
                   appear: in /dev or in a folder that exists. A path in a folder that
                   does not exist is an error, and nothing is sent.
                   A network port is connected to once a second while its device is not
                   at the server or the server does not answer; the connection that
                   found a tracker is kept after the configuration too, until the server
                   closes it (the tracker was unplugged).
  --new-devices[=DIR]
                   (with or without --watch) configure every new device too: by default
                   new serial ports in /dev, with DIR every new entry in it (for
                   example, /dev/serial/by-id). Devices plugged in before the start are
                   left alone unless named. A folder that is not there now is named and
                   waited for by the same rule as a port with --watch.
  --settle MS      with --watch: how long to wait after a device appears before sending
                   the line (default 1000): a tracker&apos;s firmware starts listening later
                   than its device appears.
  --attempts N     how many times to send the line to a tracker that did not answer,
                   with a pause of 0.5 s (default 3 with --watch, otherwise 1). Each
                   attempt is in the log.
  --reply-window MS
                   how long to wait for the IMEI after the line is sent: 500 by default,
                   as in the Velmora window; 500 to 10000. An IMEI that comes later, but
                   no later than 0.5 s after the window, is named in the message and in
                   the log (&quot;no-answer; late: IMEI ... at 612 ms&quot;), and the tracker counts
                   as not configured and is not sent the line again. A network port
                   whose window brought nothing is closed at once: a line that a stalled
                   server still holds must not reach the tracker after the judgement.
  --list           list the system&apos;s serial ports and whether each can be opened now
                   (the first line names the columns, separated by tabs).
                   When there are no ports, says so (exit status 2).
  -h, --help       show this help.
  --version        show the version.

An option that changes nothing in the chosen way of running (--attempts with --list,
--watch with --dry-run, --settle without --watch, --cacert without an rfc2217s:// port)
is an error, as is an unknown option, whatever else is on the line.

Exit status (one rule with and without --watch): 0: every tracker answered its IMEI;
1: some tracker was not configured (no answer, an answer that is no IMEI, or a device
left alone as a tracker that restarts), and nothing failed; 2: at least one port, file,
log or the command line failed (nothing was sent there), or --list found no port.

Ending: Ctrl+C, SIGTERM and closing the terminal (SIGHUP) end the run the same way,
with or without --watch. After them the line is sent to no one else (nor to a tracker
waiting for its next attempt); a tracker that has already been sent it is finished: its
IMEI or the reason is printed, and its row is written to the log. Then the summary (with
--watch or several ports) and the exit status by the rule above. When the terminal has
gone, the output is dropped without an error and the log keeps the record; under nohup,
closing the terminal does not end the run. On Windows, Ctrl+C, Ctrl+Break and closing
the console window act the same way.
</translation>
    </message>
    <message>
        <source>%1 не сочетается с --list: --list только перечисляет порты</source>
        <translation>%1 does not go with --list: --list only lists the ports</translation>
    </message>
    <message>
        <source>%1 не сочетается с --dry-run: проверка ничего не отправляет и ничего не ждёт</source>
        <translation>%1 does not go with --dry-run: the check sends nothing and waits for nothing</translation>
    </message>
    <message>
        <source>%1 не сочетается с --watch и --new-devices</source>
        <translation>%1 does not go with --watch and --new-devices</translation>
    </message>
    <message>
        <source>%1 — только вместе с --watch</source>
        <translation>%1 goes only with --watch</translation>
    </message>
    <message>
        <source>%1: нужно число миллисекунд от %2 до %3</source>
        <translation>%1: a number of milliseconds from %2 to %3 is needed</translation>
    </message>
    <message>
        <source>%1: нужно число попыток от %2 до %3</source>
        <translation>%1: a number of attempts from %2 to %3 is needed</translation>
    </message>
    <message>
        <source>%1 указан дважды</source>
        <translation>%1 is given twice</translation>
    </message>
    <message>
        <source>%1: не указан файл</source>
        <translation>%1: no file given</translation>
    </message>
    <message>
        <source>%1: пустое имя файла</source>
        <translation>%1: empty file name</translation>
    </message>
    <message>
        <source>%1: не указан формат (csv или excel)</source>
        <translation>%1: no format given (csv or excel)</translation>
    </message>
    <message>
        <source>%1: нужно csv или excel, а не «%2»</source>
        <translation>%1: csv or excel is needed, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1: пустое имя каталога</source>
        <translation>%1: empty folder name</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>%1 не принимает значения</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>--list не сочетается с портом: --list только перечисляет порты</source>
        <translation>--list does not go with a port: --list only lists the ports</translation>
    </message>
    <message>
        <source>--defaults не сочетается с --settings: выберите одно</source>
        <translation>--defaults does not go with --settings: choose one</translation>
    </message>
    <message>
        <source>--log-format — только вместе с --log</source>
        <translation>--log-format goes only with --log</translation>
    </message>
    <message>
        <source>не указан порт (--list покажет порты системы)</source>
        <translation>no port given (--list shows the system&apos;s ports)</translation>
    </message>
</context>
<context>
    <name>Provision::PortFollower</name>
    <message>
        <source>%1; подключение повторяется раз в секунду</source>
        <translation>%1; connecting again once a second</translation>
    </message>
    <message>
        <source>%1; подключение повторяется раз в секунду, пока сервер не ответит</source>
        <translation>%1; connecting again once a second until the server answers</translation>
    </message>
    <message>
        <source>%1: нет ответа (попытка %2 из %3), повтор через %4 мс</source>
        <translation>%1: no answer (attempt %2 of %3), trying again in %4 ms</translation>
    </message>
    <message>
        <source>%1: нет ответа (попытка %2 из %3), повтор</source>
        <translation>%1: no answer (attempt %2 of %3), trying again</translation>
    </message>
    <message>
        <source>Трекер отключён. Ожидание следующего на %1…</source>
        <translation>Tracker unplugged. Waiting for the next one on %1...</translation>
    </message>
    <message>
        <source>%1: остановка после трекера, который сейчас настраивается…</source>
        <translation>%1: stopping after the tracker being configured now...</translation>
    </message>
</context>
<context>
    <name>Provision::Ports</name>
    <message>
        <source>пустое имя порта</source>
        <translation>empty port name</translation>
    </message>
    <message>
        <source>%1 — не имя порта: номера COM — от 1 до 9999</source>
        <translation>%1 is no port name: COM numbers run from 1 to 9999</translation>
    </message>
    <message>
        <source>%1: такого устройства сейчас нет (проверьте, нет ли опечатки в пути)</source>
        <translation>%1: no such device now (check the path for a typing error)</translation>
    </message>
    <message>
        <source>%1: такого устройства сейчас нет, нет и каталога %2 (проверьте, нет ли опечатки в пути)</source>
        <translation>%1: no such device now, and no folder %2 either (check the path for a typing error)</translation>
    </message>
    <message>
        <source>%1: каталога %2 нет, и устройство там появиться не может; проверьте путь; ничего не отправлено</source>
        <translation>%1: the folder %2 does not exist, and no device can appear there; check the path; nothing was sent</translation>
    </message>
    <message>
        <source>Каталога %1 сейчас нет: новые устройства в нём будут настроены, когда он появится (проверьте, нет ли опечатки в пути)</source>
        <translation>The folder %1 does not exist now: new devices in it will be configured when it appears (check the path for a typing error)</translation>
    </message>
    <message>
        <source>Каталога %1 сейчас нет, нет и каталога %2: новые устройства в нём будут настроены, когда он появится (проверьте, нет ли опечатки в пути)</source>
        <translation>The folder %1 does not exist now, nor does the folder %2: new devices in it will be configured when it appears (check the path for a typing error)</translation>
    </message>
    <message>
        <source>--new-devices=%1: каталога %2 нет, и устройства там появиться не могут; проверьте путь; ничего не отправлено</source>
        <translation>--new-devices=%1: the folder %2 does not exist, and no devices can appear there; check the path; nothing was sent</translation>
    </message>
    <message>
        <source>порт %1 указан дважды; ничего не отправлено</source>
        <translation>port %1 is named twice; nothing was sent</translation>
    </message>
    <message>
        <source>%1 и %2 — одно устройство (%3); ничего не отправлено</source>
        <translation>%1 and %2 are one device (%3); nothing was sent</translation>
    </message>
    <message>
        <source>COM	Устройство	Описание	USB	Серийный номер	Состояние</source>
        <translation>COM	Device	Description	USB	Serial number	State</translation>
    </message>
</context>
<context>
    <name>Provision::Report</name>
    <message>
        <source>; IMEI %1 пришёл позже, через %2 мс: трекер отвечает медленнее окна ответа — чтобы его ответ засчитывался, задайте --reply-window %3</source>
        <translation>; IMEI %1 came later, after %2 ms: the tracker answers more slowly than the reply window; for its answer to count, give --reply-window %3</translation>
    </message>
    <message>
        <source>%1: нет ответа трекера за %2 мс</source>
        <translation>%1: no answer from the tracker within %2 ms</translation>
    </message>
    <message>
        <source>%1: нет ответа трекера за %2 мс; проверьте подключение</source>
        <translation>%1: no answer from the tracker within %2 ms; check the connection</translation>
    </message>
    <message>
        <source>%1: нет ответа трекера за %2 мс; проверьте подключение (%3)</source>
        <translation>%1: no answer from the tracker within %2 ms; check the connection (%3)</translation>
    </message>
    <message>
        <source>%1: ответ длиной %2 вместо %3 символов — это не IMEI: %4</source>
        <translation>%1: the answer is %2 characters long instead of %3, so it is no IMEI: %4</translation>
    </message>
    <message>
        <source>%1 (отправлено байт: %2, строка прервана)</source>
        <translation>%1 (bytes sent: %2, the line was cut short)</translation>
    </message>
    <message>
        <source>%1; ничего не отправлено</source>
        <translation>%1; nothing was sent</translation>
    </message>
    <message>
        <source>%1: %2 (отправлено байт: %3, строка прервана)</source>
        <translation>%1: %2 (bytes sent: %3, the line was cut short)</translation>
    </message>
    <message>
        <source>%1: %2; ничего не отправлено</source>
        <translation>%1: %2; nothing was sent</translation>
    </message>
</context>
</TS>
