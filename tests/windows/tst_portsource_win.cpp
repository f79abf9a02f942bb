// The system's port source on Windows follows the registry's list of serial
// ports: a port listed while the program runs is added under its own COM
// number, and taken away when it is no longer listed. Under Wine the registry
// notification is real; writing HKLM needs an administrator on Windows.
#include "link/portwatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <windows.h>

class TestPortSourceWin : public QObject
{
    Q_OBJECT

private slots:
    void portListedWhileRunning();
};

void TestPortSourceWin::portListedWhileRunning()
{
    constexpr int Number = 20;  // one the Wine run maps to nothing
    const wchar_t *value = L"\\Device\\VelmoraTestSerial";
    PortWatcher watcher(PortMap::fromSystem(), PortSource::system());
    QVERIFY2(!watcher.ports().contains(Number), "COM20 is there before the test");
    QSignalSpy looked(&watcher, &PortWatcher::looked);

    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        QSKIP("the serial ports' registry key cannot be written here (an administrator can)");
    const std::wstring com = L"COM" + std::to_wstring(Number);
    QCOMPARE(RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(com.c_str()),
                            DWORD((com.size() + 1) * sizeof(wchar_t))),
             LONG(ERROR_SUCCESS));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.ports().contains(Number), 10000);
    QCOMPARE(watcher.ports().entry(Number).device, QStringLiteral("COM20"));
    bool added = false;
    for (const QList<QVariant> &signal : std::as_const(looked))
        added = added || signal.at(0).value<QList<int>>().contains(Number);
    QVERIFY(added);

    QCOMPARE(RegDeleteValueW(key, value), LONG(ERROR_SUCCESS));
    RegCloseKey(key);
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.ports().contains(Number), 10000);
}

QTEST_GUILESS_MAIN(TestPortSourceWin)
#include "tst_portsource_win.moc"
