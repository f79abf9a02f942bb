#include "settings/trackersettings.h"

TrackerSettings TrackerSettings::defaults()
{
    TrackerSettings s;
    s.PhoneNum1 = QString::number(111111111);
    s.PhoneNum2 = QString::number(222222222);
    s.PhoneNum3 = QString::number(333333333);
    s.GPRSAPN = QStringLiteral("internet");
    s.IPadres = QString::fromLatin1(DefaultServerAddress);
    s.MyPort = QString::number(7777);
    s.GPRSlogin = QStringLiteral("kvtm");
    s.GPRSpassword = s.GPRSlogin;
    return s;
}

QStringList TrackerSettings::toList() const
{
    QStringList values;
    values.reserve(FieldCount);
    for (const FieldEntry &f : Fields)
        values.append(this->*f.value);
    return values;
}

TrackerSettings TrackerSettings::fromList(const QStringList &values)
{
    TrackerSettings s = defaults();
    for (int i = 0; i < FieldCount && i < values.size(); ++i)
        s.*Fields[i].value = values.at(i);
    return s;
}

const char *TrackerSettings::nameOf(Field value)
{
    for (const FieldEntry &f : Fields) {
        if (f.value == value)
            return f.name;
    }
    return "";
}

namespace {
const TrackerSettings::FieldEntry *entryOf(TrackerSettings::Field value)
{
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields) {
        if (f.value == value)
            return &f;
    }
    return nullptr;
}
}  // namespace

QString TrackerSettings::labelOf(Field value)
{
    const FieldEntry *f = entryOf(value);
    return f ? QString::fromUtf8(f->label) : QString();
}

QString TrackerSettings::columnOf(Field value)
{
    const FieldEntry *f = entryOf(value);
    return f ? QString::fromUtf8(f->column) : QString();
}
