#include "settings/settingsfile.h"

#include "settings/bytetext.h"
#include "settings/codepage.h"
#include "settings/regularfile.h"
#include "settings/replacefile.h"
#include "settings/systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace SettingsFile {

namespace {

// A Windows editor saves the file as UTF-8 with a byte-order mark in front.
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Consumes a delimiter at pos (comma, CR LF, CR or LF); returns whether it
// was a comma, after which one more (possibly empty) field follows.
bool consumeDelimiter(const QByteArray &in, qsizetype &pos)
{
    if (pos >= in.size())
        return false;
    const char c = in.at(pos++);
    if (c == '\r' && pos < in.size() && in.at(pos) == '\n')
        ++pos;
    return c == ',';
}

bool needsQuotes(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (value.front() == QLatin1Char(' ') || value.front() == QLatin1Char('\t'))
        return true;
    for (QChar c : value) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r')
            || c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);  // the conversion sets the decoder's error
    Q_UNUSED(text)
    return !utf8.hasError();
}

// Content that is not UTF-8 but all characters of the system's 8-bit code
// page, as earlier versions wrote the file: the same content in UTF-8.
std::optional<QByteArray> fromCodePage(QByteArrayView content)
{
    if (!CodePage::available() || isUtf8(content))
        return std::nullopt;
    const std::optional<QString> text = CodePage::decode(content);
    return text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt;
}

// The line for a file that is in the system's code page now, in that code
// page; nullopt when the file is not, or the line has a character the code
// page has not (typed since), which then goes out in UTF-8.
std::optional<QByteArray> inCodePageOf(const QString &target, const QByteArray &line)
{
    if (!CodePage::available() || !isUtf8(line) || !QFileInfo(target).isFile())
        return std::nullopt;
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (!fromCodePage(file.read(ReadLimit)))
        return std::nullopt;
    return CodePage::encode(QString::fromUtf8(line));
}

}  // namespace

bool exists(const QString &path) { return QFileInfo::exists(path); }

QStringList parseFields(const QByteArray &in, int maxFields)
{
    QStringList fields;
    qsizetype pos = 0;
    bool fieldFollows = !in.isEmpty();
    while (fieldFollows && fields.size() < maxFields) {
        while (pos < in.size() && isBlank(in.at(pos)))
            ++pos;
        QByteArray value;
        if (pos < in.size() && in.at(pos) == '"') {
            ++pos;
            while (pos < in.size()) {
                const char c = in.at(pos++);
                if (c != '"') {
                    value += c;
                } else if (pos < in.size() && in.at(pos) == '"') {
                    value += '"';  // a doubled quote stands for one
                    ++pos;
                } else {
                    break;
                }
            }
            // Whatever stands between the closing quote and the delimiter is not part of the value.
            while (pos < in.size() && in.at(pos) != ',' && !isLineEnd(in.at(pos)))
                ++pos;
        } else {
            const qsizetype start = pos;
            while (pos < in.size() && in.at(pos) != ',' && !isLineEnd(in.at(pos)))
                ++pos;
            value = in.mid(start, pos - start);
        }
        fields.append(ByteText::decode(value));
        fieldFollows = consumeDelimiter(in, pos) || pos < in.size();
    }
    return fields;
}

QByteArray format(const TrackerSettings &settings)
{
    QByteArray line;
    const QStringList values = settings.toList();
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += ',';
        const QString &value = values.at(i);
        const QByteArray bytes = ByteText::encode(value);
        // A first value that starts with the mark's bytes would lose them to
        // the next read, unless quoted.
        if (needsQuotes(value) || (i == 0 && bytes.startsWith(ByteOrderMark))) {
            QString quoted = value;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            line += '"' + ByteText::encode(quoted) + '"';
        } else {
            line += bytes;
        }
    }
    line += "\r\n";
    return line;
}

QString displayName(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

namespace {

using RegularFile::Failure;
using RegularFile::Kind;

// Why the file is neither read nor written: what stands at its name, or the system's code in words.
QString words(const Failure &failure)
{
    switch (failure.kind) {
    case Kind::Regular:
        return SystemError::describe(failure.code);
    case Kind::Directory:
        return QCoreApplication::translate("SettingsFile", "это каталог, а не файл");
    case Kind::Fifo:
        return QCoreApplication::translate("SettingsFile", "это именованный канал (FIFO), а не файл");
    case Kind::Device:
        return QCoreApplication::translate("SettingsFile", "это устройство, а не файл");
    case Kind::Socket:
        return QCoreApplication::translate("SettingsFile", "это сокет, а не файл");
    case Kind::Other:
        break;
    }
    return QCoreApplication::translate("SettingsFile", "это не обычный файл");
}

QString tooLarge()
{
    return QCoreApplication::translate("SettingsFile", "файл больше %1 КиБ: это не файл настроек")
        .arg(ReadLimit / 1024);
}

// A regular file opened without blocking on anything else of that name
// (RegularFile), closed when it goes.
class OpenFile
{
public:
    OpenFile(const QString &path, RegularFile::Mode mode, QString *error)
        : handle_(RegularFile::open(path, mode, &failure_))
    {
        if (handle_ == RegularFile::Closed)
            *error = words(failure_);
    }
    ~OpenFile() { RegularFile::close(handle_); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    bool isOpen() const { return handle_ != RegularFile::Closed; }
    RegularFile::Handle handle() const { return handle_; }

private:
    Failure failure_;
    RegularFile::Handle handle_;
};

// The file a write goes to: a link's target, so that the link stays.
QString writeTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    if (info.exists())
        return info.canonicalFilePath();
    // A chain of links to nothing yet is followed to its end, so that every
    // link stays and the file is made there. A loop ends at the kernel's own
    // bound and is reported by the write.
    QString at = path;
    for (int hops = 0; hops < 40 && QFileInfo(at).isSymLink(); ++hops)
        at = QFileInfo(at).symLinkTarget();
    return at;
}

// Rewrites an existing file where it stands, for a directory in which no
// temporary file can be made. Space is reserved before anything is
// overwritten, and a write that fails all the same puts the old bytes back.
bool rewriteInPlace(const QString &target, const QByteArray &line, QString *error)
{
    const OpenFile file(target, RegularFile::Mode::ReadWrite, error);
    if (!file.isOpen())
        return false;
    Failure failure;
    QByteArray old;  // what can be put back should the write fail
    if (!RegularFile::read(file.handle(), 0, ReadLimit, &old, &failure)
        || (line.size() > old.size() && !RegularFile::reserve(file.handle(), line.size(), &failure))) {
        *error = words(failure);
        return false;
    }
    if (!RegularFile::writeAt(file.handle(), 0, line, &failure)
        || !RegularFile::truncate(file.handle(), line.size(), &failure)) {
        *error = words(failure);
        Failure ignored;
        if (RegularFile::writeAt(file.handle(), 0, old, &ignored))
            RegularFile::truncate(file.handle(), old.size(), &ignored);
        return false;
    }
    if (!RegularFile::sync(file.handle(), &failure)) {
        *error = words(failure);
        return false;
    }
    return true;
}

}  // namespace

ReadResult read(const QString &path)
{
    ReadResult result;
    result.settings = TrackerSettings::defaults();
    // A write killed before its end may have left its temporary file, the
    // password in it: the start after removes it.
    ReplaceFile::removeLeftover(writeTarget(path));
    const OpenFile file(path, RegularFile::Mode::Read, &result.error);
    if (!file.isOpen())
        return result;
    // One byte past the limit tells a file that is too large, whatever its
    // size claims (a file can grow while it is read).
    QByteArray content;
    if (Failure failure; !RegularFile::read(file.handle(), 0, ReadLimit + 1, &content, &failure)) {
        result.error = words(failure);
        return result;
    }
    if (content.size() > ReadLimit) {
        result.error = tooLarge();
        return result;
    }
    // Saved as "Unicode" by a Windows editor: its values would come out as
    // bytes with zeros between them, to be judged as nonsense one by one.
    if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF")
        || (content.size() >= 2 && (content.at(0) == '\0' || content.at(1) == '\0'))) {
        result.error =
            QCoreApplication::translate("SettingsFile", "файл в кодировке UTF-16, а читаются только UTF-8 и "
                                                        "8-битная кодовая страница; сохраните его в UTF-8");
        return result;
    }
    // The mark belongs to no value and must not reach the tracker. Only the
    // file's first bytes are one: anywhere else those bytes are data.
    const qsizetype skip = content.startsWith(ByteOrderMark) ? qsizetype(sizeof ByteOrderMark - 1) : 0;
    // A file of an earlier version, in the system's 8-bit code page (none on
    // Unix, where its bytes are kept as they are): read in that code page.
    const std::optional<QByteArray> converted = skip ? std::nullopt : fromCodePage(content);
    QStringList values =
        parseFields(converted ? *converted : content.sliced(skip), TrackerSettings::FieldCount + 1);
    // One value too many is told: a comma typed into a value moves every later one.
    result.moreValues = values.size() > TrackerSettings::FieldCount;
    values = values.mid(0, TrackerSettings::FieldCount);
    result.valuesRead = int(values.size());
    result.settings = TrackerSettings::fromList(values);
    return result;
}

bool write(const TrackerSettings &settings, QString *error, const QString &path)
{
    QString reason;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QByteArray line = format(settings);
    // What could not be read at the next start is not written either: the file stays as it was.
    if (line.size() > ReadLimit)
        return fail(QCoreApplication::translate("SettingsFile",
                                                "строка настроек длиннее %1 КиБ и не была бы прочитана при "
                                                "следующем запуске")
                        .arg(ReadLimit / 1024));
    const QString target = writeTarget(path);
    // A file in the system's 8-bit code page is written back in it.
    if (const std::optional<QByteArray> inCodePage = inCodePageOf(target, line))
        line = *inCodePage;

    bool exists = false;
    Kind kind = Kind::Regular;
    if (Failure failure; !RegularFile::lookAt(target, &exists, &kind, &failure))
        return fail(words(failure));
    if (exists && kind != Kind::Regular)
        return fail(words(Failure{kind, 0}));

    switch (ReplaceFile::replace(target, line, &reason)) {
    case ReplaceFile::Result::Replaced:
        return true;
    case ReplaceFile::Result::Failed:
        return fail(reason);
    case ReplaceFile::Result::NoTemporary:
        break;
    }
    // No temporary file beside it: rewrite the file itself, as long as it is writable.
    QString inPlace;
    if (exists && rewriteInPlace(target, line, &inPlace))
        return true;
    return fail(inPlace.isEmpty() ? reason : inPlace);
}

}  // namespace SettingsFile
