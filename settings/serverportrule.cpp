#include "settings/serverportrule.h"

#include <cfloat>
#include <cmath>

namespace ServerPortRule {

namespace {

bool isIgnored(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'); }

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int digitValue(QChar c, int base)
{
    int d = -1;
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        d = u - '0';
    else if (u >= 'a' && u <= 'f')
        d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        d = u - 'A' + 10;
    return d < base ? d : -1;
}

}  // namespace

bool isSendable(QStringView text)
{
    // At most five digits before the value is read, so that no length of text can overflow it.
    if (text.isEmpty() || text.size() > 5)
        return false;
    int port = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return false;
        port = port * 10 + (c.unicode() - '0');
    }
    return port >= 1 && port <= HighestPort;
}

double readNumber(QStringView text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (!isIgnored(c))
            s += c;
    }
    const qsizetype n = s.size();

    if (n >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar kind = s.at(1).toUpper();
        const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (base == 0)
            return 0;
        double value = 0;
        for (qsizetype i = 2; i < n; ++i) {
            const int d = digitValue(s.at(i), base);
            if (d < 0)
                break;
            value = value * base + d;
        }
        return std::isinf(value) ? DBL_MAX : value;
    }

    QString number;
    qsizetype i = 0;
    bool haveDigit = false;
    auto takeDigits = [&] {
        while (i < n && isDigit(s.at(i))) {
            number += s.at(i++);
            haveDigit = true;
        }
    };
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        number += s.at(i++);
    takeDigits();
    if (i < n && s.at(i) == QLatin1Char('.')) {
        number += s.at(i++);
        takeDigits();
    }
    if (!haveDigit)
        return 0;
    if (i < n && QStringLiteral("EeDd").contains(s.at(i))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exponent += s.at(j++);
        if (j < n && isDigit(s.at(j))) {
            while (j < n && isDigit(s.at(j)))
                exponent += s.at(j++);
            number += exponent;
        }
    }
    // The C locale reads a point whatever the user's locale; overflow gives an infinity.
    const double value = QLocale::c().toDouble(number);
    if (std::isinf(value))
        return value > 0 ? DBL_MAX : -DBL_MAX;
    return value == 0 ? 0.0 : value;  // no negative zero
}

static QString decimalSeparator(const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

QString formatNumber(double value, const QLocale &locale)
{
    // ASCII digits, minus and exponent, as the C locale writes them; only the
    // decimal separator is the user's. A locale's own digits or minus sign
    // (U+2212) would read back as no number on the next pass of the rule.
    QString text = QLocale::c().toString(value, 'G', 15);
    const QString point = decimalSeparator(locale);
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

double readFormatted(QStringView text, const QLocale &locale, bool *ok)
{
    QString plain = text.toString();
    const QString point = decimalSeparator(locale);
    if (point != QLatin1String("."))
        plain.replace(point, QLatin1String("."));
    return QLocale::c().toDouble(plain, ok);
}

QString apply(QStringView boxText, const QLocale &locale)
{
    const double value = readNumber(boxText);
    QString port = formatNumber(value, locale);
    // Read back the way it was written; the largest doubles, rounded to 15
    // digits, no longer read back and count by their own value.
    bool ok = false;
    const double back = readFormatted(port, locale, &ok);
    if ((ok ? back : value) > HighestPort)
        port = formatNumber(HighestPort, locale);
    return port;
}

}  // namespace ServerPortRule
