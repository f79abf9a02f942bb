// The system's serial ports on Windows: COMn is the system's own COMn. The
// serial drivers list their ports under HARDWARE\DEVICEMAP\SERIALCOMM; a COM
// name defined by other means (a DOS device of its own) is taken too. Nothing
// is opened here: a port whose open blocks is the probe's business, which
// bounds it.
#include "link/portmap.h"

#include "link/comname.h"

#include <QMap>

#include <windows.h>

QList<PortMap::SystemPort> PortMap::systemPorts()
{
    QMap<int, SystemPort> found;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key)
        == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t valueName[256];
            DWORD nameLength = 256;
            wchar_t data[64] = {};
            DWORD dataSize = sizeof data - sizeof(wchar_t);
            DWORD type = 0;
            const LONG rc = RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE *>(data), &dataSize);
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            if (rc != ERROR_SUCCESS || type != REG_SZ)
                continue;
            const QString name = QString::fromWCharArray(data).trimmed();
            if (const std::optional<int> n = comNumber(name)) {
                // "\Device\Serial0", "\Device\BthModem0": says what kind of port it is.
                QString driver = QString::fromWCharArray(valueName, int(nameLength));
                driver = driver.mid(driver.lastIndexOf(QLatin1Char('\\')) + 1);
                // The device is the COM name too: the serial line opens it as \\.\COMn.
                const QString com = comName(*n);
                found.insert(*n, {com, {com, driver}, QString()});
            }
        }
        RegCloseKey(key);
    }
    for (int n = 1; n <= 9; ++n) {
        wchar_t target[512];
        const QString name = comName(n);
        if (!found.contains(n)
            && QueryDosDeviceW(reinterpret_cast<const wchar_t *>(name.utf16()), target, 512))
            found.insert(n, {name, {name, QString()}, QString()});
    }
    return found.values();
}

PortMap PortMap::fromPorts(const QList<SystemPort> &ports)
{
    PortMap map;
    for (const SystemPort &port : ports) {
        if (const std::optional<int> n = comNumber(port.name))
            map.bind(*n, port.entry);
    }
    return map;
}
