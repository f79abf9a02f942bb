#pragma once

#include "settings/trackersettings.h"

#include <QLocale>
#include <QString>
#include <QStringView>

// The editing rules of the window's boxes: what each makes of a text typed,
// pasted or loaded into it. Plain logic without a window: the rule of what
// may be sent (SendRule) runs them on loaded values for every front end.
namespace FieldRules {

enum class Rule {
    WithoutLeadingBlanks,       // value and box lose leading blanks
    ValueWithoutLeadingBlanks,  // the value loses them, the box keeps showing them
    ServerPort,                 // the server port's rule (ServerPortRule::apply), written back into the box
};

// The rule of the box that edits a value.
Rule ruleOf(TrackerSettings::Field value);

// The working value a rule makes of a box's text, in one pass.
QString apply(Rule rule, QStringView text, const QLocale &locale = QLocale());

// The working values, what Save sends, for values loaded from the settings
// file: each box's rule run on its value as on typing, and run again on what
// it wrote back into the box until the text settles (the port box in a comma
// locale: "12.50" becomes "12,5", read back as 12).
TrackerSettings loadedValues(const TrackerSettings &loaded, const QLocale &locale = QLocale());

// The text without the space characters at its start; other white space and
// trailing blanks stay.
QString withoutLeadingBlanks(const QString &text);

// Where the caret goes when a box's text is rewritten from before to after
// while it stood at caret: outside the changed stretch it keeps its place
// relative to the unchanged text; inside it, it goes to the end of the new
// stretch, that is after what the operator typed.
int caretAfterRewrite(const QString &before, const QString &after, int caret);

}  // namespace FieldRules
