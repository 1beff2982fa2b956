#pragma once
// The "[Desktop Entry]" group of a freedesktop .desktop file, and where the user's installed
// applications' entries live.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

struct DesktopEntry {
    std::filesystem::path file;
    std::string id;                          // the file name without ".desktop"
    std::map<std::string, std::string> keys; // as written: "Name", "Name[zh_CN]", "Exec", ...

    std::string value(const std::string& key) const;
    // `key` for a POSIX locale ("zh_CN.UTF-8", "sr_RS@latin", "en"), by the freedesktop
    // fallback: key[lang_COUNTRY@MODIFIER], key[lang_COUNTRY], key[lang@MODIFIER], key[lang],
    // then the plain key (an empty localised value falls through too).
    std::string localizedValue(const std::string& key, std::string_view locale) const;
    bool flag(const std::string& key) const { return value(key) == "true"; }
    // A launchable application shown in menus.
    bool isShownApplication() const;
    // Whether a desktop of these names (XDG_CURRENT_DESKTOP's, any case) shows the entry:
    // none of them in NotShowIn, and one in OnlyShowIn where the entry has that key.
    bool isShownIn(const std::vector<std::string>& desktops) const;
    // A settings dialog or piece of the desktop rather than an app of its own: a category
    // "Settings" with "DesktopSettings", or a desktop's own settings category
    // ("X-XFCE-SettingsDialog", "X-XFCE-PersonalSettings", "X-GNOME-Settings-Panel", ...).
    bool isDesktopComponent() const;
    // What the user knows as an app on these desktops: shown there and no desktop component.
    bool isUserApplication(const std::vector<std::string>& desktops) const {
        return isShownApplication() && isShownIn(desktops) && !isDesktopComponent();
    }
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
