#pragma once
// Applications installed for every user of the machine: the desktop entries of the
// distribution's packages and the apps of the system Flatpak installation. Their removal goes
// through the services that own them (PackageKit, Flatpak's system helper), which ask polkit;
// the user's own data of such an app is found by the uninstaller's leftover matching.
#include "common/Expected.h"
#include "infrastructure/system/InstalledApp.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class PackageKitClient;
class FlatpakSystemHelper;

struct SystemApp {
    enum class Origin { package, flatpak };
    // id: the desktop file (package) or the app folder (Flatpak); bundleID: the desktop id or
    // Flatpak id, by which its leftovers in the home are matched; url: where it is installed.
    InstalledApp app;
    Origin origin = Origin::package;
    std::filesystem::path desktopFile;
    std::string flatpakRef; // "app/<id>/<arch>/<branch>" for a Flatpak
    friend bool operator==(const SystemApp&, const SystemApp&) = default;
};

class SystemApps {
public:
    struct Roots {
        std::filesystem::path applications = "/usr/share/applications";
        std::filesystem::path flatpak = "/var/lib/flatpak"; // the system installation
        std::filesystem::path dpkgInfo = "/var/lib/dpkg/info";
    };

    SystemApps() = default;
    explicit SystemApps(Roots roots) : roots_(std::move(roots)) {}

    // Shown applications of both kinds, in found order (packages, then Flatpaks).
    std::vector<SystemApp> list() const;

    // The name of the Debian package whose file list holds `file`, or nothing.
    std::optional<std::string> dpkgOwner(const std::filesystem::path& file) const;

    // What the row says where the owning service cannot be reached: the command that removes
    // the app ("sudo apt remove gimp", "flatpak uninstall --system org.gimp.GIMP"), or the
    // advice to use the distribution's package manager where the package is not known.
    std::string manualRemoval(const SystemApp& app) const;

private:
    Roots roots_;
};

// Removes a system app through the service that owns it. Fails with the service's words, or
// with "没有 PackageKit" / "没有 Flatpak 系统助手" where the service is absent.
class SystemAppRemover {
public:
    SystemAppRemover(std::shared_ptr<PackageKitClient> packageKit, std::shared_ptr<FlatpakSystemHelper> flatpak);

    // Whether the app can be removed from here (its service is on the bus).
    bool canRemove(const SystemApp& app) const;
    Expected<void> remove(const SystemApp& app) const;

private:
    std::shared_ptr<PackageKitClient> packageKit_;
    std::shared_ptr<FlatpakSystemHelper> flatpak_;
};

} // namespace ovra
