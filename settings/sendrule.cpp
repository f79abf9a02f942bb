#include "settings/sendrule.h"

#include "settings/fieldrules.h"
#include "settings/serverportrule.h"

#include <QCoreApplication>

#include <algorithm>

namespace SendRule {

namespace {

bool breaksTheLine(const QString &value)
{
    return value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\r'))
           || value.contains(QLatin1Char('\n'));
}

// The first value, in file order, that cannot go as it is whatever the
// window would make of it.
Refusal unsendable(const TrackerSettings &values)
{
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields) {
        const QString &value = values.*f.value;
        if (breaksTheLine(value))
            return {f.value, Refusal::Why::CommaOrLineBreak, value, value};
        if (f.value == &TrackerSettings::serverPort && !ServerPortRule::isSendable(value))
            return {f.value, Refusal::Why::ServerPortOutOfRange, value, value};
    }
    return {};
}

bool isDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// The messages' texts: written in Russian, in the operator's language at use.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(SendRule)
};

// A value as the messages quote it.
QString quoted(const QString &value) { return Text::tr("«%1»").arg(value); }

// How messages name a value: by its label in the window, with its plain name
// when the label alone says little ("#1", "port").
QString fieldName(TrackerSettings::Field value)
{
    const QString label = TrackerSettings::labelOf(value);
    QString plain = TrackerSettings::columnOf(value);
    if (plain == label)
        return quoted(label);
    plain[0] = plain.at(0).toLower();
    return Text::tr("«%1» (%2)").arg(label, plain);
}

}  // namespace

Verdict check(const TrackerSettings &loaded, const QLocale &locale)
{
    Verdict verdict;
    verdict.values = FieldRules::loadedValues(loaded, locale);
    Refusal bad = unsendable(loaded);
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields) {
        if (bad.value == f.value)
            bad.sent = verdict.values.*f.value;
    }
    if (bad && (bad.why == Refusal::Why::CommaOrLineBreak || isDigits(loaded.serverPort))) {
        verdict.refusal = bad;
        return verdict;
    }
    for (const TrackerSettings::FieldEntry &f : TrackerSettings::Fields) {
        if (loaded.*f.value != verdict.values.*f.value) {
            verdict.refusal = {f.value, Refusal::Why::SentOtherwise, loaded.*f.value,
                               verdict.values.*f.value};
            return verdict;
        }
    }
    verdict.refusal = bad;
    return verdict;
}

QString words(const Refusal &refusal, const QString &file)
{
    // The value and the file it is in: one arg() for both, as the file's name
    // may hold a "%" of its own.
    const QString name =
        file.isEmpty() ? fieldName(refusal.value) : Text::tr("%1 в %2").arg(fieldName(refusal.value), file);
    QString why;
    switch (refusal.why) {
    case Refusal::Why::Nothing:
        return {};
    case Refusal::Why::CommaOrLineBreak:
        why = Text::tr("Поле %1 содержит запятую или перевод строки: трекер принял бы следующие значения "
                       "не на своих местах")
                  .arg(name);
        break;
    case Refusal::Why::ServerPortOutOfRange:
        // One arg() for all: a second would take a "%2" in the file's name for its own.
        why = Text::tr("Поле %1 должно содержать номер порта сервера от 1 до %2")
                  .arg(name, QString::number(ServerPortRule::HighestPort));
        break;
    case Refusal::Why::SentOtherwise: {
        // The password is never shown: only that blanks stand before it, the
        // one thing the window's rule for it takes away.
        const bool secret = refusal.value == &TrackerSettings::password;
        const QString stored = secret ? Text::tr("«***» (начинается с пробелов)") : quoted(refusal.stored);
        const QString sent = secret ? Text::tr("«***» (без них)") : quoted(refusal.sent);
        why = file.isEmpty() ? Text::tr("Поле %1: %2 — окно Velmora отправило бы %3").arg(name, stored, sent)
                             : Text::tr("Поле %1: %2 — окно Velmora отправило бы %3; исправьте значение в "
                                        "файле (или сохраните настройки в окне)")
                                   .arg(name, stored, sent);
        break;
    }
    }
    // The sentence's end, in the same arg(): what it quotes is never read for places of its own.
    return file.isEmpty() ? Text::tr("%1. Исправьте поле; ничего не отправлено.").arg(why)
                          : Text::tr("%1; ничего не отправлено").arg(why);
}

}  // namespace SendRule
