#pragma once

#include <QWidget>

class QLineEdit;

// IPAddressBox: an IPv4 address entry of four fields (0 to 255), for any
// window of the program. It keeps a fixed size of 120 x 22 pixels, whatever
// the container asks (a fixed size: resize() and layouts cannot change it).
//
// Typing a dot, or a third digit, moves on to the next field; Backspace at
// the start of a field goes back to the end of the previous one; the arrow
// keys cross from field to field; a value above 255 becomes 255; pasting a
// dotted address fills all four fields. The focus lands in the first field.
//
// The address is offered in two forms, each with a change signal that carries
// the new address:
// - IPAddressAsLong: a signed 32-bit number whose bytes, from the lowest up,
//   are the four fields in reading order on a little-endian machine: the form
//   inet_addr() gives (1.2.3.4 is 0x04030201);
// - IPAddressAsString: the dotted text, as inet_ntoa() writes it. Setting it
//   goes through inet_addr(), so short forms ("10.1") are read as inet_addr
//   reads them and a text that is no address gives 255.255.255.255.
//
//     auto *server = new IPAddressBox(this);
//     server->setIPAddressAsString("192.0.2.7");
//     connect(server, &IPAddressBox::addressTextChanged, this, [](const QString &address) {
//         qDebug() << address;
//     });
class IPAddressBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qint32 IPAddressAsLong READ IPAddressAsLong WRITE setIPAddressAsLong NOTIFY addressChanged)
    Q_PROPERTY(
        QString IPAddressAsString READ IPAddressAsString WRITE setIPAddressAsString NOTIFY addressTextChanged)

public:
    static constexpr int Width = 120;
    static constexpr int Height = 22;

    explicit IPAddressBox(QWidget *parent = nullptr);

    qint32 IPAddressAsLong() const;
    void setIPAddressAsLong(qint32 newIP);

    QString IPAddressAsString() const;
    void setIPAddressAsString(const QString &text);

    // The field values in reading order; an empty field counts as 0.
    int field(int index) const;

signals:
    void addressChanged(qint32 IPAddressAsLong);
    void addressTextChanged(const QString &IPAddressAsString);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPacked(quint32 packed);
    quint32 packed() const;
    void announce(quint32 packed);
    void fieldEdited(int index);
    void focusField(int index, int caret);
    bool pasteAddress(const QString &text);

    QLineEdit *fields_[4] = {};
    quint32 lastPacked_ = 0;
};
