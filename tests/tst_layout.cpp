#include "app/mainwindow.h"
#include "link/comname.h"

#include "workdir.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

// What can go wrong with the window's fixed layout once real fonts and a
// screen's scale factor meet it: a text cut by its control, controls on top
// of each other, a control cut by its container. CTest runs this suite once
// per scale factor (QT_SCALE_FACTOR must be set before QApplication exists);
// the figures in the messages are logical pixels.
class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void scaleAndFaces();
    void textFits_data();
    void textFits();
    void siblingsApart_data();
    void siblingsApart();
    void insideParent_data();
    void insideParent();

private:
    QWidget *control(const QString &name)
    {
        auto *w = form->findChild<QWidget *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    // The controls of the layout file: every named widget below the window
    // (a selector's own edit field and the like carry no name).
    QList<QWidget *> controls() const
    {
        QList<QWidget *> named;
        for (QWidget *w : form->findChildren<QWidget *>())
            if (!w->objectName().isEmpty() && !w->isWindow())
                named.append(w);
        return named;
    }
    static QString at() { return QStringLiteral(" at scale %1").arg(qApp->devicePixelRatio()); }

    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<MainWindow> form;
};

void TestLayout::initTestCase()
{
    dir = std::make_unique<WorkDir>();                // the defaults: no settings file here
    QApplication::setFont(MainWindow::dialogFont());  // as main() does
    form = std::make_unique<MainWindow>(PortMap());
    form->show();  // the selector places its edit field when first shown
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestLayout::cleanupTestCase()
{
    form.reset();
    dir.reset();
}

// The figures below mean something only with the faces the layout was drawn
// for (or their metric twins) and the scale factor asked for.
void TestLayout::scaleAndFaces()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    QCOMPARE(form->devicePixelRatio(), factor.isEmpty() ? 1.0 : factor.toDouble());

    QCOMPARE(QFontInfo(control("apnLabel")->font()).family(), QStringLiteral("Liberation Sans"));
    // Courier New and Arial are matched by their metric twins where the Windows faces are missing.
    const QFontInfo imei(control("imeiBox")->font());
    QVERIFY2(imei.family() == QLatin1String("Courier New")
                 || imei.family() == QLatin1String("Liberation Mono"),
             qPrintable(imei.family()));
    QVERIFY(imei.fixedPitch());
    const QFontInfo link(control("webLink")->font());
    QVERIFY2(link.family() == QLatin1String("Arial") || link.family() == QLatin1String("Liberation Sans"),
             qPrintable(link.family()));
}

void TestLayout::textFits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");  // empty: the text the control shows after start-up

    const QStringList shown{
        "outerGroup",      "serverGroup", "gsmGroup",    "gprsGroup",   "commandsGroup",    "imeiGroup",
        "serverPortLabel", "phone1Label", "phone2Label", "phone3Label", "apnLabel",         "loginLabel",
        "passwordLabel",   "webLink",     "saveButton",  "exitButton",  "serverAddressBox", "serverPortBox",
        "apnBox",          "loginBox",    "passwordBox", "imeiBox"};
    for (const QString &name : shown)
        QTest::newRow(qPrintable(name)) << name << QString();
    // Values an operator brings, in the boxes that start empty or short.
    QTest::newRow("portSelector: a listed port") << "portSelector" << comName(9);
    QTest::newRow("phone1Box: an international number") << "phone1Box"
                                                        << "+380501234567";
    QTest::newRow("phone2Box: an international number") << "phone2Box"
                                                        << "+380501234567";
    QTest::newRow("phone3Box: an international number") << "phone3Box"
                                                        << "+380501234567";
    QTest::newRow("serverAddressBox: the widest address") << "serverAddressBox"
                                                          << "255.255.255.255";
    QTest::newRow("serverPortBox: the highest port") << "serverPortBox"
                                                     << "65535";
}

void TestLayout::textFits()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget *w = control(name);
    QStyle *style = w->style();
    int need = 0;
    int room = 0;
    int needHeight = 0;
    int roomHeight = 0;

    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        // The style's own figure for the title, with its margins.
        QVERIFY(text.isEmpty());
        text = group->title();
        need = group->minimumSizeHint().width();
        room = group->width();
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        QVERIFY(text.isEmpty());
        text = label->text();
        need = label->sizeHint().width();
        room = label->width();
        needHeight = label->sizeHint().height();
        roomHeight = label->height();
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        // The style's size hint asks for a wider button than the layout's
        // (Fusion wants 80 pixels for any text); what matters is that the
        // text is not cut: it is drawn centred in the contents rectangle.
        QVERIFY(text.isEmpty());
        text = button->text();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        need = button->fontMetrics().horizontalAdvance(text);
        room = contents.width();
        needHeight = button->fontMetrics().height();
        roomHeight = contents.height();
    } else {
        QLineEdit *box = qobject_cast<QLineEdit *>(w);
        if (auto *selector = qobject_cast<QComboBox *>(w))
            box = selector->lineEdit();
        QVERIFY(box);
        if (text.isEmpty())
            text = box->text();
        QVERIFY(!text.isEmpty());
        // As QLineEdit lays out its line: the style's contents rectangle less
        // the text margins and the box's own margin of 2 pixels each side; a
        // text wider than that, plus one pixel for the caret, is scrolled.
        QStyleOptionFrame option;
        option.initFrom(box);
        option.rect = box->rect();
        option.lineWidth =
            box->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, box)
                                   .marginsRemoved(box->textMargins());
        need = box->fontMetrics().horizontalAdvance(text) + 1;
        room = contents.width() - 2 * 2;
        needHeight = box->fontMetrics().height();
        roomHeight = contents.height();
    }
    QVERIFY2(need <= room, qPrintable(QStringLiteral("%1: \"%2\" needs %3 px across, has %4: %5 short%6")
                                          .arg(name, text)
                                          .arg(need)
                                          .arg(room)
                                          .arg(need - room)
                                          .arg(at())));
    QVERIFY2(needHeight <= roomHeight,
             qPrintable(QStringLiteral("%1: \"%2\" needs %3 px high, has %4: %5 short%6")
                            .arg(name, text)
                            .arg(needHeight)
                            .arg(roomHeight)
                            .arg(needHeight - roomHeight)
                            .arg(at())));
}

void TestLayout::siblingsApart_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("drawnOverlapping");  // pairs as drawn: the later one covers the other
    const QStringList none;
    QTest::newRow("MainWindow") << "MainWindow" << none;
    QTest::newRow("outerGroup") << "outerGroup" << none;
    QTest::newRow("serverGroup") << "serverGroup" << none;
    // Each number's label runs 5 px under its box; "#1" ends well before.
    QTest::newRow("gsmGroup") << "gsmGroup"
                              << QStringList{"phone1Label/phone1Box", "phone2Label/phone2Box",
                                             "phone3Label/phone3Box"};
    QTest::newRow("gprsGroup") << "gprsGroup" << none;
    QTest::newRow("commandsGroup") << "commandsGroup" << none;
    QTest::newRow("imeiGroup") << "imeiGroup" << none;
}

void TestLayout::siblingsApart()
{
    QFETCH(QString, parent);
    QFETCH(QStringList, drawnOverlapping);
    QWidget *container = parent == form->objectName() ? form.get() : control(parent);
    QList<QWidget *> siblings;
    for (QWidget *w : controls())
        if (w->parentWidget() == container)
            siblings.append(w);
    QVERIFY(!siblings.isEmpty());

    QStringList overlapping;
    for (int i = 0; i < siblings.size(); ++i) {
        for (int j = i + 1; j < siblings.size(); ++j) {
            QWidget *under = siblings[i];  // created first, so drawn first
            QWidget *over = siblings[j];
            const QRect overlap = under->geometry() & over->geometry();
            if (overlap.isEmpty())
                continue;
            const QString pair = under->objectName() + QLatin1Char('/') + over->objectName();
            if (!drawnOverlapping.contains(pair)) {
                QFAIL(qPrintable(QStringLiteral("%1 overlap by %2 x %3 px")
                                     .arg(pair)
                                     .arg(overlap.width())
                                     .arg(overlap.height())));
            }
            overlapping.append(pair);
            // Where they are drawn so, the covered label's text must stay clear of the other.
            auto *label = qobject_cast<QLabel *>(under);
            QVERIFY2(label, qPrintable(pair));
            const QSize textSize(label->fontMetrics().horizontalAdvance(label->text()),
                                 label->fontMetrics().height());
            const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), textSize,
                                                   label->contentsRect())
                                   .translated(label->pos());
            QVERIFY2(!text.intersects(over->geometry()),
                     qPrintable(QStringLiteral("%1: the text of %2 reaches %3 px under %4%5")
                                    .arg(pair, under->objectName())
                                    .arg((text & over->geometry()).width())
                                    .arg(over->objectName(), at())));
        }
    }
    QCOMPARE(overlapping, drawnOverlapping);
}

void TestLayout::insideParent_data()
{
    QTest::addColumn<QString>("name");
    for (QWidget *w : controls())
        QTest::newRow(qPrintable(w->objectName())) << w->objectName();
}

void TestLayout::insideParent()
{
    QFETCH(QString, name);
    QWidget *w = control(name);
    const QRect inner = w->geometry();
    const QRect outer = w->parentWidget()->rect();
    // The outermost frame was drawn as tall as the whole window and starts
    // 4 pixels down, so its bottom line falls below the window's edge; kept
    // as drawn.
    if (name == QLatin1String("outerGroup"))
        QEXPECT_FAIL("outerGroup", "the outer frame's bottom 4 px lie below the window, as drawn", Continue);
    QVERIFY2(
        outer.contains(inner),
        qPrintable(QStringLiteral("%1 %2,%3 %4x%5 leaves %6 (%7x%8) by %9 px left, %10 top, %11 right, %12 "
                                  "bottom")
                       .arg(name)
                       .arg(inner.x())
                       .arg(inner.y())
                       .arg(inner.width())
                       .arg(inner.height())
                       .arg(w->parentWidget()->objectName())
                       .arg(outer.width())
                       .arg(outer.height())
                       .arg(qMax(0, -inner.left()))
                       .arg(qMax(0, -inner.top()))
                       .arg(qMax(0, inner.right() - outer.right()))
                       .arg(qMax(0, inner.bottom() - outer.bottom()))));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
