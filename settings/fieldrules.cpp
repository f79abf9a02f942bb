/*
 * Applies the editing rule of each settings box to text. ruleOf chooses the rule by which
 * TrackerSettings member the field points to. apply runs the rule once, and loadedValues runs it
 * on a copy for each entry of TrackerSettings::Fields. caretAfterRewrite finds the changed stretch
 * from the common start and end of the two texts.
 */
#include "settings/fieldrules.h"

#include "settings/serverportrule.h"

#include <algorithm>

namespace FieldRules {

Rule ruleOf(TrackerSettings::Field value)
{
    // Compares pointers to members, so the result depends on which member the field names, not on
    // its value.
    if (value == &TrackerSettings::serverPort)
        return Rule::ServerPort;
    // The GPRS values are shown as typed; only what goes out loses the blanks.
    if (value == &TrackerSettings::apn || value == &TrackerSettings::login
        || value == &TrackerSettings::password)
        return Rule::ValueWithoutLeadingBlanks;
    // Every other field falls back to this rule.
    return Rule::WithoutLeadingBlanks;
}

QString apply(Rule rule, QStringView text, const QLocale &locale)
{
    return rule == Rule::ServerPort ? ServerPortRule::apply(text, locale)
                                    : withoutLeadingBlanks(text.toString());
}

TrackerSettings loadedValues(const TrackerSettings &loaded, const QLocale &locale)
{
    TrackerSettings values = loaded;
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields) {
        const Rule rule = ruleOf(f.value);
        QString value = apply(rule, loaded.*f.value, locale);
        // Stripping leading blanks gives the same text on a second pass, and this rule leaves the
        // box's text alone, so it is not repeated.
        if (rule != Rule::ValueWithoutLeadingBlanks) {
            // Written back into the box, the value is the box's text again.
            for (QString again; (again = apply(rule, value, locale)) != value;)
                value = again;
        }
        values.*f.value = value;
    }
    return values;
}

QString withoutLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    // Only U+0020 counts; a leading tab stays.
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

int caretAfterRewrite(const QString &before, const QString &after, int caret)
{
    const int oldLen = int(before.size());
    const int newLen = int(after.size());
    const int shorter = std::min(oldLen, newLen);
    int prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    int suffix = 0;
    // The suffix is limited to what the prefix leaves of the shorter text, so the two never
    // overlap: "aa" to "aaa" gives a prefix of 2 and a suffix of 0.
    while (suffix < shorter - prefix && before.at(oldLen - 1 - suffix) == after.at(newLen - 1 - suffix))
        ++suffix;
    if (caret < prefix)
        return caret;
    // A caret after the changed stretch moves by the change in length, capped at the new end.
    if (caret > oldLen - suffix)
        return std::min(newLen, caret + newLen - oldLen);
    // "12.50" to "12,5" with the caret at 5 gives a prefix of 2 and a suffix of 0, so the caret
    // goes to 4.
    return newLen - suffix;
}

}  // namespace FieldRules
