#pragma once
// Stand-in for the shared link layer's port status until it is merged; built only when link/ lacks it.
#include <QString>
struct PortStatus {
    enum class Kind { Free, Missing, NoPermission, InUse, Refused };
    Kind kind = Kind::Free;
    QString device;
    QString holder;
    QString reason;
    QString describe() const;
};
