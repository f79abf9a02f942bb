/*
 * Fills in defaults and converts settings to and from a list through the Fields table of member
 * pointers, so list position i means Fields[i]; labelOf and columnOf find an entry by its member
 * pointer.
 */
#include "settings/trackersettings.h"

TrackerSettings TrackerSettings::defaults()
{
    TrackerSettings s;
    s.phone1 = QString::number(111111111);
    s.phone2 = QString::number(222222222);
    s.phone3 = QString::number(333333333);
    s.apn = QStringLiteral("internet");
    s.serverAddress = QString::fromLatin1(DefaultServerAddress);
    s.serverPort = QString::number(7777);
    s.login = QStringLiteral("kvtm");
    s.password = s.login;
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
    // Starting from defaults keeps missing values: fromList({"5"}) sets phone1 to "5" and leaves
    // the other seven at their defaults; values past FieldCount are ignored.
    TrackerSettings s = defaults();
    for (int i = 0; i < FieldCount && i < values.size(); ++i)
        s.*Fields[i].value = values.at(i);
    return s;
}

namespace {
const TrackerSettings::FieldEntry *entryOf(TrackerSettings::Field value)
{
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields) {
        if (f.value == value)
            return &f;
    }
    // An unknown pointer gives nullptr, which labelOf and columnOf turn into an empty string.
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
    return f ? QCoreApplication::translate("TrackerSettings", f->column) : QString();
}
