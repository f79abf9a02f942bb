/*
 * Drives the main window's web link and the address box through Qt Test. In init, a UrlCatcher is
 * registered as the https handler, so every URL the desktop is asked to open lands in its list
 * instead of a browser. The link test then checks that each way of activating the link opens
 * exactly one address, and that clicks elsewhere open nothing. The IPAddressBox tests set text and
 * read back the packed number, the dotted string, each field and the signals. They also type and
 * paste real key events into a shown window and check that the box keeps its fixed size.
 */
#include "app/mainwindow.h"
#include "tests/support/messagecatcher.h"
#include "workdir.h"

#include "components/ipaddressbox.h"
#include "components/openwebpage.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

// Receives the addresses that the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they were opened, one entry per call; init empties it so each test counts
    // only its own opens.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name "open" given in init, so it has to stay a slot
    // taking a const QUrl reference.
    void open(const QUrl &url) { opened.append(url); }
};

class TestComponents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linkOpensTheMakersPage_data();
    void linkOpensTheMakersPage();
    void openWebPageIsSilentOnFailure();

    void addressSetAndGet_data();
    void addressSetAndGet();
    void addressAsLongRoundTrip_data();
    void addressAsLongRoundTrip();
    void emptyBoxReadsZero();
    void typing_data();
    void typing();
    void pasteFillsAllFields();
    void sizeSnapsBack();
    void usableInAWindowOfOnesOwn();

private:
    // One catcher serves every test; it is cleared and registered again before each one.
    UrlCatcher catcher;
};

void TestComponents::init()
{
    catcher.opened.clear();
    // From here on, every https URL passed to QDesktopServices::openUrl goes to catcher.open.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
}

// The handler is removed after each test so that later code never calls into the catcher.
void TestComponents::cleanup() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

void TestComponents::linkOpensTheMakersPage_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a click") << "click";
    QTest::newRow("Return") << "Return";
    QTest::newRow("Enter on the keypad") << "Enter";
    QTest::newRow("Space") << "Space";
    QTest::newRow("assistive technology's Press") << "Press";
}

void TestComponents::linkOpensTheMakersPage()
{
    QFETCH(QString, how);
    WorkDir dir;
    MainWindow form{PortMap()};
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *link = form.findChild<QLabel *>(QStringLiteral("webLink"));
    // Noted before any click so the click row can prove that clicking the link leaves the focus
    // where it was.
    QWidget *focused = QApplication::focusWidget();
    // Clicks on the other labels and on the frames open nothing, and no
    // other label takes the focus.
    for (QWidget *w : form.findChildren<QWidget *>()) {
        // The link itself is left out; every other label and group box is clicked and must refuse
        // the focus.
        if (w != link && (qobject_cast<QLabel *>(w) || qobject_cast<QGroupBox *>(w))) {
            QTest::mouseClick(w, Qt::LeftButton);
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        }
    }
    // An empty list here means the single URL checked at the end can only come from the activation
    // below.
    QVERIFY(catcher.opened.isEmpty());

    if (how == QLatin1String("click")) {
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), focused);  // a click leaves the focus where it was
    } else if (how == QLatin1String("Press")) {
        // The assistive path: the link must report the Link role, give the full URL as its
        // description, and open on the press action.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(link);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Link);
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("https://velmora.example"));
        QVERIFY(accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        // Tab reaches the link; a key that is no activation opens nothing.
        link->setFocus(Qt::TabFocusReason);
        QVERIFY(link->hasFocus());
        // A plain letter and Ctrl+Return are no activation; only the keys in the rows below may
        // open the page.
        QTest::keyClick(link, Qt::Key_A);
        QTest::keyClick(link, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(catcher.opened.isEmpty());
        if (how == QLatin1String("Return"))
            QTest::keyClick(link, Qt::Key_Return);
        else if (how == QLatin1String("Enter"))
            QTest::keyClick(link, Qt::Key_Enter, Qt::KeypadModifier);
        else
            QTest::keyClick(link, Qt::Key_Space);
    }
    // Exactly one entry, so an activation must not open the page twice.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://velmora.example"))});
    // The label shows the address without its scheme.
    QCOMPARE(link->text(), QStringLiteral("velmora.example"));
    QVERIFY(form.isVisible());
}

void TestComponents::openWebPageIsSilentOnFailure()
{
    // No handler for the scheme: nothing is opened and nothing is reported.
    MessageCatcher messages;
    // No handler exists for this scheme, so the open fails; the test expects no message about it.
    OpenWebPage(nullptr, QStringLiteral("velmora-no-such-scheme://x"));
    // Anything the call left queued (a message box shown later) runs before this sentinel.
    bool sentinel = false;
    // A queued call runs after the events already posted, so anything the failed open queued has
    // run once the sentinel is set.
    QMetaObject::invokeMethod(qApp, [&sentinel] { sentinel = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(sentinel, 5000);
    QVERIFY(messages.seen.isEmpty());
}

void TestComponents::addressSetAndGet_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<quint32>("asLong");  // as the bytes stand in memory, lowest first: field 1
    QTest::addColumn<QString>("asString");
    QTest::newRow("dotted") << "1.2.3.4" << 0x04030201u << "1.2.3.4";
    QTest::newRow("highest") << "255.255.255.254" << 0xFEFFFFFFu << "255.255.255.254";
    QTest::newRow("zero") << "0.0.0.0" << 0u << "0.0.0.0";
    QTest::newRow("not an address gives all ones") << "server" << 0xFFFFFFFFu << "255.255.255.255";
    QTest::newRow("field above 255 is no address") << "1.2.3.256" << 0xFFFFFFFFu << "255.255.255.255";
    QTest::newRow("empty text is no address") << "" << 0xFFFFFFFFu << "255.255.255.255";
    QTest::newRow("short form a.b: b fills three bytes") << "10.1" << 0x0100000Au << "10.0.0.1";
    QTest::newRow("short form a.b.c") << "10.1.2" << 0x0200010Au << "10.1.0.2";
    // 16909060 = 1·2^24 + 2·2^16 + 3·2^8 + 4, so it reads as 1.2.3.4.
    QTest::newRow("one number") << "16909060" << 0x04030201u << "1.2.3.4";
    // 0x7f is 127 and the leading zero makes 010 octal, which is 8.
    QTest::newRow("hex and octal parts") << "0x7f.010.0.1" << 0x0100087Fu << "127.8.0.1";
}

void TestComponents::addressSetAndGet()
{
    QFETCH(QString, set);
    QFETCH(quint32, asLong);
    QFETCH(QString, asString);
    // The expected numbers are written in little-endian memory order, so they only hold on such
    // machines.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        QSKIP("the byte layout of the number follows the machine");
    IPAddressBox box;
    QSignalSpy changed(&box, &IPAddressBox::addressChanged);
    QSignalSpy textChanged(&box, &IPAddressBox::addressTextChanged);
    box.setIPAddressAsString(set);
    QCOMPARE(quint32(box.IPAddressAsLong()), asLong);
    QCOMPARE(box.IPAddressAsString(), asString);
    QCOMPARE(box.property("IPAddressAsString").toString(), asString);
    // Each signal carries the new address in its own form.
    QCOMPARE(changed.size(), asLong == 0 ? 0 : 1);
    QCOMPARE(textChanged.size(), changed.size());
    if (!changed.isEmpty()) {
        // addressChanged carries a qint32; it is cast to unsigned so it compares with the column.
        QCOMPARE(quint32(changed.at(0).at(0).value<qint32>()), asLong);
        QCOMPARE(textChanged.at(0).at(0).toString(), asString);
    }
    // field(i) must equal byte i: for 0x0100000A, i = 0 gives 10 and i = 3 gives 1.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(box.field(i), int((asLong >> (8 * i)) & 0xFF));
}

void TestComponents::addressAsLongRoundTrip_data()
{
    QTest::addColumn<qint32>("value");
    QTest::newRow("1.2.3.4") << qint32(0x04030201);
    // As a qint32 this value is negative; its bytes, lowest first, are C0, A8, 01 and FF, which is
    // 192.168.1.255.
    QTest::newRow("negative: 192.168.1.255") << qint32(0xFF01A8C0);
    QTest::newRow("zero") << qint32(0);
    QTest::newRow("all ones") << qint32(-1);
}

void TestComponents::addressAsLongRoundTrip()
{
    QFETCH(qint32, value);
    IPAddressBox box;
    // Set through the property system, so the Q_PROPERTY write path is the one being tested.
    box.setProperty("IPAddressAsLong", value);
    QCOMPARE(box.IPAddressAsLong(), value);
    IPAddressBox copy;
    // Passing through the dotted string into a fresh box must give the same number back; for -1
    // that string is 255.255.255.255.
    copy.setIPAddressAsString(box.IPAddressAsString());
    QCOMPARE(copy.IPAddressAsLong(), value);
}

void TestComponents::emptyBoxReadsZero()
{
    IPAddressBox box;
    // A box that was never set reads zero, not the all-ones of a failed parse.
    QCOMPARE(box.IPAddressAsLong(), 0);
    QCOMPARE(box.IPAddressAsString(), QStringLiteral("0.0.0.0"));
}

void TestComponents::typing_data()
{
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("focusedField");
    auto typed = [](const char *text) {
        QTestEventList keys;
        for (const char *c = text; *c; ++c)
            keys.addKeyClick(*c);  // one event a key: a key may move the focus on
        return keys;
    };
    QTest::newRow("dots move on") << typed("192.168.1.20") << "192.168.1.20" << 3;
    // The third digit moves the focus on: 192 | 168 | 010 | 20, and the third field reads 10.
    QTest::newRow("a third digit moves on") << typed("19216801020") << "192.168.10.20" << 3;
    // 300 is capped at 255, and its third digit moves the focus to field index 1.
    QTest::newRow("above 255 becomes 255") << typed("300") << "255.0.0.0" << 1;
    QTest::newRow("dot in an empty field stays") << typed(".1") << "1.0.0.0" << 0;
    // The surplus dot is dropped in field 4, so 4 and 5 join there as 45.
    QTest::newRow("extra dots in the last field go nowhere") << typed("1.2.3.4.5") << "1.2.3.45" << 3;
    // Letters are refused; the dot still moves the focus to field 2, where the 2 lands.
    QTest::newRow("letters refused") << typed("1a.b2") << "1.2.0.0" << 1;
    QTestEventList back = typed("10.");
    back.addKeyClick(Qt::Key_Backspace);
    back.addKeyClick(Qt::Key_Backspace);
    back.addKeyClick('7');
    // The first Backspace only moves back to the end of "10", the second deletes the 0, and 7
    // makes it 17; had the first one also deleted, the result would be 7.
    QTest::newRow("backspace at a field's start goes back") << back << "17.0.0.0" << 0;
    QTestEventList arrows = typed("1.2");
    arrows.addKeyClick(Qt::Key_Left);
    arrows.addKeyClick(Qt::Key_Left);
    arrows.addKeyClick('9');
    arrows.addKeyClick(Qt::Key_Right);
    arrows.addKeyClick('5');
    // The second Left crosses from the start of field 2 to the end of "1", where 9 makes 19; Right
    // at the end of that field crosses to the start of "2", so 5 makes 52.
    QTest::newRow("left crosses back, right crosses on") << arrows << "19.52.0.0" << 1;
}

void TestComponents::typing()
{
    QFETCH(QTestEventList, keys);
    QFETCH(QString, address);
    QFETCH(int, focusedField);
    QWidget window;
    auto *box = new IPAddressBox(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("field1"));
    // Each key goes to whichever field has the focus by then, as typing does.
    for (QTestEvent *event : keys) {
        QTestEventList one;
        // A QTestEventList deletes its events, so the one-event list gets its own clone rather
        // than an event that keys still owns.
        one.append(event->clone());
        one.simulate(QApplication::focusWidget());
    }
    QCOMPARE(box->IPAddressAsString(), address);
    // focusedField counts from 0, while the fields' object names count from 1.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("field%1").arg(focusedField + 1));
}

void TestComponents::pasteFillsAllFields()
{
    QWidget window;
    auto *box = new IPAddressBox(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QSignalSpy changed(box, &IPAddressBox::addressChanged);
    // The blanks around the text are dropped, 300 is capped at 255, and the whole paste emits one
    // change.
    QApplication::clipboard()->setText(QStringLiteral(" 10.20.300.4 "));
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    QCOMPARE(box->IPAddressAsString(), QStringLiteral("10.20.255.4"));
    QCOMPARE(changed.size(), 1);
    QApplication::clipboard()->setText(QStringLiteral("not an address"));
    // Text that does not parse leaves the address as it was.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    QCOMPARE(box->IPAddressAsString(), QStringLiteral("10.20.255.4"));
}

void TestComponents::sizeSnapsBack()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new IPAddressBox;
    layout->addWidget(box);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(box->size(), QSize(120, 22));
    // A smaller size, a larger one and one a single pixel off must all snap back to 120x22.
    for (const QSize &asked : {QSize(10, 10), QSize(500, 80), QSize(120, 23)}) {
        box->resize(asked);
        QCOMPARE(box->size(), QSize(120, 22));
        // Both resize and setGeometry go through the same snap-back.
        box->setGeometry(QRect(QPoint(5, 5), asked));
        QCOMPARE(box->size(), QSize(120, 22));
    }
}

void TestComponents::usableInAWindowOfOnesOwn()
{
    // The way another window of the program would use it.
    QWidget window;
    auto *server = new IPAddressBox(&window);
    QString seen;
    connect(server, &IPAddressBox::addressTextChanged, &window,
            [&](const QString &address) { seen = address; });
    // The connection is direct and on one thread, so seen is filled before setIPAddressAsString
    // returns.
    server->setIPAddressAsString(QStringLiteral("192.0.2.7"));
    QCOMPARE(seen, QStringLiteral("192.0.2.7"));
}

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
