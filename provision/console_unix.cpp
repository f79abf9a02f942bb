/*
 * Writes each line as its bytes plus a newline to standard output or standard error, text first
 * converted with QString::toLocal8Bit.
 */
#include "console.h"

#include <cstdio>

namespace Provision {

namespace {
void writeLine(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    // Flushed at once, so that whatever reads a pipe or file gets each line as it is written.
    std::fflush(stream);
}
}  // namespace

void printOut(const QByteArray &line) { writeLine(stdout, line); }

void printOut(const QString &line) { writeLine(stdout, line.toLocal8Bit()); }

void printErr(const QString &line) { writeLine(stderr, line.toLocal8Bit()); }

}  // namespace Provision
