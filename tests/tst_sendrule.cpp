#include "settings/sendrule.h"

#include <QtTest>

#include <initializer_list>
#include <utility>

// The one rule of what may be sent: loaded values in, the values the window
// works with out, and the refusal, if any, that every front end and the Save
// act on; and the one wording of a refusal.
class TestSendRule : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void words_data();
    void words();
};

namespace {

enum Field { Phone1, Phone2, Phone3, Apn, Address, Port, Login, Password };
using Why = SendRule::Refusal::Why;

// The defaults with some values replaced, in file order.
QStringList with(std::initializer_list<std::pair<Field, QString>> changes)
{
    QStringList values = TrackerSettings::defaults().toList();
    for (const auto &[field, value] : changes)
        values[field] = value;
    return values;
}

TrackerSettings::Field fieldAt(int field) { return TrackerSettings::Fields.at(size_t(field)).value; }

}  // namespace

void TestSendRule::check_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("loaded");
    // working: what the window works with, and sends when nothing is refused.
    QTest::addColumn<QStringList>("working");
    QTest::addColumn<int>("refused");  // the value refused, in file order; -1: none
    QTest::addColumn<int>("why");

    const auto row = [](const char *name, const QStringList &loaded, const QStringList &working,
                        int refused = -1, Why why = Why::Nothing,
                        const QString &locale = QStringLiteral("C")) {
        QTest::newRow(name) << locale << loaded << working << refused << int(why);
    };
    const QStringList defaults = with({});
    // clang-format off
    row("defaults", defaults, defaults);
    row("blanks after the APN, a tab before it", with({{Apn, "\tinternet  "}}), with({{Apn, "\tinternet  "}}));
    row("lowest server port, empty login", with({{Port, "1"}, {Login, ""}}), with({{Port, "1"}, {Login, ""}}));
    row("highest server port", with({{Port, "65535"}}), with({{Port, "65535"}}));
    row("comma in the APN", with({{Apn, "inter,net"}}), with({{Apn, "inter,net"}}), Apn, Why::CommaOrLineBreak);
    row("CR in the login", with({{Login, "l\rg"}}), with({{Login, "l\rg"}}), Login, Why::CommaOrLineBreak);
    row("line feed in the password", with({{Password, "p\nw"}}), with({{Password, "p\nw"}}), Password,
        Why::CommaOrLineBreak);
    // A number, but none a server listens on: told as such, not as what the box would clip it to.
    row("server port 99999", with({{Port, "99999"}}), with({{Port, "65535"}}), Port, Why::ServerPortOutOfRange);
    row("server port 0", with({{Port, "0"}}), with({{Port, "0"}}), Port, Why::ServerPortOutOfRange);
    row("server port 99999 after a number with blanks", with({{Phone1, "  111"}, {Port, "99999"}}),
        with({{Phone1, "111"}, {Port, "65535"}}), Port, Why::ServerPortOutOfRange);
    // What the window's rules would send otherwise: one file, one line.
    row("server port 07777", with({{Port, "07777"}}), with({{Port, "7777"}}), Port, Why::SentOtherwise);
    row("server port +7777", with({{Port, "+7777"}}), with({{Port, "7777"}}), Port, Why::SentOtherwise);
    row("server port 12ab", with({{Port, "12ab"}}), with({{Port, "12"}}), Port, Why::SentOtherwise);
    row("empty server port", with({{Port, ""}}), with({{Port, "0"}}), Port, Why::SentOtherwise);
    row("server port with a blank before it", with({{Port, " 7777"}}), with({{Port, "7777"}}), Port,
        Why::SentOtherwise);
    row("number #1 with blanks before it", with({{Phone1, "  111"}}), with({{Phone1, "111"}}), Phone1,
        Why::SentOtherwise);
    row("password with blanks before it", with({{Password, "  pw"}}), with({{Password, "pw"}}), Password,
        Why::SentOtherwise);
    row("12.50 in a point locale", with({{Port, "12.50"}}), with({{Port, "12.5"}}), Port, Why::SentOtherwise);
    row("12.50 in a comma locale", with({{Port, "12.50"}}), with({{Port, "12"}}), Port, Why::SentOtherwise,
        "de_DE");
    // A comma anywhere goes before what the window would change earlier in the file.
    row("comma in the APN after a number with blanks", with({{Phone1, "  111"}, {Apn, "a,b"}}),
        with({{Phone1, "111"}, {Apn, "a,b"}}), Apn, Why::CommaOrLineBreak);
    // Values the window's rules have settled pass through as they are, refused or not.
    row("negative server port", with({{Port, "-1"}}), with({{Port, "-1"}}), Port, Why::ServerPortOutOfRange);
    row("server port with a fraction", with({{Port, "80.5"}}), with({{Port, "80.5"}}), Port,
        Why::ServerPortOutOfRange);
    // clang-format on
}

void TestSendRule::check()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, working);
    QFETCH(int, refused);
    QFETCH(int, why);
    const SendRule::Verdict verdict = SendRule::check(TrackerSettings::fromList(loaded), QLocale(locale));
    QCOMPARE(verdict.values.toList(), working);
    QCOMPARE(int(verdict.refusal.why), why);
    QCOMPARE(bool(verdict.refusal), refused >= 0);
    if (refused >= 0) {
        QVERIFY(verdict.refusal.value == fieldAt(refused));
        QCOMPARE(verdict.refusal.stored, loaded.at(refused));
        QCOMPARE(verdict.refusal.sent, working.at(refused));
    }
    // The window checks its working values again on Save: they are the
    // rules' own results, never refused as what the window would change.
    const SendRule::Verdict again = SendRule::check(verdict.values, QLocale(locale));
    QCOMPARE(again.values.toList(), working);
    QVERIFY(again.refusal.why != Why::SentOtherwise);
}

void TestSendRule::words_data()
{
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QString>("file");  // empty: the window's boxes
    QTest::addColumn<QString>("text");
    const QString file = QStringLiteral("/home/op/Quorvel.ini");
    // clang-format off
    QTest::newRow("comma, in the window")
        << with({{Apn, "a,b"}}) << QString()
        << "Поле «APN» содержит запятую или перевод строки: трекер принял бы следующие значения не на своих "
           "местах. Исправьте поле; ничего не отправлено.";
    QTest::newRow("comma, in a file")
        << with({{Phone2, "2,5"}}) << file
        << "Поле «#2» (номер 2) в /home/op/Quorvel.ini содержит запятую или перевод строки: трекер принял бы "
           "следующие значения не на своих местах; ничего не отправлено";
    QTest::newRow("server port, in the window")
        << with({{Port, "0"}}) << QString()
        << "Поле «port» (порт сервера) должно содержать номер порта сервера от 1 до 65535. Исправьте поле; "
           "ничего не отправлено.";
    // The file's name is the operator's: nothing in it is taken for a place of the message's own.
    QTest::newRow("server port, in a file named with %2")
        << with({{Port, "99999"}}) << "/tmp/batch%2.ini"
        << "Поле «port» (порт сервера) в /tmp/batch%2.ini должно содержать номер порта сервера от 1 до 65535; "
           "ничего не отправлено";
    QTest::newRow("sent otherwise")
        << with({{Port, "07777"}}) << file
        << "Поле «port» (порт сервера) в /home/op/Quorvel.ini: «07777» — окно Velmora отправило бы «7777»; "
           "исправьте значение в файле (или сохраните настройки в окне); ничего не отправлено";
    QTest::newRow("password sent otherwise: never shown")
        << with({{Password, "  parol"}}) << file
        << "Поле «Password» (пароль) в /home/op/Quorvel.ini: «***» (начинается с пробелов) — окно Velmora отправило бы "
           "«***» (без них); исправьте значение в файле (или сохраните настройки в окне); ничего не отправлено";
    QTest::newRow("nothing refused") << with({}) << file << QString();
    // clang-format on
}

void TestSendRule::words()
{
    QFETCH(QStringList, loaded);
    QFETCH(QString, file);
    QFETCH(QString, text);
    const SendRule::Refusal refusal =
        SendRule::check(TrackerSettings::fromList(loaded), QLocale::c()).refusal;
    QCOMPARE(SendRule::words(refusal, file), text);
}

QTEST_GUILESS_MAIN(TestSendRule)
#include "tst_sendrule.moc"
