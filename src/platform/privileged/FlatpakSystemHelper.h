#pragma once
// Flatpak's system helper (org.freedesktop.Flatpak.SystemHelper on the system bus), which
// changes the system-wide Flatpak installation after asking polkit for the user's consent.
#include "common/Expected.h"

#include <string>

namespace ovra {

class FlatpakSystemHelper {
public:
    // An empty address means the system bus; tests pass a private bus.
    explicit FlatpakSystemHelper(std::string busAddress = {}, int timeoutMs = 600000);

    // Whether the helper is running or can be started on the bus.
    bool available() const;

    // Uninstalls `ref` ("app/org.gimp.GIMP/x86_64/stable") from the default system installation.
    Expected<void> uninstall(const std::string& ref) const;

private:
    std::string busAddress_;
    int timeoutMs_;
};

} // namespace ovra
