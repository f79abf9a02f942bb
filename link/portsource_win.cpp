// The system's serial ports on Windows and their coming and going. The serial
// drivers list their ports under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, and
// the system writes there as a port comes and goes: a change notification on
// that part of the registry lists the ports again, without polling. COMn is
// the system's own number there and does not move.
#include "link/portsource.h"

#include "link/comname.h"

#include <QWinEventNotifier>

#include <windows.h>

namespace {

// Tells of every change under HARDWARE\DEVICEMAP (SERIALCOMM itself is made
// with the first port and removed with the last, so its parent is watched).
class RegistryChange : public QObject
{
public:
    explicit RegistryChange(std::function<void()> changed)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP", 0, KEY_NOTIFY, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!event_ || !arm())
            return;
        auto *notifier = new QWinEventNotifier(event_, this);
        connect(notifier, &QWinEventNotifier::activated, this, [this, changed = std::move(changed)] {
            // One notification a registration: armed again before the ports are listed.
            arm();
            changed();
        });
    }
    ~RegistryChange() override
    {
        if (key_)
            RegCloseKey(key_);  // ends the registration
        if (event_)
            CloseHandle(event_);
    }

private:
    bool arm()
    {
        return RegNotifyChangeKeyValue(key_, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, event_,
                                       TRUE)
               == ERROR_SUCCESS;
    }

    HKEY key_ = nullptr;
    HANDLE event_ = nullptr;
};

}  // namespace

PortSource PortSource::system()
{
    PortSource source;
    source.list = [] {
        QList<PortMap::Entry> entries;
        for (const PortMap::SystemPort &port : PortMap::systemPorts())
            entries.append(port.entry);
        return entries;
    };
    source.notifier = [](std::function<void()> changed) -> std::unique_ptr<QObject> {
        return std::make_unique<RegistryChange>(std::move(changed));
    };
    // A new port takes the system's own number: COM7 is COM7.
    source.fixedNumber = [](const PortMap::Entry &entry) { return comNumber(entry.device).value_or(0); };
    // A driver lists its port a moment before the port opens.
    source.settleMs = {300, 1000};
    return source;
}

// A COM name is the system's own; nothing more tells one device there from the next.
quint64 deviceInstance(const QString &) { return 0; }
QString deviceSerial(const QString &) { return {}; }
