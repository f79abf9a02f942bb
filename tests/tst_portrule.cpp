/*
 * Data-driven Qt tests for the text rules behind the settings fields. They cover reading a number
 * out of typed text, rewriting the port box for a given locale, dropping leading blanks, placing
 * the caret after a rewrite, running every field rule on values loaded from the settings file, and
 * taking a port digit from a selector. Each slot with a _data twin runs once for each row that
 * twin adds, and fetches the row's columns by name. Several tests run the port rule again on its
 * own output until it stops changing.
 */
#include "settings/fieldrules.h"
#include "settings/serverportrule.h"
#include "link/trackerline.h"

#include <QtTest>

#include <cfloat>

class TestPortRule : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls readNumber_data to fill the rows, then calls readNumber once per row; every
    // slot pair below works the same way.
    void readNumber_data();
    void readNumber();
    void apply_data();
    void apply();
    void ruleSettles_data();
    void ruleSettles();
    void ruleSettlesInEveryLocale_data();
    void ruleSettlesInEveryLocale();
    void leadingBlanks_data();
    void leadingBlanks();
    void caretAfterRewrite_data();
    void caretAfterRewrite();
    void loadedValues_data();
    void loadedValues();
    void portDigit_data();
    void portDigit();
};

void TestPortRule::readNumber_data()
{
    // Column names and types must match the QFETCH calls in readNumber, or the fetch fails at run
    // time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("digits") << "7777" << 7777.0;
    QTest::newRow("leading zeros") << "0080" << 80.0;
    QTest::newRow("stops at a letter") << "12ab" << 12.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "abc" << 0.0;
    // Blanks, tabs and line feeds are skipped even between digits, while a carriage return ends
    // the number: " 1 2\t3\n4" reads 1234.
    QTest::newRow("blanks, tabs and line feeds anywhere") << " 1 2\t3\n4" << 1234.0;
    QTest::newRow("CR stops") << "12\r3" << 12.0;
    QTest::newRow("minus") << "-5" << -5.0;
    QTest::newRow("plus") << "+5" << 5.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("minus zero is zero") << "-0" << 0.0;
    QTest::newRow("decimals") << "12.50" << 12.5;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("comma stops") << "12,5" << 12.0;
    QTest::newRow("exponent E") << "1e2" << 100.0;
    QTest::newRow("exponent D") << "1D3" << 1000.0;
    QTest::newRow("exponent with sign") << "25E-1" << 2.5;
    // An exponent letter with no digits after it is left off: "3e" reads 3, not an error.
    QTest::newRow("exponent without digits is not taken") << "3e" << 3.0;
    QTest::newRow("exponent sign without digits") << "3e+x" << 3.0;
    QTest::newRow("hex") << "&HFF" << 255.0;
    QTest::newRow("hex lower case, stops at non-digit") << "&h1fz" << 31.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("octal stops at 8") << "&o178" << 15.0;
    QTest::newRow("ampersand alone") << "&" << 0.0;
    QTest::newRow("ampersand other") << "&X1" << 0.0;
    // Blanks are skipped even inside the prefix: "& H 1 0" reads as hex 10, which is 16.
    QTest::newRow("blanks inside the prefix") << "& H 1 0" << 16.0;
    // Overflow stops at the largest double instead of infinity, and underflow gives zero.
    QTest::newRow("beyond a double") << "1e400" << DBL_MAX;
    QTest::newRow("beyond a double, negative") << "-1e400" << -DBL_MAX;
    QTest::newRow("below a double") << "1e-400" << 0.0;
    QTest::newRow("non-ASCII digits are no digits") << "١٢" << 0.0;
}

void TestPortRule::readNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const double read = ServerPortRule::readNumber(text);
    QCOMPARE(read, value);
    // QCOMPARE counts -0.0 as equal to 0.0, so only this check catches a negative zero: a result
    // with its sign bit set must really be below zero.
    QVERIFY(!std::signbit(read) || read < 0);
}

void TestPortRule::apply_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("port");
    QTest::newRow("stays") << "C" << "7777" << "7777";
    QTest::newRow("leading zeros") << "C" << "0080" << "80";
    QTest::newRow("letters") << "C" << "12ab" << "12";
    QTest::newRow("emptied") << "C" << "" << "0";
    QTest::newRow("exponent") << "C" << "1e2" << "100";
    QTest::newRow("highest") << "C" << "65535" << "65535";
    // Only the upper bound is enforced: 65536 becomes 65535, while the "negative passes" row keeps
    // -5.
    QTest::newRow("above") << "C" << "65536" << "65535";
    QTest::newRow("far above") << "C" << "99999" << "65535";
    QTest::newRow("trailing zeros") << "C" << "12.50" << "12.5";
    QTest::newRow("negative passes") << "C" << "-5" << "-5";
    QTest::newRow("hex") << "C" << "&HFF" << "255";
    QTest::newRow("beyond a double") << "C" << "1e400" << "65535";
    // The largest negative double is below 65535, so it is not clamped, and it is written in
    // exponent form with 15 significant digits.
    QTest::newRow("beyond a double, negative") << "C" << "-1e400" << "-1.79769313486232E+308";
    QTest::newRow("small fraction") << "C" << "1e-5" << "1E-05";
    QTest::newRow("no group separator") << "en_US" << "12345" << "12345";
    // Output uses the locale's decimal separator and never a group separator, so "12345" stays
    // free of one even in de_DE.
    QTest::newRow("comma locale writes a comma") << "de_DE" << "12.50" << "12,5";
    QTest::newRow("comma locale, above") << "de_DE" << "70000" << "65535";
    QTest::newRow("comma locale, no group separator") << "de_DE" << "12345" << "12345";
}

void TestPortRule::apply()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, port);
    QCOMPARE(ServerPortRule::apply(text, QLocale(locale)), port);
}

// The box runs the rule again on what the rule wrote; it must come to rest
// on a number, whatever the locale.
void TestPortRule::ruleSettles_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("settled");
    QTest::newRow("point locale") << "C" << "12.50" << "12.5";
    // In de_DE, "12.50" first becomes "12,5"; readNumber stops at the comma, so the next pass
    // writes "12", which then stays.
    QTest::newRow("comma locale reads only the whole part back") << "de_DE" << "12.50" << "12";
    QTest::newRow("beyond a double, negative") << "C" << "-1e400" << "-1.79769313486232E+308";
    // Likewise "-1,79769313486232E+308" is read back only up to the comma, as -1.
    QTest::newRow("comma locale, beyond a double, negative") << "de_DE" << "-1e400" << "-1";
}

void TestPortRule::ruleSettles()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, settled);
    QString box = text;
    // There are at most five passes. A rule that keeps changing leaves box unsettled, and both
    // comparisons below then fail.
    for (int pass = 0; pass < 5; ++pass) {
        const QString next = ServerPortRule::apply(box, QLocale(locale));
        if (next == box)
            break;
        box = next;
    }
    QCOMPARE(box, settled);
    // The settled text must be a fixed point: one more pass returns it unchanged.
    QCOMPARE(ServerPortRule::apply(box, QLocale(locale)), box);
}

// Whatever the user's locale writes digits and minus with, the box must come
// back to the number it read: the rule reads ASCII digits only.
void TestPortRule::ruleSettlesInEveryLocale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstPass");       // <sep>: the locale's decimal separator
    QTest::addColumn<QString>("settledAtPoint");  // where the separator is a point
    QTest::addColumn<QString>("settledElsewhere");
    QTest::newRow("port") << "8080" << "8080" << "8080" << "8080";
    QTest::newRow("negative") << "-5" << "-5" << "-5" << "-5";
    QTest::newRow("fraction") << "12.5" << "12<sep>5" << "12.5" << "12";
    QTest::newRow("trailing zero") << "12.50" << "12<sep>5" << "12.5" << "12";
    QTest::newRow("above the highest") << "70000" << "65535" << "65535" << "65535";
    QTest::newRow("negative fraction") << "-0.5" << "-0<sep>5" << "-0.5" << "0";
    QTest::newRow("exponent form") << "1e-5" << "1E-05" << "1E-05" << "1E-05";
}

void TestPortRule::ruleSettlesInEveryLocale()
{
    QFETCH(QString, text);
    QFETCH(QString, firstPass);
    QFETCH(QString, settledAtPoint);
    QFETCH(QString, settledElsewhere);
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // This guards against a Qt build with little locale data, where the loop would prove little.
    QVERIFY(locales.size() > 100);
    for (const QLocale &locale : locales) {
        const QString point = locale.decimalPoint();
        const QString where = locale.name() + QStringLiteral(" (") + locale.bcp47Name() + QLatin1Char(')');
        const QString first = ServerPortRule::apply(text, locale);
        // Each <sep> becomes the locale's decimal point, so one row serves every locale.
        QVERIFY2(first == QString(firstPass).replace(QStringLiteral("<sep>"), point),
                 qPrintable(where + QStringLiteral(": ") + text + QStringLiteral(" -> ") + first));
        QString box = first;
        // Three further passes from the first output; the check after the loop then requires one
        // more pass to change nothing.
        for (int pass = 0; pass < 3; ++pass)
            box = ServerPortRule::apply(box, locale);
        // For example, "-0.5" becomes "-0,5" in a comma locale; that reads back as -0, and minus
        // zero is written "0".
        const QString settled = point == QLatin1String(".") ? settledAtPoint : settledElsewhere;
        QVERIFY2(box == settled, qPrintable(where + QStringLiteral(": settled on ") + box));
        QVERIFY2(ServerPortRule::apply(box, locale) == box, qPrintable(where + QStringLiteral(": moves on from ") + box));
    }
}

void TestPortRule::leadingBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("spaces") << "  123" << "123";
    QTest::newRow("trailing stay") << " 1 2 " << "1 2 ";
    // Only spaces count as blanks here: a leading tab is kept.
    QTest::newRow("tab is no blank") << "\t1" << "\t1";
    QTest::newRow("only blanks") << "   " << "";
}

void TestPortRule::leadingBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(FieldRules::withoutLeadingBlanks(text), value);
}

void TestPortRule::caretAfterRewrite_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("expected");
    QTest::newRow("blank typed at the start") << " 123" << 1 << "123" << 0;
    QTest::newRow("letter typed at the end") << "12a" << 3 << "12" << 2;
    QTest::newRow("letter typed in the middle") << "12a34" << 3 << "12" << 2;
    QTest::newRow("zero typed in front") << "080" << 1 << "80" << 0;
    // The emptied box is rewritten to "0", and the caret goes after it, at 1.
    QTest::newRow("box emptied: after the zero") << "" << 0 << "0" << 1;
    QTest::newRow("exponent expanded") << "1e2" << 3 << "100" << 3;
    // "70000" and "65535" have the same length, so a caret at the end stays at 5.
    QTest::newRow("fifth digit too many") << "70000" << 5 << "65535" << 5;
    QTest::newRow("caret before the change stays") << "1234a" << 1 << "1234" << 1;
    // Two blanks are removed before the caret, so 4 becomes 2.
    QTest::newRow("caret after the change moves with the text") << "  ab" << 4 << "ab" << 2;
}

void TestPortRule::caretAfterRewrite()
{
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, after);
    QFETCH(int, expected);
    QCOMPARE(FieldRules::caretAfterRewrite(before, after, caret), expected);
}

// What the window works with, and Save sends, for a value read from the
// settings file: the box's rule as on typing, run again on what it wrote back.
void TestPortRule::loadedValues_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("field");  // in TrackerSettings::Fields
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("value");
    // Rows address fields by index, so these numbers must match the order of
    // TrackerSettings::Fields.
    const int phone1 = 0, apn = 3, port = 5, password = 7;
    // clang-format off
    QTest::newRow("port with a leading zero") << "C" << port << "07777" << "7777";
    QTest::newRow("comma locale: the port read back as 12") << "de_DE" << port << "12.50" << "12";
    QTest::newRow("empty port") << "C" << port << "" << "0";
    QTest::newRow("number loses blanks before it") << "C" << phone1 << "  111" << "111";
    QTest::newRow("password loses blanks before it") << "C" << password << "  pw" << "pw";
    QTest::newRow("APN keeps a tab before it and blanks after it") << "C" << apn << "\tapn  " << "\tapn  ";
    // clang-format on
}

void TestPortRule::loadedValues()
{
    QFETCH(QString, locale);
    QFETCH(int, field);
    QFETCH(QString, loaded);
    QFETCH(QString, value);
    // The entry's value is a pointer to member, applied with .* below to set only that one field.
    const TrackerSettings::Field f = TrackerSettings::Fields.at(size_t(field)).value;
    TrackerSettings file = TrackerSettings::defaults();
    file.*f = loaded;
    TrackerSettings expected = file;
    expected.*f = value;
    // Whole settings are compared as lists, so every other default field must also come through
    // the rules unchanged.
    QCOMPARE(FieldRules::loadedValues(file, QLocale(locale)).toList(), expected.toList());
}

void TestPortRule::portDigit_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("port");
    QTest::newRow("COM3") << "COM3" << 3;
    // Only the single character after the first three is taken: "COM12" gives 1, not 12.
    QTest::newRow("COM12 is COM1") << "COM12" << 1;
    QTest::newRow("COM") << "COM" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letter in fourth place") << "COMx" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    // The first three characters are not checked against "COM": "tty5" still gives 5.
    QTest::newRow("other prefix") << "tty5" << 5;
}

void TestPortRule::portDigit()
{
    QFETCH(QString, selector);
    QFETCH(int, port);
    QCOMPARE(TrackerLine::portDigit(selector), port);
}

// QTEST_GUILESS_MAIN builds main on a QCoreApplication with no GUI. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestPortRule)
#include "tst_portrule.moc"
