/*
 * Declares a lookup from a serial device path to an optional holder name.
 */
#pragma once
#include <QString>
#include <optional>
std::optional<QString> portHolder(const QString &device);
