/*
 * Two text helpers for edit boxes. One strips leading spaces; the other places the caret after a
 * rewrite by matching the old and new texts' common prefix and suffix.
 */
#include "app/fieldrules.h"

#include <algorithm>

namespace FieldRules {

QString withoutLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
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
    // The bound shorter − prefix keeps the suffix from overlapping the prefix.
    while (suffix < shorter - prefix && before.at(oldLen - 1 - suffix) == after.at(newLen - 1 - suffix))
        ++suffix;
    if (caret < prefix)
        return caret;
    if (caret > oldLen - suffix)
        return std::min(newLen, caret + newLen - oldLen);
    // Rewriting "abc" as "aXbc" with the caret at 1 gives prefix 1 and suffix 2, so the caret goes
    // to 4 − 2 = 2, after the X.
    return newLen - suffix;
}

}  // namespace FieldRules
