#pragma once
// The "[Desktop Entry]" group of a freedesktop .desktop file, and where the user's installed
// applications' entries live.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct DesktopEntry {
    std::filesystem::path file;
    std::string id;                          // the file name without ".desktop"
    std::map<std::string, std::string> keys; // unlocalised keys only ("Name", "Exec", ...)

    std::string value(const std::string& key) const;
    bool flag(const std::string& key) const { return value(key) == "true"; }
    // A launchable application shown in menus.
    bool isShownApplication() const;
    // The program of "Exec" (first word, field codes dropped), or of "TryExec".
    std::string program() const;
};

std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file);

// Application folders in precedence order: $XDG_DATA_HOME/applications, the user's Flatpak
// exports, then $XDG_DATA_DIRS/applications and the system Flatpak exports, these two below
// `systemRoot`.
std::vector<std::filesystem::path> applicationFolders(const std::filesystem::path& systemRoot = "/");

// Every shown application, the first entry of an id winning.
std::vector<DesktopEntry> installedDesktopEntries(const std::vector<std::filesystem::path>& folders);

} // namespace ovra
