<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>SimTracker</name>
    <message>
        <source>передано на %1 бод, а трекер слушает на %2</source>
        <translation>sent at %1 baud, but the tracker listens at %2</translation>
    </message>
    <message>
        <source>программа слушает на %1 бод, а трекер отвечает на %2</source>
        <translation>the program listens at %1 baud, but the tracker answers at %2</translation>
    </message>
    <message>
        <source>передано с %1 битами данных, а трекер принимает 8</source>
        <translation>sent with %1 data bits, but the tracker takes 8</translation>
    </message>
    <message>
        <source>передано с чётностью %1, а трекер принимает без неё</source>
        <translation>sent with parity %1, but the tracker takes none</translation>
    </message>
</context>
<context>
    <name>SimTrackerCommandLine</name>
    <message>
        <source>лишний аргумент «%1»</source>
        <translation>unexpected argument &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1: пустой путь</source>
        <translation>%1: empty path</translation>
    </message>
    <message>
        <source>%1: пустой ответ (чтобы не отвечать, есть --silent)</source>
        <translation>%1: empty answer (to answer nothing, use --silent)</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>%1 и %2: ответ может быть только один</source>
        <translation>%1 and %2: there can be only one answer</translation>
    </message>
    <message>
        <source>%1 указан дважды</source>
        <translation>%1 given twice</translation>
    </message>
    <message>
        <source>%1: не указано значение</source>
        <translation>%1: no value given</translation>
    </message>
    <message>
        <source>%1: нужно число миллисекунд от %2 до %3, а не «%4»</source>
        <translation>%1: needs a number of milliseconds from %2 to %3, not &quot;%4&quot;</translation>
    </message>
    <message>
        <source>%1: нужно число частей от %2 до %3, а не «%4»</source>
        <translation>%1: needs a number of pieces from %2 to %3, not &quot;%4&quot;</translation>
    </message>
    <message>
        <source>%1 не принимает значения</source>
        <translation>%1 takes no value</translation>
    </message>
</context>
<context>
    <name>SimTrackerMain</name>
    <message>
        <source>Запуск: velmora-simtracker [параметры]

Изображает GPS-трекер на последовательной линии: создаёт псевдотерминал (или обслуживает
устройство из --device), печатает его путь первой строкой, затем каждую принятую строку
настройки (пароль скрыт: ***) и каждый ответ.

Параметры:
  --device ПУТЬ    обслуживать это устройство вместо нового псевдотерминала.
  --imei ТЕКСТ     ответ, не пустой (по умолчанию 356938035643809; IMEI — 15 символов).
  --delay МС       пауза перед ответом, от 0 до 60000 мс (минута — намного больше окна
                   ответа любой программы; Velmora ждёт 500 мс).
  --split N        отправить ответ столькими частями, от 1 до 256 (мельче байта ответ
                   не делится, а в IMEI с CR LF 17 байтов).
  --pause МС       пауза между частями, от 0 до 60000 мс.
  --silent         ничего не отвечать.
  --echo           ответить принятой строкой.
  --crlf           добавить к IMEI CR LF.
  --garbage        ответить байтами, которые не IMEI.
  -h, --help       показать эту справку.
  --version        показать версию.

Ответ выбирается один: --silent, --echo, --crlf или --garbage. Ответ, пришедший, когда
псевдотерминал никто не держит открытым, теряется, как на настоящем порту.
Код выхода: 0 — линию закрыли (или показаны справка, версия); 1 — устройство или
псевдотерминал не открылись; 2 — ошибка в командной строке.
</source>
        <translation>Usage: velmora-simtracker [options]

Plays a GPS tracker on a serial line: creates a pseudo-terminal (or serves the device
given with --device), prints its path as the first line, then each configuration line
received (the password hidden: ***) and each answer.

Options:
  --device PATH    serve this device instead of a new pseudo-terminal.
  --imei TEXT      the answer, not empty (356938035643809 by default; an IMEI is 15
                   characters).
  --delay MS       pause before answering, from 0 to 60000 ms (a minute is far longer than
                   any program&apos;s reply window; Velmora waits 500 ms).
  --split N        send the answer in this many pieces, from 1 to 256 (an answer is not
                   split finer than a byte, and an IMEI with CR LF is 17 bytes).
  --pause MS       pause between pieces, from 0 to 60000 ms.
  --silent         answer nothing.
  --echo           answer with the line received.
  --crlf           add CR LF to the IMEI.
  --garbage        answer with bytes that are no IMEI.
  -h, --help       show this help.
  --version        show the version.

Only one answer can be chosen: --silent, --echo, --crlf or --garbage. An answer that
comes while nobody holds the pseudo-terminal open is lost, as on a real port.
Exit status: 0 — the line was closed (or the help or the version was shown); 1 — the
device or the pseudo-terminal did not open; 2 — an error on the command line.
</translation>
    </message>
    <message>
        <source>%1 (--help — справка)</source>
        <translation>%1 (--help for help)</translation>
    </message>
    <message>
        <source>псевдотерминал не создан</source>
        <translation>pseudo-terminal not created</translation>
    </message>
    <message>
        <source>принято: %1</source>
        <translation>received: %1</translation>
    </message>
    <message>
        <source>не услышано: %1</source>
        <translation>not heard: %1</translation>
    </message>
    <message>
        <source>ответ: %1</source>
        <translation>answer: %1</translation>
    </message>
    <message>
        <source>ответ потерян: порт никем не открыт</source>
        <translation>answer lost: nobody has the port open</translation>
    </message>
</context>
</TS>
