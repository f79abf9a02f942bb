<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>Demo</name>
    <message>
        <source>трекер: принято: %1</source>
        <translation>tracker: received: %1</translation>
    </message>
    <message>
        <source>трекер: не услышано: %1</source>
        <translation>tracker: not heard: %1</translation>
    </message>
    <message>
        <source>трекер: ответ: %1</source>
        <translation>tracker: answer: %1</translation>
    </message>
</context>
<context>
    <name>DemoMain</name>
    <message>
        <source>Запуск: velmora-demo [параметры Qt]

Открывает окно Velmora, в котором COM1 — имитатор трекера: кнопка Save
настраивает его, как настоящий трекер, без оборудования и без группы dialout.
Файл настроек — Quorvel.ini в текущем каталоге, как у velmora.

Параметры:
  -h, --help   показать эту справку.
  --version    показать версию.

Параметры Qt (-platform ИМЯ, -style ИМЯ и другие) передаются Qt; любой
другой параметр — ошибка (код выхода 2), что бы ещё ни стояло в строке.
</source>
        <translation>Usage: velmora-demo [Qt options]

Opens the Velmora window with a simulated tracker on COM1: the Save button configures
it as it would a real tracker, with no hardware and no dialout group.
The settings file is Quorvel.ini in the current folder, as for velmora.

Options:
  -h, --help   show this help.
  --version    show the version.

Qt options (-platform NAME, -style NAME and others) are passed to Qt; any other
option is an error (exit status 2), whatever else is on the line.
</translation>
    </message>
    <message>
        <source>не удалось создать имитатор трекера: %1</source>
        <translation>could not create the simulated tracker: %1</translation>
    </message>
</context>
</TS>
