/*
 * Builds a MainWindow over a Bench with one port at COM1 before each test and checks the window
 * against fixed expectations. These cover each control's parent, shown text and tooltip, the fixed
 * size and icon, fonts, colours and cursors, and the tab order. They also check that Enter and
 * Escape press no button, and the per-box editing rules, which decide both what a box shows and
 * what reaches workingValues. cleanup destroys the window first, then the Bench and WorkDir, and
 * restores the default locale that commaLocale changes. Some tests replace the window to build it
 * without ports or under an installed translator.
 */
#include "fixture.h"

#include "settings/language.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>

// The window as built: its controls, the limits and states, the editing rules.
// Where the controls sit and whether their texts fit is tst_layout's.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void frame();
    void looks();
    void tabChain_data();
    void tabChain();
    void enterAndEscapePressNothing();
    void portBoxTakesFiveCharacters();
    void imeiBoxIsDisplayOnly();
    void handCursorOverLinkOnly();

    void editingRules_data();
    void editingRules();
    void commaLocale_data();
    void commaLocale();
    void language_data();
    void language();

private:
    // Looks a control up by objectName and ends the whole run with qFatal when it is absent, so
    // callers use the pointer without a check.
    template <class W> W *find(const char *name)
    {
        W *w = form->findChild<W *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // The buffer from qPrintable lives until the end of this full expression, which covers the
    // lookup.
    QLineEdit *box(const QString &name) { return find<QLineEdit>(qPrintable(name)); }

    // Made in this order in init and reset in reverse in cleanup, so the window is always
    // destroyed first.
    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<Bench> bench;
    std::unique_ptr<MainWindow> form;
};

void TestWindow::init()
{
    dir = std::make_unique<WorkDir>();
    bench = std::make_unique<Bench>();
    // COM1 exists in every test, which is why the selector shows COM1 and holds exactly one item.
    QVERIFY(bench->add(1));
    form = std::make_unique<MainWindow>(bench->ports);
}

void TestWindow::cleanup()
{
    form.reset();
    bench.reset();
    dir.reset();
    // commaLocale sets the default locale for the whole process. Restoring C here gives later
    // tests point-separated number parsing again.
    QLocale::setDefault(QLocale::c());
}

// One row per control: its objectName, its parent's objectName (MainWindow for direct children),
// the text it shows and its tooltip, where empty means none. The texts are defaults, since each
// test starts in an empty WorkDir.
void TestWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");

    // The row name is also the control's objectName, so each name may appear only once.
    auto row = [](const char *name, const char *container, const QString &text, const char *tip) {
        QTest::newRow(name) << name << container << text << tip;
    };
    row("outerGroup", "MainWindow", "Tavrio", "");
    row("serverGroup", "outerGroup", "Server", "");
    row("serverAddressBox", "serverGroup", "203.0.113.10", "Enter IP adres of server");
    row("serverPortLabel", "serverGroup", "port", "");
    row("serverPortBox", "serverGroup", "7777", "Server active PORT");
    row("gsmGroup", "outerGroup", "GSMsettings", "");
    row("phone1Label", "gsmGroup", "#1", "");
    row("phone1Box", "gsmGroup", "111111111", "First Dialed Number");
    row("phone2Label", "gsmGroup", "#2", "");
    row("phone2Box", "gsmGroup", "222222222", "Second Dialed Number");
    row("phone3Label", "gsmGroup", "#3", "");
    row("phone3Box", "gsmGroup", "333333333", "Third Dialed Number");
    row("gprsGroup", "outerGroup", "GPRSsettings", "");
    row("apnLabel", "gprsGroup", "APN:", "");
    row("apnBox", "gprsGroup", "internet", "Enter APN GSM provider");
    row("loginLabel", "gprsGroup", "Login", "");
    row("loginBox", "gprsGroup", "kvtm", "Enter GPRS Login name");
    row("passwordLabel", "gprsGroup", "Password", "");
    row("passwordBox", "gprsGroup", "kvtm", "Enter GPRS Password");
    row("commandsGroup", "outerGroup", "MainCommands", "");
    row("portSelector", "commandsGroup", "COM1", "Select COM Port");
    row("saveButton", "commandsGroup", "Save", "Save Settings To Tracker");
    row("exitButton", "commandsGroup", "Exit", "");
    row("imeiGroup", "commandsGroup", "IMEI", "");
    row("imeiBox", "imeiGroup", "XXXXXXXXXXXXXXX", "IMEI number");
    row("webLink", "commandsGroup", MainWindow::WebAddress, "");
}

void TestWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QString, text);
    QFETCH(QString, tip);

    QWidget *w = form->findChild<QWidget *>(name);
    QVERIFY(w);
    // Direct children are reported as MainWindow, so the table does not depend on the window's own
    // objectName.
    const QString parent = w->parentWidget() == form.get() ? QStringLiteral("MainWindow")
                                                           : w->parentWidget()->objectName();
    QCOMPARE(parent, container);
    QCOMPARE(w->toolTip(), tip);
    QString shown;
    // Each widget kind shows its text through its own getter. A control of any other kind leaves
    // shown empty, which matches only an empty expected text.
    if (auto *g = qobject_cast<QGroupBox *>(w))
        shown = g->title();
    else if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        shown = e->text();
    else if (auto *b = qobject_cast<QPushButton *>(w))
        shown = b->text();
    else if (auto *c = qobject_cast<QComboBox *>(w))
        shown = c->currentText();
    QCOMPARE(shown, text);
    // Label and button texts are returned with any ampersand as written, so a caption given an
    // access key fails here.
    QVERIFY2(!shown.contains(QLatin1Char('&')), "no access keys");
    QVERIFY(w->isEnabled());
}

void TestWindow::frame()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Velmora"));
    // Equal minimum and maximum sizes fix the window at 365 by 249. The maximize button must also
    // be absent.
    QCOMPARE(form->minimumSize(), QSize(365, 249));
    QCOMPARE(form->maximumSize(), QSize(365, 249));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    // The icon must provide 16, 32 and 48 pixel squares, and a failure prints the missing size.
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    for (int s : {16, 32, 48})
        QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString::number(s)));
}

void TestWindow::looks()
{
    QLineEdit *imei = box("imeiBox");
    QCOMPARE(imei->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(imei->font().pointSize(), 9);
    // The IMEI box's background must equal the Window colour of the palette the application uses
    // for QMenuBar.
    QCOMPARE(imei->palette().color(QPalette::Base),
             QApplication::palette("QMenuBar").color(QPalette::Window));

    auto *link = find<QLabel>("webLink");
    QCOMPARE(link->font().family(), QStringLiteral("Arial"));
    QCOMPARE(link->font().pointSizeF(), 9.75);
    QVERIFY(link->font().underline());
    QCOMPARE(link->font().weight(), QFont::Normal);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // The password is echoed as plain text, not masked.
    QCOMPARE(box("passwordBox")->echoMode(), QLineEdit::Normal);
}

void TestWindow::tabChain_data()
{
    QTest::addColumn<bool>("withPorts");
    QTest::newRow("a port listed") << true;
    QTest::newRow("no port: the selector is passed over") << false;
}

void TestWindow::tabChain()
{
    QFETCH(bool, withPorts);
    // An empty PortMap gives a disabled selector, which Tab then skips.
    if (!withPorts)
        form = std::make_unique<MainWindow>(PortMap());
    form->show();
    // Focus only moves with Tab once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    // Expected focus order after the window is shown, starting at the server address box.
    QStringList chain{"serverAddressBox", "serverPortBox", "phone1Box", "phone2Box", "phone3Box", "apnBox",
                      "loginBox", "passwordBox", "saveButton", "exitButton", "portSelector", "imeiBox",
                      "webLink"};
    if (!withPorts)
        chain.removeOne("portSelector");
    auto focused = [] {
        QWidget *w = QApplication::focusWidget();
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();  // the selector's own edit field stands for the selector
        return w ? w->objectName() : QString();
    };
    QCOMPARE(focused(), chain.first());
    // The loop presses Tab size times, so i % size sends the last press back to chain.first().
    // With 13 entries, press 13 expects index 0.
    for (int i = 1; i <= chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), chain.at(i % chain.size()));
    }
    // Focus starts at chain.first() after the wrap. Each Backtab steps back one entry, 12, 11 and
    // so on down to 0, ending where it began.
    for (int i = chain.size() - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focused(), chain.at(i));
    }
}

void TestWindow::enterAndEscapePressNothing()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QSignalSpy save(find<QPushButton>("saveButton"), &QPushButton::clicked);
    QSignalSpy exit(find<QPushButton>("exitButton"), &QPushButton::clicked);
    // Presses Return, Enter and Escape on every enabled focusable child, including the selector's
    // own edit field that findChildren also returns.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
            continue;
        if (w->objectName() == QLatin1String("webLink"))
            continue;  // the link opens its page on Return and Enter (tst_components)
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter);
        QTest::keyClick(w, Qt::Key_Escape);
    }
    QCOMPARE(save.count(), 0);
    QCOMPARE(exit.count(), 0);
    QVERIFY(form->isVisible());
    QCOMPARE(find<QComboBox>("portSelector")->count(), 1);  // Enter adds nothing to the port list
}

// Typing stops at five characters, and a paste past the limit is refused whole. setText is not cut
// at five; the value rule turns 123456 into 65535.
void TestWindow::portBoxTakesFiveCharacters()
{
    QLineEdit *port = box("serverPortBox");
    port->selectAll();
    QTest::keyClicks(port, "123456");
    QCOMPARE(port->text(), QStringLiteral("12345"));
    QCOMPARE(form->workingValues().serverPort, QStringLiteral("12345"));

    QApplication::clipboard()->setText(QStringLiteral("8080"));
    port->selectAll();
    QTest::keySequence(port, QKeySequence::Paste);
    QCOMPARE(port->text(), QStringLiteral("8080"));
    QApplication::clipboard()->setText(QStringLiteral("123456"));
    QTest::keySequence(port, QKeySequence::Paste);
    QCOMPARE(port->text(), QStringLiteral("8080"));  // the paste would make six: refused

    // A text the program puts there is taken whole, then the rule runs on it.
    port->setText(QStringLiteral("123456"));
    QCOMPARE(port->text(), QStringLiteral("65535"));
}

// Keys change nothing, yet the text can still be selected and copied.
void TestWindow::imeiBoxIsDisplayOnly()
{
    QLineEdit *imei = box("imeiBox");
    imei->setFocus();
    QTest::keyClicks(imei, "123");
    QTest::keyClick(imei, Qt::Key_Backspace);
    QTest::keyClick(imei, Qt::Key_Delete);
    QCOMPARE(imei->text(), QStringLiteral("XXXXXXXXXXXXXXX"));
    imei->selectAll();
    QCOMPARE(imei->selectedText(), QStringLiteral("XXXXXXXXXXXXXXX"));
    QApplication::clipboard()->clear();
    QTest::keySequence(imei, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("XXXXXXXXXXXXXXX"));
}

// Only the web link has a bitmap cursor, 32 by 32 with its hot spot at 12,1.
void TestWindow::handCursorOverLinkOnly()
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        const bool link = w->objectName() == QLatin1String("webLink");
        QCOMPARE(w->cursor().shape() == Qt::BitmapCursor, link);
        if (link) {
            QCOMPARE(w->cursor().hotSpot(), QPoint(12, 1));
            QCOMPARE(w->cursor().pixmap().size(), QSize(32, 32));
        }
        // Every edit box shows the text cursor, the read-only IMEI box too.
        if (qobject_cast<QLineEdit *>(w))
            QVERIFY2(w->cursor().shape() == Qt::IBeamCursor, qPrintable(w->objectName()));
    }
}

// Each row sets a box's text and caret, types keys, then checks the shown text, the matching
// working value and the caret. Shown and value differ only for APN, login and password, whose
// leading blanks are displayed but left out of the value.
void TestWindow::editingRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");  // \b is Backspace
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("caretAfter");

    // Phone boxes drop a blank typed at the front at once, and the caret stays at 0. Blanks inside
    // or at the end stay in both text and value.
    QTest::newRow("number: blank at the start goes at once") << "phone1Box" << "123" << 0 << " " << "123" << "123" << 0;
    QTest::newRow("number: blanks inside stay") << "phone2Box" << "123" << 1 << " " << "1 23" << "1 23" << 2;
    QTest::newRow("number: blank at the end stays") << "phone3Box" << "123" << 3 << " " << "123 " << "123 " << 4;
    QTest::newRow("APN: leading blank shown, not kept") << "apnBox" << "internet" << 0 << " " << " internet" << "internet" << 1;
    QTest::newRow("login: leading blank shown, not kept") << "loginBox" << "kvtm" << 0 << "  " << "  kvtm" << "kvtm" << 2;
    QTest::newRow("password: leading blank shown, not kept") << "passwordBox" << "pw" << 0 << " " << " pw" << "pw" << 1;
    QTest::newRow("server: leading blank goes") << "serverAddressBox" << "10.0.0.1" << 0 << " " << "10.0.0.1" << "10.0.0.1" << 0;
    QTest::newRow("port: letter after digits goes") << "serverPortBox" << "80" << 2 << "a" << "80" << "80" << 2;
    // Deleting every digit leaves 0 in the box, with the caret after it at 1.
    QTest::newRow("port: emptied box holds 0") << "serverPortBox" << "7777" << 4 << "\b\b\b\b" << "0" << "0" << 1;
    QTest::newRow("port: typing after emptying") << "serverPortBox" << "77" << 2 << "\b\b8080" << "8080" << "8080" << 4;
    // Typing 0 after 7000 would make 70000, above the highest, so the box shows 65535 and the
    // caret sits at its end, 5.
    QTest::newRow("port: fifth digit above the highest") << "serverPortBox" << "7000" << 4 << "0" << "65535" << "65535" << 5;
    // A zero typed in front is removed at once, so 80 stays and the caret stays at 0.
    QTest::newRow("port: zero in front goes") << "serverPortBox" << "80" << 0 << "0" << "80" << "80" << 0;
    QTest::newRow("port: minus stays") << "serverPortBox" << "5" << 0 << "-" << "-5" << "-5" << 1;
}

void TestWindow::editingRules()
{
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, value);
    QFETCH(int, caretAfter);

    QLineEdit *edit = box(name);
    edit->setText(before);
    edit->setCursorPosition(caret);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
    // Listed in the working values' field order, so indexOf picks the field that belongs to the
    // box.
    const QStringList names{"phone1Box", "phone2Box", "phone3Box", "apnBox", "serverAddressBox", "serverPortBox", "loginBox", "passwordBox"};
    QCOMPARE(form->workingValues().toList().at(names.indexOf(name)), value);
    QCOMPARE(edit->cursorPosition(), caretAfter);
}

// The port box reads an inserted number in the default locale. Under en_US, 12.50 keeps 12.5.
// Under de_DE the same text becomes 12, while a whole number like 8080 is unchanged.
void TestWindow::commaLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("port");
    QTest::newRow("point locale") << "en_US" << "12.50" << "12.5";
    QTest::newRow("comma locale: 12,5 is read back as 12") << "de_DE" << "12.50" << "12";
    QTest::newRow("comma locale, whole number") << "de_DE" << "8080" << "8080";
}

void TestWindow::commaLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, pasted);
    QFETCH(QString, port);
    QLocale::setDefault(QLocale(locale));
    QLineEdit *edit = box("serverPortBox");
    edit->selectAll();
    // insert replaces the selected text, as a paste does.
    edit->insert(pasted);
    QCOMPARE(edit->text(), port);
    QCOMPARE(form->workingValues().serverPort, port);
}

// The window in the operator's language: the names it gives assistive
// technology and its connection error are translated, the captions and
// tooltips it has always shown are not.
void TestWindow::language_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("connectionError");
    QTest::addColumn<QStringList>("names");  // server address box, port selector's field, IMEI box, link
    // Each row expects the connection error word for word and four accessible names, in the order
    // noted on the names column.
    QTest::newRow("Russian: as written")
        << QStringLiteral("ru")
        << QStringLiteral("Нет связи, проверьте подключение устройства. Номер \u0421\u041e\u041c-порта не должен быть "
                          "более 9")
        << QStringList{"Адрес сервера", "COM-порт", "IMEI трекера", "Сайт velmora.example"};
    QTest::newRow("English")
        << QStringLiteral("en")
        << QStringLiteral("No connection. Check that the device is connected. The COM port number must not be "
                          "greater than 9")
        << QStringList{"Server address", "COM port", "Tracker's IMEI", "velmora.example website"};
}

void TestWindow::language()
{
    QFETCH(QString, language);
    QFETCH(QString, connectionError);
    QFETCH(QStringList, names);
    // Installed before the window is rebuilt below, since the window takes its texts when it is
    // constructed.
    Language::installProgramTexts(language);
    const auto uninstall = qScopeGuard([] {
        // A deleted translator is removed from the application: the next test reads Russian again.
        qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator *>());
    });
    form = std::make_unique<MainWindow>(bench->ports);  // made in that language

    QCOMPARE((QStringList{box("serverAddressBox")->accessibleName(),
                          find<QComboBox>("portSelector")->lineEdit()->accessibleName(),
                          box("imeiBox")->accessibleName(), find<QLabel>("webLink")->accessibleName()}),
             names);
    // The caption, the tooltip and the button text stay the same whatever the language.
    QCOMPARE(find<QGroupBox>("serverGroup")->title(), QStringLiteral("Server"));
    QCOMPARE(box("serverAddressBox")->toolTip(), QStringLiteral("Enter IP adres of server"));
    QCOMPARE(find<QPushButton>("saveButton")->text(), QStringLiteral("Save"));

    // A tracker that never answers makes Save end in the connection error. The test waits up to
    // ten seconds for replyJudged.
    SimTracker::Options silent;
    silent.reply = SimTracker::Reply::Silence;
    bench->at(1)->setOptions(silent);
    MessageCatcher messages;
    QSignalSpy judged(form.get(), &MainWindow::replyJudged);
    find<QPushButton>("saveButton")->click();
    QVERIFY(judged.wait(10000));
    // Exactly one message, whose text must equal the expected translation in full.
    QCOMPARE(messages.seen.size(), 1);
    QCOMPARE(messages.seen.at(0).text, connectionError);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
