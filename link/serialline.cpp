// What the serial line does on every platform; the device itself is handled
// in serialline_<platform>.cpp.
#include "link/serialline.h"

PortStatus SerialLine::open(const QString &device, const LineSettings &settings)
{
    close();
    PortStatus status = openDevice(device, settings);
    status.device = device;
    if (status.kind != PortStatus::Kind::Free)
        return status;

    // A driver may take the settings without a word and keep others (a
    // converter that knows no 115200, a pseudo-terminal of an emulator): what
    // counts is what the device has now.
    LineFault unread;
    const std::optional<LineSettings> found = currentSettings(&unread);
    if (!found || *found != settings) {
        close();
        status.kind = PortStatus::Kind::Refused;
        if (found) {
            status.fault.kind = LineFault::Kind::SettingsKept;
            status.fault.wanted = settings;
            status.fault.found = *found;
        } else {
            status.fault = unread;
        }
        return status;
    }
    return status;
}

SerialLine::WriteResult SerialLine::write(const QByteArray &bytes, int msecs)
{
    if (!isOpen())
        return {false, 0, LineFault::of(LineFault::Kind::Closed)};
    return writeDevice(bytes, msecs);
}
