#pragma once

// A working directory of the test's own (the settings file lives in the
// current directory) and plain file helpers. Qt Core only.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
