#pragma once

#include "link/portmap.h"
#include "link/portstatus.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

// The serial-port component of the window: the few operations the tracker
// link needs, named as the operator-facing code has always named them, over
// QSerialPort. Failures do not throw: each is recorded and can be read, so
// that port discovery can simply skip a port that fails.
class MSComm : public QObject
{
    Q_OBJECT

public:
    enum class InputMode { Text, Binary };

    explicit MSComm(const PortMap &map, QObject *parent = nullptr);
    ~MSComm() override;

    const PortMap &portMap() const { return map_; }

    // Line parameters as "baud,parity,data bits,stop bits", e.g. "115200,N,8,1";
    // kept for every later open.
    void setSettings(const QString &settings);
    QString settings() const { return settings_; }

    // Selects COMn for the next open; fails while the port is open. 0 names no port.
    void setCommPort(int comNumber);
    int commPort() const { return commPort_; }

    // 0: no receive notifications; n: onComm whenever n or more bytes wait.
    void setRThreshold(int threshold);

    // Bytes held for the program between reads; set while closed.
    void setInBufferSize(int size);
    int inBufferSize() const { return inBufferSize_; }

    // Text mode is the only one the tracker link uses, and input() hands over
    // the received bytes as they are, one byte a character: the call the Save
    // sequence makes is kept, and there is nothing to record.
    void setInputMode(InputMode) {}

    // How many bytes input() takes at most; 0 takes everything buffered.
    void setInputLen(int length);

    // Bytes waiting to be read; setting 0 discards them (harmless when closed).
    int inBufferCount() const;
    void setInBufferCount(int count);

    bool portOpen() const { return port_.isOpen(); }
    // true opens the selected port and fails when it does not exist, is in
    // use or refuses the line parameters; false closes it. A device another
    // program holds (its lock file, a lock on the device) is not opened, and
    // an open device is locked against others for as long as it stays open.
    void setPortOpen(bool open);
    // What the last attempt to open found: Free when it opened.
    const PortStatus &openStatus() const { return openStatus_; }

    // Sends the bytes as they are; they go to the system as the port takes them.
    void setOutput(const QByteArray &bytes);
    // Bytes handed to setOutput that the system has not taken yet.
    qint64 bytesToWrite() const;
    // Waits until every byte handed to setOutput has gone to the system, for
    // at most msecs; false when time ran out or the port failed. Bytes
    // received meanwhile are notified afterwards, from the event loop.
    bool drainOutput(int msecs);
    // Returns and removes the buffered bytes.
    QByteArray input();

    // The recorded failure: set by any failing operation, kept until cleared.
    bool hasFailed() const { return !failure_.isEmpty(); }
    QString failure() const { return failure_; }
    void clearError() { failure_.clear(); }

    // "COMn" for a port number.
    static QString comName(int comNumber);

signals:
    // Received bytes are waiting (with the threshold above 0).
    void onComm();

private:
    void fail(const QString &reason);
    void onPortError(QSerialPort::SerialPortError error);
    void onReadyRead();
    void openDevice();
    bool writePending();

    PortMap map_;
    QSerialPort port_;
    QString settings_;
    QString failure_;
    int commPort_ = 1;
    int rThreshold_ = 0;
    int inBufferSize_ = 1024;
    int inputLen_ = 0;
    quint64 openCount_ = 0;
    PortStatus openStatus_;
    QByteArray pendingOut_;
    class QSocketNotifier *writeNotifier_ = nullptr;
};
