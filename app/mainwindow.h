#pragma once

#include "link/exchange.h"
#include "link/mscomm.h"
#include "settings/trackersettings.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>

class ClickLabel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's one window. Controls carry their names as object names, so
// that tests and tools can find them.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // Runs the whole start-up before returning: settings, boxes, port discovery.
    explicit Form1(const PortMap &ports, QWidget *parent = nullptr);
    ~Form1() override;

    // The working values: what Save sends and Exit stores.
    const TrackerSettings &workingValues() const { return values_; }
    // The number of the COM port last used for sending, as decimal text.
    const QString &portNum() const { return PortNum; }
    // Every byte received since the last Save.
    const QByteArray &theData() const { return TheData; }
    const MSComm &serialPort() const { return MSComm1; }
    // A Save's answer window is running.
    bool waitingForReply() const { return Timer1.isActive(); }
    // What start-up found on COM1 to COM9, listed or not, and why.
    const QList<ProbedPort> &probedPorts() const { return probed_; }

    // The font of every control that names none of its own; main() makes it
    // the application's, so that no other face is matched at start-up.
    static QFont dialogFont();

    // The program speaks one language: its texts are literals, not tr(), so
    // that no translation or locale can change the captions and messages the
    // operators know.
    inline static const QString ConnectionMessage =
        QStringLiteral("Нет связи, проверьте подключение устройства. Номер СОМ-порта не должен быть более 9");
    inline static const QString WebAddress = QStringLiteral("velmora.example");

signals:
    // Both writes of a Save's configuration line were handed to the port.
    void lineSent();
    // A Save's answer was judged: the IMEI shown, or the connection message closed.
    void replyJudged(bool imeiShown);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void bindEditingRules();
    void loadSettings();
    void fillBoxes();
    void listPorts();  // start-up: probe COM1 to COM9 and fill the selector

    void Command2_Click();
    void Command3_Click();
    void Label10_Click();
    void Combo1_Edited();
    void MSComm1_OnComm();
    void Timer1_Timer();

    void tell(const QString &text);

    // Each edit box with the value it edits, its name in messages and its rule.
    enum class Rule {
        WithoutLeadingBlanks,       // value and box lose leading blanks
        ValueWithoutLeadingBlanks,  // the value loses them, the box keeps showing them
        Port,                       // the port rule, written back into the box
    };
    struct BoxRule
    {
        QLineEdit *box;
        TrackerSettings::Field value;
        const char *name;
        Rule rule;
    };
    const BoxRule &boxOf(TrackerSettings::Field value) const;

    TrackerSettings values_;
    std::array<BoxRule, TrackerSettings::FieldCount> boxes_{};
    QString PortNum;
    QByteArray TheData;
    QList<ProbedPort> probed_;
    QString startupNotice_;
    bool centred_ = false;
    bool saveHadFocus_ = false;

    MSComm MSComm1;
    QTimer Timer1;

    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QGroupBox *Frame5 = nullptr;
    QGroupBox *Frame6 = nullptr;
    QLineEdit *Text4 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text5 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Text1Num = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Text2Num = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *Text3Num = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLabel *Label9 = nullptr;
    QLineEdit *Text3 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QLineEdit *TextIMEI = nullptr;
    ClickLabel *Label10 = nullptr;
};
