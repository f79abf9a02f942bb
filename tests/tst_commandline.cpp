#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// velmora as started from a terminal: --help and --version answer without a
// display, and without one the window is refused in one line, not by Qt's
// abort. velmora-demo, the same window, ends the same way.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void terminal_data();
    void terminal();
    void noDisplay_data();
    void noDisplay();
    void unknownOption_data();
    void unknownOption();
    void language_data();
    void language();

private:
    struct Run
    {
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        int status = -1;
        QString out, err;
    };
    // Runs a program to its end with no display named and no platform chosen
    // but the ones given; `locale` sets variables ("NAME=value") or unsets
    // them ("NAME=").
    static Run run(const QString &program, const QStringList &arguments, const QString &display,
                   const QString &platform = QString(), const QStringList &locale = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        for (const QString &setting : locale) {
            const QString name = setting.section(QLatin1Char('='), 0, 0);
            const QString value = setting.section(QLatin1Char('='), 1);
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // A platform that starts looks at the runtime directory, and says so on
        // standard error when it is not the user's alone: one of the run's own.
        QTemporaryDir runtime;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess p;
        p.setProcessEnvironment(env);
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(program, arguments);
        if (!finished.wait(60000)) {
            p.kill();
            p.waitForFinished();
            qWarning("%s did not end", qPrintable(program));
            return {};
        }
        return {p.exitStatus(), p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
};

void TestCommandLine::terminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");  // DISPLAY; WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // what standard output starts with
    QTest::addColumn<QString>("err");  // the one line on standard error, its start
    QTest::newRow("--help") << QStringList{"--help"} << QString() << 0 << "Запуск: velmora" << QString();
    QTest::newRow("-h beside Qt's options") << QStringList{"-style", "fusion", "-h"} << QString() << 0
                                            << "Запуск: velmora" << QString();
    QTest::newRow("--version") << QStringList{"--version"} << QString() << 0 << "velmora 0." << QString();
    QTest::newRow("no display") << QStringList{} << QString() << 1 << QString()
                                << "velmora: нет графического дисплея";
    QTest::newRow("a display that cannot be reached")
        << QStringList{} << QStringLiteral(":9753") << 1 << QString()
        << "velmora: окно не открыть — графический дисплей недоступен (нет связи с дисплеем :9753)";
    QTest::newRow("startup failure without a display")
        << QStringList{"--startup-failure", "каталог не создан"} << QString() << 1 << QString()
        << "velmora: каталог не создан";
    QTest::newRow("startup failure without a reason") << QStringList{"--startup-failure"} << QString() << 2
                                                      << QString() << "velmora: --startup-failure";
    // Nothing the program does not know opens the window as if it had been understood.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QString() << 2 << QString()
                                    << "velmora: неизвестный параметр --bogus";
    QTest::newRow("unknown option after Qt's") << QStringList{"-style", "fusion", "-x"} << QString() << 2
                                               << QString() << "velmora: неизвестный параметр -x";
    QTest::newRow("a word that is no option") << QStringList{"/dev/ttyUSB0"} << QString() << 2 << QString()
                                              << "velmora: лишний аргумент «/dev/ttyUSB0»";
    QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << QString() << 2 << QString()
                                                   << "velmora: -platform: не указано значение";
    // An unknown option is refused whatever else is on the line, as every program of the package does.
    QTest::newRow("--help after an unknown option")
        << QStringList{"--bogus", "--help"} << QString() << 2 << QString() << "velmora: неизвестный параметр --bogus";
    QTest::newRow("--version after an unknown option")
        << QStringList{"--bogus", "--version"} << QString() << 2 << QString() << "velmora: неизвестный параметр --bogus";
    QTest::newRow("an unknown option after --version")
        << QStringList{"--version", "--bogus"} << QString() << 2 << QString() << "velmora: неизвестный параметр --bogus";
    QTest::newRow("a word after --help")
        << QStringList{"--help", "COM1"} << QString() << 2 << QString() << "velmora: лишний аргумент «COM1»";
    QTest::newRow("an unknown option after the launcher's failure")
        << QStringList{"--startup-failure", "каталог не создан", "--bogus"} << QString() << 2 << QString()
        << "velmora: неизвестный параметр --bogus";
    QTest::newRow("--cacert without its file") << QStringList{"--cacert"} << QString() << 2 << QString()
                                               << "velmora: --cacert: не указан файл";
    // A file that holds no certificate (the test's own program) is refused before the window opens.
    QTest::newRow("--cacert with no certificate in the file")
        << QStringList{"-platform", "offscreen", "--cacert", QCoreApplication::applicationFilePath()} << QString()
        << 2 << QString()
        << QStringLiteral("velmora: --cacert: в файле «%1» нет сертификатов")
               .arg(QCoreApplication::applicationFilePath());
    QTest::newRow("a platform Qt does not have")
        << QStringList{"-platform", "nothing"} << QString() << 1 << QString()
        << "velmora: окно не открыть — нет платформы Qt «nothing» (её выбирает параметр -platform или "
           "переменная QT_QPA_PLATFORM); есть: ";
}

void TestCommandLine::terminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = run(QStringLiteral(VELMORA), arguments, display);
    QCOMPARE(r.exitStatus, QProcess::NormalExit);  // no abort
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.startsWith(out), qPrintable(r.out));
    if (err.isEmpty()) {
        QCOMPARE(r.err, QString());
    } else {
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
        // The reason alone: one line (the launcher's failure adds its own first, a
        // refusal the usage after it).
        const int lines = int(r.err.count(QLatin1Char('\n')));
        if (status == 2)
            QVERIFY2(
                lines == 2
                    && r.err.section(QLatin1Char('\n'), 1, 1).startsWith(QStringLiteral("Запуск: velmora")),
                qPrintable(r.err));
        else
            QVERIFY2(lines == 1 || (arguments.size() == 2 && lines == 2), qPrintable(r.err));
    }
}

void TestCommandLine::noDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM, unset when empty
    QTest::addColumn<QString>("display");   // DISPLAY, unset when empty
    QStringList programs{QStringLiteral(VELMORA)};
#ifdef VELMORA_DEMO
    programs.append(QStringLiteral(VELMORA_DEMO));
#endif
    for (const QString &program : programs) {
        const QByteArray name = QFileInfo(program).fileName().toUtf8();
        QTest::addRow("%s, no platform chosen", name.constData()) << program << QString() << QString();
        QTest::addRow("%s, X11 chosen", name.constData()) << program << QStringLiteral("xcb") << QString();
        QTest::addRow("%s, a display that cannot be reached", name.constData())
            << program << QString() << QStringLiteral(":9753");
    }
}

// One line in Russian that names the program, status 1: never Qt's English
// lines and its abort.
void TestCommandLine::noDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    const Run r = run(program, {}, display, platform);
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    const QString name = QFileInfo(program).fileName();
    QVERIFY2(r.err.startsWith(name + QStringLiteral(": ")), qPrintable(r.err));
    QVERIFY2(r.err.count(QLatin1Char('\n')) == 1 && r.err.endsWith(QLatin1Char('\n')), qPrintable(r.err));
    if (!display.isEmpty())
        return;  // the reason Qt gives for a display it could not reach is its own
    // Latin letters only in names: the program's, the variables' and the other programs'.
    QString words = r.err.mid(name.size());
    static const QRegularExpression names(
        QStringLiteral("\\b(WAYLAND_DISPLAY|DISPLAY|velmora-provision|Velmora)\\b"));
    words.remove(names);
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(r.err));
}

void TestCommandLine::unknownOption_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QStringList programs{QStringLiteral(VELMORA)};
#ifdef VELMORA_DEMO
    programs.append(QStringLiteral(VELMORA_DEMO));
    // The launcher's option is velmora's alone.
    QTest::newRow("velmora-demo -h --startup-failure")
        << QStringLiteral(VELMORA_DEMO) << QStringList{"-h", "--startup-failure", "x"} << "--startup-failure";
    QTest::newRow("velmora-demo --cacert")
        << QStringLiteral(VELMORA_DEMO) << QStringList{"--cacert", "ca.pem", "-h"} << "--cacert";
#endif
#ifdef VELMORA_PROVISION
    programs.append(QStringLiteral(VELMORA_PROVISION));
#endif
#ifdef VELMORA_SIMTRACKER
    programs.append(QStringLiteral(VELMORA_SIMTRACKER));
#endif
    const QList<QStringList> lines{{"--bogus", "--version"}, {"--version", "--bogus"}, {"--bogus", "--help"},
                                   {"-h", "--bogus"}};
    for (const QString &program : programs) {
        for (const QStringList &line : lines)
            QTest::addRow("%s %s", qPrintable(QFileInfo(program).fileName()), qPrintable(line.join(QLatin1Char(' '))))
                << program << line << "--bogus";
    }
}

// One command-line rule for every program of the package: an unknown option
// is refused, named, with status 2, whatever else is on the line.
void TestCommandLine::unknownOption()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const Run r = run(program, arguments, QString());
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    const QString name = QFileInfo(program).fileName();
    QVERIFY2(r.err.startsWith(name + QStringLiteral(": неизвестный параметр ") + named), qPrintable(r.err));
}

void TestCommandLine::language_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");  // DISPLAY; unset when empty
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");  // what standard output, or else standard error, starts with
    QTest::addColumn<QString>("second");  // its second line's start (a refusal's usage line); empty: not checked

    // English by LANGUAGE (which Qt reads first), or by the locale with no LANGUAGE; Russian
    // by a Russian locale, and for one the program has no catalogue of.
    const QStringList english{"LANGUAGE=en", "LC_ALL=C.UTF-8"};
    const QStringList englishLocale{"LANGUAGE=", "LC_ALL=en_US.UTF-8"};
    const QStringList russianLocale{"LANGUAGE=", "LC_ALL=ru_RU.UTF-8"};
    const QStringList germanLocale{"LANGUAGE=", "LC_ALL=de_DE.UTF-8"};
    const QString velmora = QStringLiteral(VELMORA);
    auto row = [](const char *name, const QString &program, const QStringList &arguments, const QStringList &locale,
                  int status, const QString &text, const QString &second = QString(),
                  const QString &display = QString()) {
        QTest::newRow(name) << program << arguments << display << locale << status << text << second;
    };
    row("velmora --help, English", velmora, {"--help"}, english, 0, "Usage: velmora [--cacert FILE] [Qt options]");
    row("velmora --help, English locale", velmora, {"--help"}, englishLocale, 0, "Usage: velmora [--cacert FILE]");
    row("velmora --help, Russian locale", velmora, {"--help"}, russianLocale, 0,
        "Запуск: velmora [--cacert ФАЙЛ] [параметры Qt]");
    row("velmora --help, a locale without a catalogue", velmora, {"--help"}, germanLocale, 0, "Запуск: velmora");
    row("velmora refuses, English", velmora, {"--bogus"}, english, 2,
        "velmora: unknown option --bogus (--help for help)", "Usage: velmora");
    row("velmora refuses, English locale", velmora, {"/dev/ttyUSB0"}, englishLocale, 2,
        "velmora: unexpected argument \"/dev/ttyUSB0\": velmora takes neither files nor ports (--help for help)",
        "Usage: velmora");
    row("velmora refuses, Russian locale", velmora, {"--bogus"}, russianLocale, 2,
        "velmora: неизвестный параметр --bogus (--help — справка)", "Запуск: velmora");
    row("velmora refuses --cacert without a file, English", velmora, {"--cacert"}, english, 2,
        "velmora: --cacert: no file given (--help for help)", "Usage: velmora");
    row("velmora without a display, English", velmora, {}, english, 1,
        "velmora: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set): start Velmora in a "
        "graphical session; without a window, velmora-provision configures the tracker");
    row("velmora without a display, Russian locale", velmora, {}, russianLocale, 1,
        "velmora: нет графического дисплея (не заданы DISPLAY и WAYLAND_DISPLAY)");
    row("velmora with a display that cannot be reached, English", velmora, {}, english, 1,
        "velmora: cannot open the window — the graphical display cannot be reached (no connection to display "
        ":9753)",
        QString(), ":9753");
    row("velmora with a platform Qt does not have, English", velmora, {"-platform", "nothing"}, english, 1,
        "velmora: cannot open the window — there is no Qt platform \"nothing\" (chosen by the -platform option "
        "or the QT_QPA_PLATFORM variable); there are: ");
#ifdef VELMORA_DEMO
    const QString demo = QStringLiteral(VELMORA_DEMO);
    row("velmora-demo --help, English", demo, {"--help"}, english, 0, "Usage: velmora-demo [Qt options]");
    row("velmora-demo --help, Russian locale", demo, {"--help"}, russianLocale, 0,
        "Запуск: velmora-demo [параметры Qt]");
    row("velmora-demo refuses, English", demo, {"--startup-failure", "x"}, english, 2,
        "velmora-demo: unknown option --startup-failure (--help for help)", "Usage: velmora-demo");
    row("velmora-demo without a display, English", demo, {}, english, 1, "velmora-demo: no graphical display");
#endif
#ifdef VELMORA_SIMTRACKER
    const QString simtracker = QStringLiteral(VELMORA_SIMTRACKER);
    row("velmora-simtracker --help, English", simtracker, {"--help"}, english, 0,
        "Usage: velmora-simtracker [options]");
    row("velmora-simtracker --help, Russian locale", simtracker, {"--help"}, russianLocale, 0,
        "Запуск: velmora-simtracker [параметры]");
    row("velmora-simtracker refuses, English locale", simtracker, {"--delay", "6OO"}, englishLocale, 2,
        "velmora-simtracker: --delay: needs a number of milliseconds from 0 to 60000, not \"6OO\" (--help for "
        "help)",
        "Usage: velmora-simtracker");
    row("velmora-simtracker refuses, Russian locale", simtracker, {"--split", "0"}, russianLocale, 2,
        "velmora-simtracker: --split: нужно число частей от 1 до 256, а не «0» (--help — справка)",
        "Запуск: velmora-simtracker");
#endif
}

// Every word a program says on the terminal follows the locale: English
// where it asks for it, whole (no Russian left in it), Russian otherwise.
void TestCommandLine::language()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QStringList, locale);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, second);
    const Run r = run(program, arguments, display, QString(), locale);
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.status, status);
    const QString said = status == 0 ? r.out : r.err;
    QVERIFY2(said.startsWith(text), qPrintable(said));
    if (!second.isEmpty())
        QVERIFY2(said.section(QLatin1Char('\n'), 1, 1).startsWith(second), qPrintable(said));
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    if (locale.contains(QStringLiteral("LANGUAGE=en")) || locale.contains(QStringLiteral("LC_ALL=en_US.UTF-8")))
        QVERIFY2(!(r.out + r.err).contains(cyrillic), qPrintable(r.out + r.err));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
