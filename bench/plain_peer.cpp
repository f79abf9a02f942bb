// velmora-plain-peer: velmora's window written the straightforward way, as
// the honest reference for its start-up: one main(), the same widgets,
// geometry, fonts, icon and cursor, the settings line read with QFile, the
// system's ports listed with availablePorts() and COM1 to COM9 probed by
// opening and closing each. No handlers: start-up is what is timed.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

static QRect tw(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle("Velmora");
    window.setWindowIcon(QIcon(":/art/velmora.ico"));
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint);
    window.setFixedSize(365, 249);
    QFont dialogFont = window.font();
    dialogFont.setFamily("Liberation Sans");
    dialogFont.setPointSize(8);
    window.setFont(dialogFont);

    auto *frame1 = new QGroupBox("Tavrio", &window);
    frame1->setGeometry(tw(0, 60, 5475, 3735));
    auto *frame2 = new QGroupBox("Server", frame1);
    frame2->setGeometry(tw(60, 180, 2055, 1335));
    auto *frame3 = new QGroupBox("GSMsettings", frame1);
    frame3->setGeometry(tw(60, 1560, 2055, 2055));
    auto *frame4 = new QGroupBox("GPRSsettings", frame1);
    frame4->setGeometry(tw(2160, 180, 3255, 1695));
    auto *frame5 = new QGroupBox("MainCommands", frame1);
    frame5->setGeometry(tw(2160, 1920, 3255, 1695));
    auto *frame6 = new QGroupBox("IMEI", frame5);
    frame6->setGeometry(tw(60, 600, 1995, 675));

    auto edit = [](QWidget *parent, const char *text, const char *tip, QRect r) {
        auto *e = new QLineEdit(text, parent);
        e->setToolTip(tip);
        e->setGeometry(r);
        return e;
    };
    auto label = [](QWidget *parent, const char *text, QRect r) {
        auto *l = new QLabel(text, parent);
        l->setGeometry(r);
        return l;
    };
    QLineEdit *text4 = edit(frame2, "203.0.113.10", "Enter IP adres of server", tw(240, 300, 1635, 315));
    label(frame2, "port", tw(720, 900, 375, 255));
    QLineEdit *text5 = edit(frame2, "7777", "Server active PORT", tw(1140, 840, 795, 315));
    text5->setMaxLength(5);
    label(frame3, "#1", tw(120, 360, 375, 255));
    QLineEdit *num1 = edit(frame3, "", "First Dialed Number", tw(420, 300, 1515, 315));
    label(frame3, "#2", tw(120, 780, 375, 255));
    QLineEdit *num2 = edit(frame3, "", "Second Dialed Number", tw(420, 720, 1515, 315));
    label(frame3, "#3", tw(120, 1200, 375, 255));
    QLineEdit *num3 = edit(frame3, "", "Third Dialed Number", tw(420, 1140, 1515, 315));
    label(frame4, "APN:", tw(120, 300, 435, 255));
    QLineEdit *text1 = edit(frame4, "internet", "Enter APN GSM provider", tw(600, 240, 2535, 315));
    label(frame4, "Login", tw(1260, 780, 435, 255));
    QLineEdit *text2 = edit(frame4, "kvtm", "Enter GPRS Login name", tw(1740, 720, 1395, 315));
    label(frame4, "Password", tw(960, 1260, 735, 255));
    QLineEdit *text3 = edit(frame4, "kvtm", "Enter GPRS Password", tw(1740, 1200, 1395, 315));

    auto *combo = new QComboBox(frame5);
    combo->setGeometry(tw(120, 240, 975, 315));
    combo->setEditable(true);
    combo->setEditText("COM");
    combo->setToolTip("Select COM Port");
    combo->setEnabled(false);
    auto *save = new QPushButton("Save", frame5);
    save->setGeometry(tw(2340, 300, 795, 315));
    save->setToolTip("Save Settings To Tracker");
    auto *exitButton = new QPushButton("Exit", frame5);
    exitButton->setGeometry(tw(2340, 960, 795, 315));
    QLineEdit *imei = edit(frame6, "XXXXXXXXXXXXXXX", "IMEI number", tw(120, 240, 1755, 315));
    imei->setReadOnly(true);
    imei->setFont(QFont("Courier New", 9));
    QPalette imeiPalette = imei->palette();
    imeiPalette.setColor(QPalette::Base, QApplication::palette("QMenuBar").color(QPalette::Window));
    imei->setPalette(imeiPalette);
    QLabel *link = label(frame5, "velmora.example", tw(180, 1320, 1515, 255));
    QFont arial("Arial");
    arial.setPointSizeF(9.75);
    arial.setUnderline(true);
    link->setFont(arial);
    QPalette linkPalette = link->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    link->setPalette(linkPalette);
    link->setCursor(QCursor(QPixmap(":/art/hand.png"), 12, 1));
    text4->setFocus();

    // The settings line: eight comma-separated values.
    QFile ini("Quorvel.ini");
    if (ini.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> values = ini.readLine().trimmed().split(',');
        QLineEdit *order[] = {num1, num2, num3, text1, text4, text5, text2, text3};
        for (int i = 0; i < 8 && i < values.size(); ++i)
            order[i]->setText(QString::fromLocal8Bit(values[i]));
    }

    // COMn is the n-th port the system lists, by name.
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(),
              [](const QSerialPortInfo &a, const QSerialPortInfo &b) { return a.portName() < b.portName(); });
    for (int n = 1; n <= 9; ++n) {
        if (n > ports.size())
            continue;  // no such COM number: nothing to open
        QSerialPort port(ports[n - 1]);
        port.setBaudRate(115200);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        if (port.open(QIODevice::ReadWrite)) {
            combo->addItem(QString("COM%1").arg(n));
            port.close();
        }
    }
    if (combo->count() > 0) {
        combo->setEnabled(true);
        combo->setCurrentIndex(0);
    }

    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
