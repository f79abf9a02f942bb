#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Plays the tracker at the far end of a serial line: reads the configuration
// line up to CR LF and answers with an IMEI, as configured. It serves either
// a pseudo-terminal of its own (the program opens devicePath()) or a device
// it is given. Unix only.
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
    };

    explicit SimTracker(QObject *parent = nullptr);
    ~SimTracker() override;

    // Creates a pseudo-terminal pair; the program's end is devicePath().
    bool openPty(QString *error = nullptr);
    // Serves an existing device, a real port wired to the program's port.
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

    void setOptions(const Options &options) { options_ = options; }
    const Options &options() const { return options_; }

    // The device goes away, as a pulled USB adapter does.
    void vanish();

    // Bytes sent by a flood so far.
    qint64 flooded() const { return flooded_; }

    // Every configuration line received so far, CR LF included.
    const QList<QByteArray> &lines() const { return lines_; }

    // What an answer of the given kind holds for a received line.
    static QByteArray answerFor(const Options &options, const QByteArray &line);

signals:
    void lineReceived(const QByteArray &line);
    void answered(const QByteArray &bytes);
    // The other end went away (only seen when serving a device).
    void closed();

private:
    void serve(int fd, const QString &devicePath);
    void onReadable();
    void answer(const QByteArray &line);
    void closeFds();
    void flood();

    Options options_;
    QString devicePath_;
    int fd_ = -1;      // the end the tracker reads and writes
    int keepFd_ = -1;  // the program's end of a pseudo-terminal, held so that it persists between opens
    QSocketNotifier *notifier_ = nullptr;
    QString linkPath_;
    qint64 flooded_ = 0;
    QByteArray pending_;
    QList<QByteArray> lines_;
};
