#pragma once
// The distribution's package service (org.freedesktop.PackageKit on the system bus): which
// installed package owns a file, and removing packages. PackageKit asks polkit for the user's
// consent itself; nothing here runs with privileges. Any thread: each call waits for its
// transaction on a listening thread of its own.
#include "common/Expected.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class PackageKitClient {
public:
    // An empty address means the system bus; tests pass a private bus. Every call and every
    // transaction waits at most `timeoutMs` (removals ask the user first: give them time), and
    // no longer than the service stays on the bus.
    explicit PackageKitClient(std::string busAddress = {}, int timeoutMs = 600000);

    // Whether the service is running or can be started on the bus.
    bool available() const;

    // The ids ("name;version;arch;data") of the installed packages the service names as owning
    // `file`, in its order (none when it names none); nothing when it could not be asked.
    std::optional<std::vector<std::string>> packagesOwning(const std::filesystem::path& file) const;

    // Removes the packages; packages that depend on them are not removed with them (the
    // transaction fails instead). Fails with the service's own description of the error, or
    // with `serviceLeft` as soon as the service leaves the bus before the transaction ended.
    static constexpr const char* serviceLeft = "PackageKit left the bus";
    Expected<void> removePackages(const std::vector<std::string>& packageIDs) const;

    // The package name of an id ("gimp;2.10.34-1;amd64;installed:debian" -> "gimp").
    static std::string packageName(const std::string& packageID);
    // Its architecture ("amd64"), or nothing where the id has none.
    static std::string packageArchitecture(const std::string& packageID);

private:
    std::string busAddress_;
    int timeoutMs_;
};

} // namespace ovra
