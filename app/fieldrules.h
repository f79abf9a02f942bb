#pragma once

#include <QString>

namespace FieldRules {

// The text without the space characters at its start; other white space and
// trailing blanks stay.
QString withoutLeadingBlanks(const QString &text);

// Where the caret goes when a box's text is rewritten from before to after
// while it stood at caret: outside the changed stretch it keeps its place
// relative to the unchanged text; inside it, it goes to the end of the new
// stretch, that is after what the operator typed.
int caretAfterRewrite(const QString &before, const QString &after, int caret);

}  // namespace FieldRules
