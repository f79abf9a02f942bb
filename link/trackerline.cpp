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

TrackerSettings::Field unsendableValue(const TrackerSettings &values)
{
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields) {
        const QString &value = values.*f.value;
        if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\r'))
            || value.contains(QLatin1Char('\n')))
            return f.value;
    }
    return nullptr;
}

int portDigit(const QString &selectorText)
{
    if (selectorText.size() < 4)
        return 0;
    const QChar c = selectorText.at(3);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

}  // namespace TrackerLine
