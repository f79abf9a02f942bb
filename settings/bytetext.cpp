/*
 * Converts between bytes and QString in two ways. decode and encode are an exact round trip: valid
 * UTF-8 becomes its characters, and every other byte becomes a lone surrogate from escapeOf that
 * encode turns back into that byte. toText, legible and escaped make display text only and cannot
 * be reversed. validSequence is the strict UTF-8 check that every decoder here uses, and
 * appendUtf8 writes code points back as UTF-8 for encode.
 */
#include "settings/bytetext.h"

#include "settings/codepage.h"

#include <algorithm>
#include <optional>

namespace ByteText {

namespace {

// Length of the valid UTF-8 sequence at in[pos], or 0 when it is not one
// (truncated, overlong, a surrogate, above U+10FFFF, a stray continuation).
int validSequence(QByteArrayView in, qsizetype pos, char32_t *codePoint)
{
    // Reads each byte as unsigned, so leads above 0x7F compare as 128 to 255 rather than as
    // negatives.
    const auto b = [&](qsizetype i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char lead = b(pos);
    int length;
    char32_t cp;
    char32_t lowest;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Starting at 0xC2 rejects 0xC0 and 0xC1, whose two-byte forms could only hold values
        // below 0x80; 0x80 to 0xBF are continuation bytes and also fall to the rejection.
        length = 2, cp = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // 0xF4 is the highest lead; F4 90 80 80 still exceeds U+10FFFF and is caught by the range
        // check below.
        length = 4, cp = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid, so its lead is treated as a stray
    // byte.
    if (pos + length > in.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char c = b(pos + i);
        if ((c & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // lowest rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *codePoint = cp;
    return length;
}

// Does no checks of its own; encode never passes it a surrogate on its own.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

QString hexEscape(unsigned char byte)
{
    // Always two upper-case digits: byte 0x9 becomes \x09.
    return QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// The bytes as text, the undecodable ones through the code page or as escapes;
// oneLine escapes what does not print as well.
QString asText(QByteArrayView in, bool oneLine)
{
    QString out;
    out.reserve(in.size());
    for (qsizetype pos = 0; pos < in.size();) {
        char32_t cp = 0;
        const int length = validSequence(in, pos, &cp);
        if (length == 0) {
            // The run of bad bytes goes on up to the next valid sequence, so the code page decodes
            // the run as a whole.
            qsizetype end = pos + 1;
            while (end < in.size() && validSequence(in, end, &cp) == 0)
                ++end;
            const QByteArrayView run = in.sliced(pos, end - pos);
            const std::optional<QString> inCodePage = CodePage::decode(run);
            const auto prints = [](QChar c) { return c.isPrint(); };
            // In one-line mode, a code-page result with any non-printing character is dropped and
            // the whole run is escaped instead.
            if (inCodePage && (!oneLine || std::all_of(inCodePage->cbegin(), inCodePage->cend(), prints))) {
                out += *inCodePage;
            } else {
                for (const char byte : run)
                    out += hexEscape(static_cast<unsigned char>(byte));
            }
            pos = end;
            continue;
        }
        const QByteArrayView sequence = in.sliced(pos, length);
        pos += length;
        // Backslash is doubled so that text that really reads \x41 cannot be taken for an escape.
        if (oneLine && cp == '\\') {
            out += QStringLiteral("\\\\");
        } else if (oneLine && cp == '\r') {
            out += QStringLiteral("\\r");
        } else if (oneLine && cp == '\n') {
            out += QStringLiteral("\\n");
        } else if (oneLine && cp == '\t') {
            out += QStringLiteral("\\t");
        } else if (oneLine && !QChar::isPrint(cp)) {
            for (const char byte : sequence)
                out += hexEscape(static_cast<unsigned char>(byte));
        } else {
            out += QString::fromUcs4(&cp, 1);
        }
    }
    return out;
}

}  // namespace

QString toText(QByteArrayView bytes) { return asText(bytes, false); }

QString legible(QByteArrayView bytes) { return asText(bytes, true); }

// Unlike asText, each invalid byte is escaped on its own, so that encode gives back exactly the
// input.
QString decode(QByteArrayView in)
{
    QString out;
    out.reserve(in.size());
    for (qsizetype pos = 0; pos < in.size();) {
        char32_t cp = 0;
        const int length = validSequence(in, pos, &cp);
        if (length == 0) {
            // Bytes below 0x80 are always valid, so only 0x80 to 0xFF reach this line; they become
            // U+DC80 to U+DCFF, the range that isEscape accepts.
            out += QChar(escapeOf(static_cast<unsigned char>(in[pos])));
            ++pos;
            continue;
        }
        if (cp < 0x10000) {
            out += QChar(char16_t(cp));
        } else {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        }
        pos += length;
    }
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Joining a pair consumes its low half, which may lie in U+DC80 to U+DCFF and would
        // otherwise be written as a raw byte.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (isEscape(u)) {
            // Removes the offset that escapeOf added: U+DC98 becomes byte 0x98.
            out += char(u - 0xDC00);
        } else if (QChar::isSurrogate(u)) {
            appendUtf8(out, 0xFFFD);  // a lone surrogate that stands for no byte has no encoding
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// Works byte by byte with no UTF-8 decoding, so every byte from 0x7F up, even in valid UTF-8,
// shows as \xhh in lower-case hex.
QString escaped(QByteArrayView bytes)
{
    QString out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\t')
            out += QStringLiteral("\\t");
        else if (c < 0x20 || c >= 0x7f)
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(char(c));
    }
    return out;
}

}  // namespace ByteText
