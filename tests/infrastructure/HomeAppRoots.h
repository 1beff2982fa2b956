#pragma once
// The uninstaller's roots inside a fixture home, so a test never reads the real user's
// folders or environment.
#include "infrastructure/system/UninstallerService.h"

#include <filesystem>

namespace ovra::test {

// The home's configuration, cache, data and state folders; no apps are listed from it.
inline UninstallerService::Roots homeDataRoots(const std::filesystem::path& home) {
    UninstallerService::Roots roots;
    roots.configHome = home / ".config";
    roots.cacheHome = home / ".cache";
    roots.dataHome = home / ".local/share";
    roots.stateHome = home / ".local/state";
    return roots;
}

// The same with the user's own desktop entries and Flatpak installation; no bundle folders and
// no system apps.
inline UninstallerService::Roots homeAppRoots(const std::filesystem::path& home) {
    UninstallerService::Roots roots = homeDataRoots(home);
    roots.desktopEntries = home / ".local/share/applications";
    roots.flatpakApps = home / ".local/share/flatpak/app";
    roots.flatpakExports = home / ".local/share/flatpak/exports/share/applications";
    return roots;
}

} // namespace ovra::test
