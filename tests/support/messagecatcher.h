/*
 * A timer firing every 5 ms looks at the application's active modal widget and, when it is a
 * message box, records its title, text, icon and buttons in seen, runs beforeClosing if set, then
 * accepts it. Catching starts in the constructor and lasts as long as the object.
 */
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Closes every modal message box as it comes up and keeps what it said.
class MessageCatcher : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    MessageCatcher()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // A modal widget that is not a message box casts to null and stays open.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            if (beforeClosing)
                beforeClosing();
            box->accept();
        });
        timer_.start();
    }

    QList<Seen> seen;
    std::function<void()> beforeClosing;

private:
    QTimer timer_;
};
