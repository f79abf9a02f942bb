// velmora-plain-peer: velmora's window written the straightforward way, as
// the honest reference for its start-up: one main(), the same layout file
// (app/mainwindow.ui, through its uic header), fonts, icon and cursor, the
// settings line read with QFile, the system's ports listed with
// availablePorts() and COM1 to COM9 probed by opening and closing each. No
// handlers: start-up is what is timed.
#include "ui_mainwindow.h"  // the window's own layout file, compiled by uic as a plain program does

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowIcon(QIcon(":/art/velmora.ico"));
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint);
    QFont dialogFont = window.font();
    dialogFont.setFamily("Liberation Sans");
    dialogFont.setPointSize(8);
    window.setFont(dialogFont);
    Ui::MainWindow ui;
    ui.setupUi(&window);

    ui.serverPortBox->setMaxLength(5);
    QPalette imeiPalette = ui.imeiBox->palette();
    imeiPalette.setColor(QPalette::Base, QApplication::palette("QMenuBar").color(QPalette::Window));
    ui.imeiBox->setPalette(imeiPalette);
    QFont arial("Arial");
    arial.setPointSizeF(9.75);
    arial.setUnderline(true);
    ui.webLink->setFont(arial);
    ui.webLink->setCursor(QCursor(QPixmap(":/art/hand.png"), 12, 1));
    ui.serverAddressBox->setFocus();

    // The settings line: eight comma-separated values.
    QFile ini("Quorvel.ini");
    if (ini.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> values = ini.readLine().trimmed().split(',');
        QLineEdit *order[] = {ui.phone1Box,        ui.phone2Box,     ui.phone3Box, ui.apnBox,
                              ui.serverAddressBox, ui.serverPortBox, ui.loginBox,  ui.passwordBox};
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
            ui.portSelector->addItem(QString("COM%1").arg(n));
            port.close();
        }
    }
    if (ui.portSelector->count() > 0) {
        ui.portSelector->setEnabled(true);
        ui.portSelector->setCurrentIndex(0);
    }

    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
