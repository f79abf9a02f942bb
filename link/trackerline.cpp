#include "link/trackerline.h"

namespace TrackerLine {

QByteArray firstWrite(const TrackerSettings &v)
{
    return "!" + v.PhoneNum1.toLocal8Bit() + ',' + v.PhoneNum2.toLocal8Bit() + ','
           + v.PhoneNum3.toLocal8Bit() + ',' + v.GPRSAPN.toLocal8Bit() + ',';
}

QByteArray secondWrite(const TrackerSettings &v)
{
    return v.IPadres.toLocal8Bit() + ',' + v.MyPort.toLocal8Bit() + ',' + v.GPRSlogin.toLocal8Bit()
           + ',' + v.GPRSpassword.toLocal8Bit() + "\r\n";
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
