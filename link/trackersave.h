#pragma once

#include "link/networkline.h"
#include "link/portmap.h"
#include "link/portstatus.h"
#include "link/serialline.h"
#include "settings/sendrule.h"
#include "settings/trackersettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

// How a Save ended.
struct SaveOutcome
{
    enum class Kind {
        Configured,   // the tracker answered its IMEI
        NoAnswer,     // nothing came in the reply window
        WrongLength,  // something came, but not 15 characters
        PortFailed,   // the port could not be opened, or the line not written whole
        Refused,      // the values may not go to the tracker (refusal): nothing was opened
    };
    Kind kind = Kind::PortFailed;
    QByteArray reply;   // every byte received in the reply window (at most TrackerSave::ReplyCap)
    PortStatus status;  // PortFailed: what the open found; Free when it opened and the line failed
    // PortFailed with the port open: why the line did not go whole. NoAnswer
    // and WrongLength: why the line failed within the reply window, where it did.
    LineFault failure;
    qint64 bytesSent = 0;
    qint64 bytesTotal = 0;
    int replyWindowMs = 0;  // the window the reply was judged in
    // No IMEI in the window, but one whole (with what came in the window)
    // while the port was still listened to after it: the tracker heard the
    // line and is slower than the window. The judgement stands.
    QByteArray lateImei;
    qint64 lateMs = 0;      // when its last byte came, from the end of the writes
    int afterWindowMs = 0;  // how long the port was listened to after the window
    // Refused: which value may not go, and why.
    SendRule::Refusal refusal;

    bool configured() const { return kind == Kind::Configured; }
};
Q_DECLARE_METATYPE(SaveOutcome)

// One Save: opens the port with the tracker's line settings (applied and read
// back, or over the network acknowledged), writes the configuration line
// whole, collects the answer for the reply window from the end of the writes,
// closes the port and judges what came. A local device and a network port are
// lines alike (Line); the window and velmora-provision both start it and show
// its outcome.
class TrackerSave : public QObject
{
    Q_OBJECT

public:
    explicit TrackerSave(QObject *parent = nullptr);
    ~TrackerSave() override;

    // Starts a Save on a device, on a network port (a name isNetworkPortName()
    // takes), or on COMn of a port map (a number the map does not hold is a
    // missing port). Values that SendRule refuses are refused before any
    // port is looked at. finished() follows exactly once: at once, before
    // start() returns, when the values are refused, a local port cannot be
    // opened or the line not written whole; for a network port, when its open
    // fails; otherwise when the reply window ends, or the listening after it.
    // Either way the port is closed before finished() comes. A Save already
    // running is cancelled first.
    void start(const QString &port, const TrackerSettings &values);
    void start(const PortMap &ports, int comNumber, const TrackerSettings &values);
    // Starts a Save on a line that stays the caller's from one Save to the
    // next: opened as port when it is closed, written at once when it is open
    // (what came on it before is no answer), and at the end left open, unless
    // it failed or a reply window that brought nothing closed it
    // (Line::closesOnSilence). A watched network port keeps so the session
    // that found its tracker, and holds it until the server ends it. Values
    // are refused as above, with the line left as it was.
    void start(Line *line, const QString &port, const TrackerSettings &values);

    // The reply window for a Save from now on: the window's own by default
    // (TrackerLine::ReplyWindowMs); velmora-provision allows a slower tracker.
    void setReplyWindowMs(int ms) { replyWindow_.setInterval(ms); }
    // How long the port is still listened to after a window that brought no
    // IMEI, so that one coming late is named rather than lost; 0, the
    // window's way, closes it at the judgement. A network port whose window
    // brought nothing at all is not listened to after it (Line::closesOnSilence).
    void setLateListenMs(int ms) { lateListenMs_ = ms; }

    // A Save is in hand: a network port opening, the reply window running,
    // or the port still listened to after it.
    bool isRunning() const { return opening_ || replyWindow_.isActive() || lateWindow_.isActive(); }
    bool isPortOpen() const { return line_->isOpen(); }
    // The certificates a network port's TLS server must chain to (a PEM
    // file), in place of the system's store; empty: the system's store.
    void setCaFile(const QString &path) { network_.setCaFile(path); }
    // What has come since the line went out, until the port closed for the judgement.
    const QByteArray &reply() const { return reply_; }

    // Closes the port; a running reply window goes on and is judged on what
    // had come. A network port still opening goes on opening.
    void closePort()
    {
        if (!opening_)
            line_->close();
    }
    // Ends a running Save without a judgement: the port is closed, finished()
    // does not follow.
    void cancel();

    // Bytes kept of an answer: a device that floods cannot grow the reply
    // without bound, and what is kept still judges as no IMEI.
    static constexpr qsizetype ReplyCap = 64 * 1024;
    // How long a line of this many bytes may take to go out at the line's
    // speed, with a margin for a busy system and a slow far end.
    static int writeBoundMs(qint64 bytes);

signals:
    // The whole line went to the device; the reply window has started.
    void lineSent();
    void finished(const SaveOutcome &outcome);

private:
    void follow(Line *line);
    // A Save begins on line: the one before ends, without a judgement.
    void begin(Line *line, bool kept, const TrackerSettings &values);
    // Ends the Save with the refusal when the values may not be sent.
    bool refused(const TrackerSettings &values);
    void open(const QString &port, const TrackerSettings &values);
    void onOpened(const PortStatus &status);
    void onReceived(Line *line);
    void judge();
    void judgeLate();
    void deliver(const SaveOutcome &outcome);
    void fail(SaveOutcome outcome);

    SerialLine serial_;
    NetworkLine network_;
    Line *line_ = &serial_;  // the one the Save in hand uses
    bool kept_ = false;      // line_ is the caller's, and stays open after a Save
    QPointer<Line> lent_;    // the caller's line followed
    bool opening_ = false;
    std::optional<LineFault> lineFailed_;  // within the reply window
    QTimer replyWindow_;
    QTimer lateWindow_;
    QElapsedTimer sinceSent_;  // from the end of the writes
    int lateListenMs_ = 0;
    QByteArray late_;  // what came after the window
    qint64 lastLateMs_ = 0;
    SaveOutcome judged_;  // the window's judgement, while the port is listened to after it
    QByteArray reply_;
    QByteArray lineSent_;
    bool collecting_ = false;
    SaveOutcome running_;
};
