#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include "simtracker/heardsettings.h"

class QSocketNotifier;

// Plays the tracker at the far end of a serial line: reads the configuration
// line up to CR LF and answers with an IMEI, as configured. It serves either
// a pseudo-terminal of its own (the program opens devicePath()) or a device
// it is given. Linux only.
//
// On its own pseudo-terminal it listens as a tracker's UART does, at 115200
// 8N1: the program's settings are read as each piece of a line arrives, and a
// line sent at another speed, with other data bits or with parity is not
// heard (no answer; lineGarbled says why). Two stop bits are heard (a
// receiver set for one takes the second for an idle line), and so is a line
// from a port that is not raw (that harms the program's own reading; output
// processing shows in the bytes received): both are recorded in received()
// for the tests to judge. (On a pseudo-terminal Linux keeps 8 data bits and
// no parity whatever is asked, so there only the speed, the stop bits and
// rawness can be wrong.) The pseudo-terminal is left at the system's
// defaults, and put back to them whenever the program closes it, so each open
// starts as on a port another program has used: nothing is handed out. As on
// a real port, a close drops what the program had not read, and an answer
// that comes while nobody has the line open is lost (answerLost): written
// into the closed line, the system's default echo would bring it back to the
// tracker as the start of its next line.
class SimTracker : public QObject
{
    Q_OBJECT

public:
    enum class Reply {
        Imei,      // the 15 characters, nothing more
        ImeiCrLf,  // the IMEI followed by CR LF
        Echo,      // the received line sent back
        Garbage,   // bytes that are no IMEI
        Silence,   // nothing at all
        Flood,     // the IMEI, then bytes without end until the device goes
    };

    struct Options
    {
        QByteArray imei = "356938035643809";
        Reply reply = Reply::Imei;
        int delayMs = 0;      // from the end of the line to the first byte of the answer
        int pieces = 1;       // the answer split into this many writes...
        int pauseMs = 0;      // ...with this pause between them
        int readChunk = 0;    // a slow reader takes at most this many bytes a read (0: as many as wait)...
        int readPauseMs = 0;  // ...and rests this long between reads
        // A tracker on USB: its device appears before its firmware listens.
        // Lines that come sooner than this after the device was made go unanswered.
        int listensAfterMs = 0;
    };

    explicit SimTracker(QObject *parent = nullptr);
    ~SimTracker() override;

    // Creates a pseudo-terminal pair; the program's end is devicePath().
    // The error, when asked for, is the system's in words (the program's language), without the path.
    bool openPty(QString *error = nullptr);
    // Serves an existing device, a real port wired to the program's port: its
    // own end is set to 115200 8N1 raw, the tracker's UART, and the program's
    // settings cannot be seen from here (a mismatch garbles the bytes themselves).
    bool openDevice(const QString &path, QString *error = nullptr);

    // What the program opens: the link when there is one, else the device.
    QString devicePath() const { return linkPath_.isEmpty() ? devicePath_ : linkPath_; }
    // The pseudo-terminal or device itself.
    QString ptyPath() const { return devicePath_; }
    // Names the device by a symbolic link of the caller's, removed when the
    // device goes: a vanished device stays gone even when the system hands its
    // pseudo-terminal number to another process.
    bool linkAs(const QString &path, QString *error = nullptr);
    bool isOpen() const { return fd_ >= 0; }
    // The error number of the last open or link that failed, for callers that word it themselves.
    int failure() const { return failure_; }

    void setOptions(const Options &options) { options_ = options; }
    const Options &options() const { return options_; }

    // The device goes away, as a pulled USB adapter does.
    void vanish();

    // Bytes sent by a flood so far.
    qint64 flooded() const { return flooded_; }

    // Every configuration line received so far, CR LF included, heard or not.
    const QList<QByteArray> &lines() const { return lines_; }

    struct ReceivedLine
    {
        QByteArray bytes;
        // False when serving a device: the program's end is out of sight.
        bool settingsKnown = false;
        // The program's end as the line arrived; when they changed meanwhile,
        // the first that were not 115200 8N1 raw.
        HeardSettings settings;
        // Why the tracker did not hear it; empty when it did.
        QString notHeard;
    };
    // The same lines with the settings they came at.
    const QList<ReceivedLine> &received() const { return received_; }

    // Why a tracker at 115200 8N1 would not hear a line sent with these; empty when it would.
    static QString notHeardBecause(const HeardSettings &settings);

    // Bytes as they are printed: escaped (\r, \n, \xHH) with the password
    // hidden as "***", as the companion hides it. The password is what follows
    // the seventh comma, counted from the first byte (bytes before the mark
    // only hide more), up to the line end; a line short of values may still
    // end in it, so then what follows its last comma. No comma: nothing hidden.
    static QString shown(const QByteArray &bytes);

    // What an answer of the given kind holds for a received line.
    static QByteArray answerFor(const Options &options, const QByteArray &line);

signals:
    // Every line, heard or not.
    void lineReceived(const QByteArray &line);
    // A line that was not heard, and why; no answer follows.
    void lineGarbled(const QByteArray &line, const QString &reason);
    // The whole answer has been sent (or, when nobody had the line open, would have been).
    void answered(const QByteArray &bytes);
    // After answered: some of it came when nobody had the pseudo-terminal open, and is lost.
    void answerLost(const QByteArray &bytes);
    // The other end went away (only seen when serving a device).
    void closed();
    // Nobody has the pseudo-terminal open (the program closed it, or has not
    // opened it yet); it is back at the system's defaults.
    void portClosed();

private:
    bool serve(int fd, const QString &devicePath, QString *error);
    // Keeps errno as failure() and, when asked, the system's words in error.
    void failed(QString *error);
    void onReadable();
    void readAvailable();
    void noOneConnected();
    // Nobody has the program's end of our own pseudo-terminal open (a device's far end is out of sight).
    bool nobodyListens() const;
    void answer(const QByteArray &line);
    void closeFds();
    void flood();

    Options options_;
    QString devicePath_;
    int fd_ = -1;  // the end the tracker reads and writes
    int failure_ = 0;
    int epollFd_ =
        -1;  // watches fd_ edge-triggered: a pseudo-terminal nobody has open reports hang-up without end
    bool ownPty_ = false;
    bool readPaused_ = false;
    QByteArray ptyDefaults_;  // the program's end as the system made it
    QSocketNotifier *notifier_ = nullptr;
    QString linkPath_;
    qint64 flooded_ = 0;
    QElapsedTimer born_;  // since the device was made
    QByteArray pending_;
    HeardSettings pendingSettings_;  // of the line begun in pending_
    QList<QByteArray> lines_;
    QList<ReceivedLine> received_;
};
