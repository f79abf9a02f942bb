#include "link/trackerline.h"

#include "settings/bytetext.h"

namespace TrackerLine {

namespace {

// The values the first write carries; the second write carries the rest.
constexpr int FirstWriteValues = 4;

QByteArray joined(const TrackerSettings &values, int from, int to)
{
    QByteArray out;
    for (int i = from; i < to; ++i) {
        if (i > from)
            out += ',';
        out += ByteText::encode(values
                                .*TrackerSettings::Fields[i].value);  // the stored bytes go out as they are
    }
    return out;
}

}  // namespace

QByteArray firstWrite(const TrackerSettings &values)
{
    return "!" + joined(values, 0, FirstWriteValues) + ',';
}

QByteArray secondWrite(const TrackerSettings &values)
{
    return joined(values, FirstWriteValues, TrackerSettings::FieldCount) + "\r\n";
}

QByteArray line(const TrackerSettings &values) { return firstWrite(values) + secondWrite(values); }

bool isServerPort(const QString &text)
{
    // At most five digits before the value is read, so that no length of text can overflow it.
    if (text.isEmpty() || text.size() > 5)
        return false;
    int port = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        port = port * 10 + (c.unicode() - '0');
    }
    return port >= 1 && port <= HighestServerPort;
}

Unsendable unsendableValue(const TrackerSettings &values)
{
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields) {
        const QString &value = values.*f.value;
        if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\r'))
            || value.contains(QLatin1Char('\n')))
            return {f.value, Unsendable::Why::CommaOrLineBreak};
        if (f.value == &TrackerSettings::serverPort && !isServerPort(value))
            return {f.value, Unsendable::Why::PortOutOfRange};
    }
    return {};
}

int portDigit(const QString &selectorText)
{
    if (selectorText.size() < 4)
        return 0;
    const QChar c = selectorText.at(3);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

}  // namespace TrackerLine
