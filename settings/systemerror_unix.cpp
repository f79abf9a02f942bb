/*
 * Passes a code, narrowed to int, to describe() with its When.
 */
#include "settings/systemerror.h"

namespace SystemError {

QString describeCode(unsigned long code, When when) { return describe(int(code), when); }

}  // namespace SystemError
