// Qt's own texts in the interface language: the context menu of every box
// of the window and the standard buttons of its message boxes, with Qt's
// catalogue where the program finds it, and Qt's English when none is there.
#include "link/linefault.h"
#include "settings/language.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void chosen_data();
    void chosen();
    void contextMenu_data();
    void contextMenu();
    void standardButtons_data();
    void standardButtons();
    void noCatalogue_data();
    void noCatalogue();
    void programTexts_data();
    void programTexts();
    // Last: what the program installs stays installed.
    void programSetUp();
};

namespace {

// An action's or button's words as the operator reads them: no mnemonic
// marker, no shortcut.
QString shown(const QString &text) { return text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')); }

// The box's standard context menu, its separators left out: undo, redo,
// cut, copy, paste, delete, select all.
enum MenuItem { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

QString menuText(MenuItem item)
{
    QLineEdit box;
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(shown(action->text()));
    }
    return texts.value(item, QStringLiteral("(the menu has %1 items)").arg(texts.size()));
}

}  // namespace

void TestLanguage::chosen_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("language");
    QTest::newRow("Russian") << QStringList{QStringLiteral("ru-RU")} << QStringLiteral("ru");
    QTest::newRow("Russian, after a language without a catalogue")
        << QStringList{QStringLiteral("de-DE"), QStringLiteral("ru-RU")} << QStringLiteral("ru");
    QTest::newRow("English") << QStringList{QStringLiteral("en-US")} << QStringLiteral("en");
    QTest::newRow("British English, after a language without a catalogue")
        << QStringList{QStringLiteral("de-DE"), QStringLiteral("en-GB")} << QStringLiteral("en");
    QTest::newRow("Russian before English")
        << QStringList{QStringLiteral("ru"), QStringLiteral("en")} << QStringLiteral("ru");
    QTest::newRow("the C locale") << QStringList{QStringLiteral("C")} << QStringLiteral("ru");
    QTest::newRow("nothing preferred") << QStringList{} << QStringLiteral("ru");
}

void TestLanguage::chosen()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, language);
    QCOMPARE(Language::choose(preferred), language);
}

void TestLanguage::contextMenu_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("words");
    QTest::newRow("undo") << int(Undo) << QStringLiteral("Отменить действие");
    QTest::newRow("redo") << int(Redo) << QStringLiteral("Повторить действие");
    QTest::newRow("cut") << int(Cut) << QStringLiteral("Вырезать");
    QTest::newRow("copy") << int(Copy) << QStringLiteral("Копировать");
    QTest::newRow("paste") << int(Paste) << QStringLiteral("Вставить");
    QTest::newRow("delete") << int(Delete) << QStringLiteral("Удалить");
    QTest::newRow("select all") << int(SelectAll) << QStringLiteral("Выделить всё");
}

void TestLanguage::contextMenu()
{
    QFETCH(int, item);
    QFETCH(QString, words);
    const std::unique_ptr<QTranslator> russian(
        Language::installQtTexts(QStringLiteral("ru"), Language::qtFolders()));
    QVERIFY2(russian, "Qt's Russian catalogue was not found");
    QCOMPARE(menuText(MenuItem(item)), words);
}

void TestLanguage::standardButtons_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("words");
    QTest::newRow("Cancel") << QMessageBox::Cancel << QStringLiteral("Отмена");
    QTest::newRow("Yes") << QMessageBox::Yes << QStringLiteral("Да");
    QTest::newRow("No") << QMessageBox::No << QStringLiteral("Нет");
    QTest::newRow("Close") << QMessageBox::Close << QStringLiteral("Закрыть");
}

void TestLanguage::standardButtons()
{
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, words);
    const std::unique_ptr<QTranslator> russian(
        Language::installQtTexts(QStringLiteral("ru"), Language::qtFolders()));
    QVERIFY2(russian, "Qt's Russian catalogue was not found");
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), QStringLiteral("…"), button);
    QVERIFY(box.button(button));
    QCOMPARE(shown(box.button(button)->text()), words);
}

// No catalogue is no failure: the menu keeps Qt's English.
void TestLanguage::noCatalogue_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("emptyFolder");
    QTest::newRow("an empty folder") << QStringLiteral("ru") << true;
    QTest::newRow("a language Qt has no catalogue of") << QStringLiteral("xx") << false;
}

void TestLanguage::noCatalogue()
{
    QFETCH(QString, language);
    QFETCH(bool, emptyFolder);
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const std::unique_ptr<QTranslator> none(
        Language::installQtTexts(language, emptyFolder ? QStringList{empty.path()} : Language::qtFolders()));
    QVERIFY(!none);
    QCOMPARE(menuText(Copy), QStringLiteral("Copy"));
}

// The program's own texts: written in Russian, read in English from the
// catalogues built into the program (one per layer it links).
void TestLanguage::programTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("catalogues");
    QTest::addColumn<QString>("words");
    QTest::newRow("Russian: the texts as written")
        << QStringLiteral("ru") << false << QStringLiteral("порт закрыт");
    QTest::newRow("English") << QStringLiteral("en") << true << QStringLiteral("the port is closed");
    QTest::newRow("a language without a catalogue")
        << QStringLiteral("xx") << false << QStringLiteral("порт закрыт");
}

void TestLanguage::programTexts()
{
    QFETCH(QString, language);
    QFETCH(bool, catalogues);
    QFETCH(QString, words);
    const int installed = Language::installProgramTexts(language);
    QCOMPARE(installed > 0, catalogues);
    LineFault closed;
    closed.kind = LineFault::Kind::Closed;
    QCOMPARE(closed.words(), words);
    const auto translators = QCoreApplication::instance()->findChildren<QTranslator *>();
    qDeleteAll(translators);  // a deleted translator is removed from the application
}

// What velmora and velmora-demo do at start: under the suite's C locale,
// Russian, with Qt's catalogue from the program's own places (under Wine,
// the one built into the program: Qt's folder there holds none).
void TestLanguage::programSetUp()
{
    QCOMPARE(Language::setUp(), QStringLiteral("ru"));
    QCOMPARE(menuText(Copy), QStringLiteral("Копировать"));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), QStringLiteral("…"),
                    QMessageBox::Cancel);
    QCOMPARE(shown(box.button(QMessageBox::Cancel)->text()), QStringLiteral("Отмена"));
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
