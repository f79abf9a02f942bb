#include "link/trackerline.h"

#include "settings/bytetext.h"
#include "settings/codepage.h"

#include <array>

namespace TrackerLine {

namespace {

// The values the first write carries; the second write carries the rest.
constexpr int FirstWriteValues = 4;

// The values as the tracker receives them: in the system's 8-bit code page
// where there is one (Windows' ANSI code page, as earlier versions sent them)
// and every value has bytes there; otherwise the stored bytes as they are,
// typed text as UTF-8. One rule for the whole line, never a mixture.
std::array<QByteArray, TrackerSettings::FieldCount> encoded(const TrackerSettings &values)
{
    std::array<QByteArray, TrackerSettings::FieldCount> out;
    bool inCodePage = CodePage::available();
    for (int i = 0; i < TrackerSettings::FieldCount && inCodePage; ++i) {
        const std::optional<QByteArray> bytes = CodePage::encode(values.*TrackerSettings::Fields[i].value);
        inCodePage = bytes.has_value();
        if (bytes)
            out[i] = *bytes;
    }
    if (!inCodePage) {
        for (int i = 0; i < TrackerSettings::FieldCount; ++i)
            out[i] = ByteText::encode(values.*TrackerSettings::Fields[i].value);
    }
    return out;
}

QByteArray joined(const TrackerSettings &values, int from, int to)
{
    const auto bytes = encoded(values);
    QByteArray out;
    for (int i = from; i < to; ++i) {
        if (i > from)
            out += ',';
        out += bytes[i];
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

QByteArray sentBytes(const TrackerSettings &values, TrackerSettings::Field value)
{
    for (int i = 0; i < TrackerSettings::FieldCount; ++i) {
        if (TrackerSettings::Fields[i].value == value)
            return encoded(values)[i];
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
