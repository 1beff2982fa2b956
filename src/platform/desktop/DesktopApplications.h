#pragma once
// Installed desktop applications, identified by their desktop file id without ".desktop"
// ("org.mozilla.firefox"), as found in the XDG data folders and Flatpak exports.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class DesktopApplications {
public:
    // "applications" below $XDG_DATA_HOME (or ~/.local/share), each of $XDG_DATA_DIRS (or
    // /usr/local/share:/usr/share) and the user and system Flatpak exports; user folders first.
    static std::vector<std::filesystem::path> defaultFolders();

    explicit DesktopApplications(std::vector<std::filesystem::path> folders = defaultFolders());

    // The first desktop file of that id, in folder order.
    std::optional<std::filesystem::path> entryFor(const std::string& identifier) const;
    // Its untranslated Name= in the [Desktop Entry] group.
    std::optional<std::string> displayName(const std::string& identifier) const;

    // Name= of the [Desktop Entry] group of one desktop file.
    static std::optional<std::string> readName(const std::filesystem::path& desktopFile);

private:
    std::vector<std::filesystem::path> folders_;
};

} // namespace ovra
