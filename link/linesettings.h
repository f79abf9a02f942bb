#pragma once

#include <QCoreApplication>
#include <QString>

// How the line is framed. A serial line carries no settings of its own: they
// are applied on every open and read back from the device, so that nothing
// another program left on the port decides what the tracker hears.
struct LineSettings
{
    Q_DECLARE_TR_FUNCTIONS(LineSettings)

public:
    enum class DataBits { Five = 5, Six = 6, Seven = 7, Eight = 8 };
    enum class Parity { None, Even, Odd };
    enum class StopBits { One = 1, Two = 2 };

    qint32 baud = 115200;
    DataBits dataBits = DataBits::Eight;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    // No line discipline between the program and the wire: no echo, no
    // translation of CR and LF, no flow control characters.
    bool raw = true;

    // "115200 8N1", with how the bytes pass in the operator's language.
    QString describe() const;
    // What differs from what was asked for, in the operator's language; empty when nothing does.
    static QString differences(const LineSettings &wanted, const LineSettings &found);

    friend bool operator==(const LineSettings &a, const LineSettings &b)
    {
        return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity
               && a.stopBits == b.stopBits && a.raw == b.raw;
    }
    friend bool operator!=(const LineSettings &a, const LineSettings &b) { return !(a == b); }
};

// The tracker's line: 115200 baud, 8 data bits, no parity, 1 stop bit, raw.
inline constexpr LineSettings TrackerLineSettings{};
