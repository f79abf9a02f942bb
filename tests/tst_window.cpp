#include "fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

// The window as built: the layout table, the limits and states, the editing rules.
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

private:
    template <class W> W *find(const char *name)
    {
        W *w = form->findChild<W *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QLineEdit *box(const QString &name) { return find<QLineEdit>(qPrintable(name)); }

    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<Bench> bench;
    std::unique_ptr<Form1> form;
};

void TestWindow::init()
{
    dir = std::make_unique<WorkDir>();
    bench = std::make_unique<Bench>();
    QVERIFY(bench->add(1));
    form = std::make_unique<Form1>(bench->ports);
}

void TestWindow::cleanup()
{
    form.reset();
    bench.reset();
    dir.reset();
    QLocale::setDefault(QLocale::c());
}

void TestWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");  // left, top, width, height
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");

    auto row = [](const char *name, const char *container, int l, int t, int w, int h,
                  const QString &text, const char *tip) {
        QTest::newRow(name) << name << container << QRect(l, t, w, h) << text << tip;
    };
    row("Frame1", "Form1", 0, 60, 5475, 3735, "Tavrio", "");
    row("Frame2", "Frame1", 60, 180, 2055, 1335, "Server", "");
    row("Text4", "Frame2", 240, 300, 1635, 315, "203.0.113.10", "Enter IP adres of server");
    row("Label2", "Frame2", 720, 900, 375, 255, "port", "");
    row("Text5", "Frame2", 1140, 840, 795, 315, "7777", "Server active PORT");
    row("Frame3", "Frame1", 60, 1560, 2055, 2055, "GSMsettings", "");
    row("Label4", "Frame3", 120, 360, 375, 255, "#1", "");
    row("Text1Num", "Frame3", 420, 300, 1515, 315, "111111111", "First Dialed Number");
    row("Label5", "Frame3", 120, 780, 375, 255, "#2", "");
    row("Text2Num", "Frame3", 420, 720, 1515, 315, "222222222", "Second Dialed Number");
    row("Label6", "Frame3", 120, 1200, 375, 255, "#3", "");
    row("Text3Num", "Frame3", 420, 1140, 1515, 315, "333333333", "Third Dialed Number");
    row("Frame4", "Frame1", 2160, 180, 3255, 1695, "GPRSsettings", "");
    row("Label7", "Frame4", 120, 300, 435, 255, "APN:", "");
    row("Text1", "Frame4", 600, 240, 2535, 315, "internet", "Enter APN GSM provider");
    row("Label8", "Frame4", 1260, 780, 435, 255, "Login", "");
    row("Text2", "Frame4", 1740, 720, 1395, 315, "kvtm", "Enter GPRS Login name");
    row("Label9", "Frame4", 960, 1260, 735, 255, "Password", "");
    row("Text3", "Frame4", 1740, 1200, 1395, 315, "kvtm", "Enter GPRS Password");
    row("Frame5", "Frame1", 2160, 1920, 3255, 1695, "MainCommands", "");
    row("Combo1", "Frame5", 120, 240, 975, 315, "COM1", "Select COM Port");
    row("Command2", "Frame5", 2340, 300, 795, 315, "Save", "Save Settings To Tracker");
    row("Command3", "Frame5", 2340, 960, 795, 315, "Exit", "");
    row("Frame6", "Frame5", 60, 600, 1995, 675, "IMEI", "");
    row("TextIMEI", "Frame6", 120, 240, 1755, 315, "XXXXXXXXXXXXXXX", "IMEI number");
    row("Label10", "Frame5", 180, 1320, 1515, 255, Form1::WebAddress, "");
}

void TestWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(QString, tip);

    QWidget *w = form->findChild<QWidget *>(name);
    QVERIFY(w);
    const QString parent = w->parentWidget() == form.get() ? QStringLiteral("Form1")
                                                           : w->parentWidget()->objectName();
    QCOMPARE(parent, container);
    QCOMPARE(w->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    QCOMPARE(w->toolTip(), tip);
    QString shown;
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
    QVERIFY2(!shown.contains(QLatin1Char('&')), "no access keys");
    QVERIFY(w->isEnabled());
}

void TestWindow::frame()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Velmora"));
    QCOMPARE(form->minimumSize(), QSize(365, 249));
    QCOMPARE(form->maximumSize(), QSize(365, 249));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    for (int s : {16, 32, 48})
        QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString::number(s)));
}

void TestWindow::looks()
{
    QLineEdit *imei = box("TextIMEI");
    QCOMPARE(imei->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(imei->font().pointSize(), 9);
    QCOMPARE(imei->palette().color(QPalette::Base),
             QApplication::palette("QMenuBar").color(QPalette::Window));

    auto *link = find<QLabel>("Label10");
    QCOMPARE(link->font().family(), QStringLiteral("Arial"));
    QCOMPARE(link->font().pointSizeF(), 9.75);
    QVERIFY(link->font().underline());
    QCOMPARE(link->font().weight(), QFont::Normal);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    QCOMPARE(box("Text3")->echoMode(), QLineEdit::Normal);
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
    if (!withPorts)
        form = std::make_unique<Form1>(PortMap());
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    QStringList chain{"Text4", "Text5", "Text1Num", "Text2Num", "Text3Num", "Text1",
                      "Text2", "Text3", "Command2", "Command3", "Combo1", "TextIMEI"};
    if (!withPorts)
        chain.removeOne("Combo1");
    auto focused = [] {
        QWidget *w = QApplication::focusWidget();
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();  // the selector's own edit field stands for the selector
        return w ? w->objectName() : QString();
    };
    QCOMPARE(focused(), chain.first());
    for (int i = 1; i <= chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), chain.at(i % chain.size()));
    }
    for (int i = chain.size() - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focused(), chain.at(i));
    }
}

void TestWindow::enterAndEscapePressNothing()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QSignalSpy save(find<QPushButton>("Command2"), &QPushButton::clicked);
    QSignalSpy exit(find<QPushButton>("Command3"), &QPushButton::clicked);
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
            continue;
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter);
        QTest::keyClick(w, Qt::Key_Escape);
    }
    QCOMPARE(save.count(), 0);
    QCOMPARE(exit.count(), 0);
    QVERIFY(form->isVisible());
    QCOMPARE(find<QComboBox>("Combo1")->count(), 1);  // Enter adds nothing to the port list
}

void TestWindow::portBoxTakesFiveCharacters()
{
    QLineEdit *port = box("Text5");
    port->selectAll();
    QTest::keyClicks(port, "123456");
    QCOMPARE(port->text(), QStringLiteral("12345"));
    QCOMPARE(form->workingValues().MyPort, QStringLiteral("12345"));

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

void TestWindow::imeiBoxIsDisplayOnly()
{
    QLineEdit *imei = box("TextIMEI");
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

void TestWindow::handCursorOverLinkOnly()
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        const bool link = w->objectName() == QLatin1String("Label10");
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

void TestWindow::editingRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");  // \b is Backspace
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("caretAfter");

    QTest::newRow("number: blank at the start goes at once") << "Text1Num" << "123" << 0 << " " << "123" << "123" << 0;
    QTest::newRow("number: blanks inside stay") << "Text2Num" << "123" << 1 << " " << "1 23" << "1 23" << 2;
    QTest::newRow("number: blank at the end stays") << "Text3Num" << "123" << 3 << " " << "123 " << "123 " << 4;
    QTest::newRow("APN: leading blank shown, not kept") << "Text1" << "internet" << 0 << " " << " internet" << "internet" << 1;
    QTest::newRow("login: leading blank shown, not kept") << "Text2" << "kvtm" << 0 << "  " << "  kvtm" << "kvtm" << 2;
    QTest::newRow("password: leading blank shown, not kept") << "Text3" << "pw" << 0 << " " << " pw" << "pw" << 1;
    QTest::newRow("server: leading blank goes") << "Text4" << "10.0.0.1" << 0 << " " << "10.0.0.1" << "10.0.0.1" << 0;
    QTest::newRow("port: letter after digits goes") << "Text5" << "80" << 2 << "a" << "80" << "80" << 2;
    QTest::newRow("port: emptied box holds 0") << "Text5" << "7777" << 4 << "\b\b\b\b" << "0" << "0" << 1;
    QTest::newRow("port: typing after emptying") << "Text5" << "77" << 2 << "\b\b8080" << "8080" << "8080" << 4;
    QTest::newRow("port: fifth digit above the highest") << "Text5" << "7000" << 4 << "0" << "65535" << "65535" << 5;
    QTest::newRow("port: zero in front goes") << "Text5" << "80" << 0 << "0" << "80" << "80" << 0;
    QTest::newRow("port: minus stays") << "Text5" << "5" << 0 << "-" << "-5" << "-5" << 1;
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
    const QStringList names{"Text1Num", "Text2Num", "Text3Num", "Text1", "Text4", "Text5", "Text2", "Text3"};
    QCOMPARE(form->workingValues().toList().at(names.indexOf(name)), value);
    QCOMPARE(edit->cursorPosition(), caretAfter);
}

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
    QLineEdit *edit = box("Text5");
    edit->selectAll();
    edit->insert(pasted);
    QCOMPARE(edit->text(), port);
    QCOMPARE(form->workingValues().MyPort, port);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
