// The port rule on any text: the number reader gives a finite number, and
// the box, rewritten until it stops changing, comes to rest within a few
// passes on a number not above the highest port, in a point and a comma locale.
#include "settings/serverportrule.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!std::isfinite(ServerPortRule::readNumber(text)))
        std::abort();
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale &locale : locales) {
        QString box = text;
        int passes = 0;
        for (QString next = ServerPortRule::apply(box, locale); next != box;
             next = ServerPortRule::apply(box, locale)) {
            box = next;
            if (++passes > 3)
                std::abort();  // the box would never settle
        }
        if (passes > 0 && ServerPortRule::readNumber(box) > ServerPortRule::HighestPort)
            std::abort();
    }
    return 0;
}
