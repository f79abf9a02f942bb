/*
 * An IPv4 address entry made of four line edits of up to three digits, separated by dot labels,
 * that acts as one stop in the tab chain. Every change, whether typed, set or pasted, goes through
 * announce. announce emits addressChanged and addressTextChanged only when the packed value
 * differs from the last one announced. Values are held packed with field 1 in the top byte, and
 * the Long accessors convert to and from network order with ntohl and htonl. An event filter on
 * the fields moves the caret across them on dots, commas, Backspace and arrows, and takes over
 * paste.
 */
#include "components/ipaddressbox.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStringList>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

IPAddressBox::IPAddressBox(QWidget *parent) : QWidget(parent)
{
    setFixedSize(Width, Height);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // One validator, parented to the box, serves all four fields; it lets through up to 999, which
    // fieldEdited clamps.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
        auto *f = new QLineEdit(this);
        f->setObjectName(QStringLiteral("field%1").arg(i + 1));
        f->setFrame(false);
        f->setAlignment(Qt::AlignCenter);
        f->setMaxLength(3);
        f->setValidator(digits);
        f->installEventFilter(this);
        // The four fields make one stop in the window's tab chain.
        f->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        // i is captured by value so each lambda knows its field; textEdited is not emitted by
        // setText, so setPacked does not re-enter fieldEdited.
        connect(f, &QLineEdit::textEdited, this, [this, i] { fieldEdited(i); });
        layout->addWidget(f, 1);
        fields_[i] = f;
    }
    setFocusProxy(fields_[0]);
    setFocusPolicy(Qt::StrongFocus);
}

// An empty field reads as 0.
int IPAddressBox::field(int index) const { return fields_[index]->text().toInt(); }

quint32 IPAddressBox::packed() const
{
    // Field 1 in the most significant byte.
    return (quint32(field(0)) << 24) | (quint32(field(1)) << 16) | (quint32(field(2)) << 8)
           | quint32(field(3));
}

void IPAddressBox::setPacked(quint32 packed)
{
    for (int i = 0; i < 4; ++i)
        fields_[i]->setText(QString::number((packed >> (24 - 8 * i)) & 0xFF));
    announce(packed);
}

// Yields the network-order value that inet_addr returns and in_addr holds.
qint32 IPAddressBox::IPAddressAsLong() const { return qint32(ntohl(packed())); }

void IPAddressBox::setIPAddressAsLong(qint32 newIP) { setPacked(htonl(quint32(newIP))); }

QString IPAddressBox::IPAddressAsString() const
{
    in_addr address{};
    address.s_addr = quint32(IPAddressAsLong());
    const char *text = inet_ntoa(address);
    // inet_ntoa's result is copied into a QString at once.
    return text ? QString::fromLocal8Bit(text) : QString();
}

void IPAddressBox::setIPAddressAsString(const QString &text)
{
    // Text that inet_addr cannot parse gives INADDR_NONE, which shows as 255.255.255.255.
    setIPAddressAsLong(qint32(inet_addr(text.toLocal8Bit().constData())));
}

void IPAddressBox::announce(quint32 packed)
{
    // No signals for an unchanged value, e.g. typing 0 into an empty field, since both pack as 0.
    if (packed == lastPacked_)
        return;
    lastPacked_ = packed;
    emit addressChanged(IPAddressAsLong());
    emit addressTextChanged(IPAddressAsString());
}

void IPAddressBox::fieldEdited(int index)
{
    QLineEdit *f = fields_[index];
    // For example, typing 300 leaves 255.
    if (f->text().toInt() > 255) {
        f->setText(QStringLiteral("255"));
    }
    announce(packed());
    // A full field hands over to the next one.
    if (f->text().size() == 3 && f->cursorPosition() == 3 && index < 3)
        focusField(index + 1, -1);
}

void IPAddressBox::focusField(int index, int caret)
{
    QLineEdit *f = fields_[index];
    f->setFocus(Qt::OtherFocusReason);
    if (caret < 0)
        f->selectAll();
    else
        f->setCursorPosition(caret);
}

bool IPAddressBox::pasteAddress(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 packedValue = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok || v < 0)
            return false;
        packedValue = (packedValue << 8) | quint32(qMin(v, 255));
    }
    setPacked(packedValue);
    // After a paste the caret sits at the end of the last field.
    focusField(3, int(fields_[3]->text().size()));
    return true;
}

bool IPAddressBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    int index = -1;
    for (int i = 0; i < 4; ++i) {
        if (watched == fields_[i])
            index = i;
    }
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    QLineEdit *f = fields_[index];
    auto *key = static_cast<QKeyEvent *>(event);
    // With text selected, neither holds, so the keys below act within the field.
    const bool atStart = f->cursorPosition() == 0 && !f->hasSelectedText();
    const bool atEnd = f->cursorPosition() == f->text().size() && !f->hasSelectedText();

    // A failed parse returns false, so the line edit's own paste still runs.
    if (key->matches(QKeySequence::Paste))
        return pasteAddress(QApplication::clipboard()->text());
    switch (key->key()) {
    case Qt::Key_Period:
    case Qt::Key_Comma:
        if (index < 3 && !f->text().isEmpty())
            focusField(index + 1, -1);
        // The key is consumed even in the last or an empty field.
        return true;  // a dot never lands in a field
    case Qt::Key_Backspace:
        // The caret moves to the end of the previous field without deleting anything there.
        if (atStart && index > 0) {
            focusField(index - 1, int(fields_[index - 1]->text().size()));
            return true;
        }
        break;
    case Qt::Key_Left:
        if (atStart && index > 0) {
            focusField(index - 1, int(fields_[index - 1]->text().size()));
            return true;
        }
        break;
    case Qt::Key_Right:
        if (atEnd && index < 3) {
            focusField(index + 1, 0);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
