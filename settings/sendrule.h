#pragma once

#include "settings/trackersettings.h"

#include <QLocale>
#include <QString>

// The one rule of what may go to the tracker, for every front end and the
// Save itself: the values the window works with are the boxes' rules run on
// what was loaded (FieldRules::loadedValues), and they go only as they were
// loaded. A value that holds a comma or a line break would move every later
// value on the line while the tracker still answers; a server port that is
// not a whole number from 1 to 65535 is one no tracker can use; a value the
// window would send otherwise than it was stored would give one file two
// lines, one from each program.
namespace SendRule {

struct Refusal
{
    enum class Why {
        Nothing,
        CommaOrLineBreak,      // the value holds a comma, CR or LF
        ServerPortOutOfRange,  // not a whole number from 1 to ServerPortRule::HighestPort
        SentOtherwise,         // the window's rule would send it otherwise than stored
    };
    TrackerSettings::Field value = nullptr;  // which value
    Why why = Why::Nothing;
    QString stored;  // the value as loaded
    QString sent;    // what the window would send for it

    explicit operator bool() const { return why != Why::Nothing; }
};

struct Verdict
{
    // What the window works with for the values loaded, and what a Save
    // sends when nothing is refused (then the same as what was loaded).
    TrackerSettings values;
    Refusal refusal;  // why the values may not be sent; empty when they may
};

// The check, on values loaded from a settings file or on the window's
// working values (which its rules have already settled: they pass or are
// refused as they are). In file order: a comma or a line break, and a
// server port that reads as a number but is none a server listens on (99999,
// 0), are told as such, not as what the window's rule would make of them;
// then a value the window would send otherwise; then a server port that is
// no port at all.
Verdict check(const TrackerSettings &loaded, const QLocale &locale = QLocale());

// A refusal in words, for the window and velmora-provision alike: the value
// by its label in the window (and its plain name where the label says
// little), why, and what was stored and would be sent (the password never
// shown). file names where the values came from; empty: the window's boxes.
// Messages of the window end as sentences, the companion's as its other
// lines on standard error.
QString words(const Refusal &refusal, const QString &file = QString());

}  // namespace SendRule
