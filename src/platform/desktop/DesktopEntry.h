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
    // The file name without ".desktop"; for an entry in a sub-folder of an applications
    // folder, its path there with "/" turned into "-" ("kde4/kate.desktop": "kde4-kate").
    std::string id;
    std::map<std::string, std::string> keys; // as written: "Name", "Name[zh_CN]", "Exec", ...

    // The string value, its escapes \s \n \t \r \\ decoded (others are kept as written).
    std::string value(const std::string& key) const;
    // The items of a list value: split at each ";" that is not written "\;", the last item
    // ended by ";" or not, empty items dropped, each item's escapes decoded ("\;" too); a
    // backslash that ends the value stays at the end of the last item.
    std::vector<std::string> list(const std::string& key) const;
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

// The desktop-file id of the entry at `relative`, its path below an applications folder:
// "kde4/kate.desktop" -> "kde4-kate".
std::string desktopFileId(const std::filesystem::path& relative);

struct DesktopEntryFile {
    std::string id;
    std::filesystem::path file;
};
// The ".desktop" files in `folder` and its sub-folders (folder links are not followed), by id;
// of two files with one id ("a-b.desktop", "a/b.desktop") the first in path order. A sub-folder
// that cannot be read is left out; the entries around it are all found.
std::vector<DesktopEntryFile> desktopEntryFiles(const std::filesystem::path& folder);
// The entry of `file`, under the id it has in its applications folder.
std::optional<DesktopEntry> readDesktopEntry(const DesktopEntryFile& file);

// Application folders in precedence order: $XDG_DATA_HOME/applications, the user's Flatpak
// exports, then $XDG_DATA_DIRS/applications and the system Flatpak exports, these two below
// `systemRoot`.
std::vector<std::filesystem::path> applicationFolders(const std::filesystem::path& systemRoot = "/");

// Every shown application in the folders and their sub-folders, the first entry of an id
// winning.
std::vector<DesktopEntry> installedDesktopEntries(const std::vector<std::filesystem::path>& folders);

} // namespace ovra
