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
</TS>
