#pragma once

// Shared pieces of the tests: a working directory of their own (the settings
// file lives in the current directory), simulated trackers on
// pseudo-terminals bound to COM numbers, and a catcher for message boxes.

#include "app/form1.h"
#include "tools/messagecatcher.h"
#include "tools/simtracker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <QSerialPort>

#include <map>
#include <memory>

// Runs the test in a fresh empty directory and returns to the old one after.
class WorkDir
{
public:
    WorkDir() : previous_(QDir::currentPath())
    {
        QVERIFY(dir_.isValid());
        QDir::setCurrent(dir_.path());
    }
    ~WorkDir() { QDir::setCurrent(previous_); }
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

private:
    QString previous_;
    QTemporaryDir dir_;
};

inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Simulated trackers on pseudo-terminals, each bound to a COM number.
class Bench
{
public:
    SimTracker *add(int comNumber)
    {
        auto tracker = std::make_unique<SimTracker>();
        QString error;
        if (!tracker->openPty(&error))
            qFatal("cannot create a pseudo-terminal: %s", qPrintable(error));
        ports.bind(comNumber, {tracker->devicePath(), QStringLiteral("simulated tracker")});
        return (trackers[comNumber] = std::move(tracker)).get();
    }
    SimTracker *at(int comNumber) { return trackers.at(comNumber).get(); }

    PortMap ports;
    std::map<int, std::unique_ptr<SimTracker>> trackers;
};
