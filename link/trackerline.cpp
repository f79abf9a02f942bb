#include "link/trackerline.h"

#include "settings/bytetext.h"

namespace TrackerLine {

QByteArray firstWrite(const TrackerSettings &v)
{
    using ByteText::encode;  // the stored bytes go out as they are
    return "!" + encode(v.PhoneNum1) + ',' + encode(v.PhoneNum2) + ',' + encode(v.PhoneNum3) + ','
           + encode(v.GPRSAPN) + ',';
}

QByteArray secondWrite(const TrackerSettings &v)
{
    using ByteText::encode;
    return encode(v.IPadres) + ',' + encode(v.MyPort) + ',' + encode(v.GPRSlogin) + ','
           + encode(v.GPRSpassword) + "\r\n";
}

int unsendableValue(const TrackerSettings &values)
{
    const QStringList list = values.toList();
    for (int i = 0; i < list.size(); ++i) {
        const QString &value = list.at(i);
        if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\r'))
            || value.contains(QLatin1Char('\n')))
            return i;
    }
    return -1;
}

int portDigit(const QString &selectorText)
{
    if (selectorText.size() < 4)
        return 0;
    const QChar c = selectorText.at(3);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

} // namespace TrackerLine
