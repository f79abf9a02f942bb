#pragma once

#include <QCoreApplication>
#include <QString>

class QComboBox;

// The port selector's list of COM names, changed while the window runs
// without ever changing what the operator sees in its text: the name chosen
// or typed stays, and the caret with it.
class PortList
{
    Q_DECLARE_TR_FUNCTIONS(PortList)

public:
    explicit PortList(QComboBox *selector) : selector_(selector) {}

    // Lists "COMn" in order of number, its tooltip saying which device it is.
    // The first port listed into an empty, greyed selector becomes its choice,
    // as at start-up.
    void list(int comNumber, const QString &tip);
    // Takes "COMn" off the list. The one the selector's text names stays,
    // greyed and marked as gone, until the operator chooses another.
    void unlist(int comNumber);
    bool isListed(int comNumber) const;

    // The tooltip of a port that has gone.
    static QString goneTip(const QString &tip);

private:
    int indexOf(int comNumber) const;
    // Drops gone ports that the selector's text no longer names.
    void dropGone(const QString &text);

    QComboBox *selector_;
};
