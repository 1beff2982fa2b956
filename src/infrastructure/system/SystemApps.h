#pragma once
// Applications installed for every user of the machine: the desktop entries of the
// distribution's packages and the apps of the system Flatpak installation. Their removal goes
// through the services that own them (PackageKit, Flatpak's system helper), which ask polkit;
// the user's own data of such an app is found by the uninstaller's leftover matching.
#include "common/Expected.h"
#include "infrastructure/system/InstalledApp.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class PackageKitClient;
class FlatpakSystemHelper;
class DpkgDatabase;

class SystemApps {
public:
    struct Roots {
        std::filesystem::path applications = "/usr/share/applications";
        std::filesystem::path flatpak = "/var/lib/flatpak"; // the system installation
        std::filesystem::path packages = "/";               // the root whose dpkg database records the packages
        // The same folders below another root ("/" gives the defaults).
        static Roots under(const std::filesystem::path& root);
    };

    SystemApps() = default;
    explicit SystemApps(Roots roots) : roots_(std::move(roots)) {}

    // Shown applications of both kinds, in found order (packages, then Flatpaks). A package's
    // `url` is its desktop entry, its `bundleID` the desktop id; a Flatpak's `url` is its app
    // folder, its `bundleID` the Flatpak id, by which the user's data of it is matched.
    std::vector<InstalledApp> list() const;

    // The installed size in bytes of the Debian packages that own `entries`, by entry (one
    // question to dpkg for the owners of all, one for their sizes); an entry no installed
    // package owns is missing.
    std::map<std::filesystem::path, std::int64_t> packageSizes(const std::vector<std::filesystem::path>& entries) const;

    // The name of the Debian package whose files include `file`, or nothing.
    std::optional<std::string> dpkgOwner(const std::filesystem::path& file) const;

    // What the row says where the owning service cannot be reached: the command that removes
    // the app ("sudo apt remove gimp", "flatpak uninstall --system org.gimp.GIMP"), or the
    // advice to use the distribution's package manager where the package is not known.
    std::string manualRemoval(const InstalledApp& app) const;

private:
    Roots roots_;
};

// Removes a system app through the service that owns it. Fails with the service's words, or
// with "没有 PackageKit" / "没有 Flatpak 系统助手" where the service is absent.
//
// A package is removed only when PackageKit names exactly one package for the app's desktop
// entry and that is the package dpkg's record says owns it; after PackageKit reports success,
// the removal counts only when dpkg's record says the package is gone (whether its desktop
// entry is there tells nothing). Any doubt is a failure, so that nothing of the user's goes to the Trash for an app still there.
class SystemAppRemover {
public:
    SystemAppRemover(std::shared_ptr<PackageKitClient> packageKit, std::shared_ptr<FlatpakSystemHelper> flatpak,
                     std::shared_ptr<const DpkgDatabase> dpkg);

    // Whether the app can be removed from here (its service is on the bus).
    bool canRemove(const InstalledApp& app) const;
    Expected<void> remove(const InstalledApp& app) const;

private:
    std::shared_ptr<PackageKitClient> packageKit_;
    std::shared_ptr<FlatpakSystemHelper> flatpak_;
    std::shared_ptr<const DpkgDatabase> dpkg_;
};

} // namespace ovra
