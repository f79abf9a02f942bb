/*
 * Converts between a port number and its COM name; comNumber accepts only text that comName could
 * produce, apart from letter case and the "\\.\" prefix.
 */
#include "link/comname.h"

QString comName(int comNumber) { return QStringLiteral("COM") + QString::number(comNumber); }

std::optional<int> comNumber(QStringView name)
{
    if (name.startsWith(u"\\\\.\\"))
        name = name.mid(4);
    if (!name.startsWith(u"COM", Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = name.mid(3);
    // At most four digits: the value stays within HighestComNumber and cannot overflow.
    if (digits.isEmpty() || digits.size() > 4 || digits.front() == u'0')
        return std::nullopt;
    int n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // For "COM12": n becomes 1, then 1 * 10 + 2 = 12.
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}
