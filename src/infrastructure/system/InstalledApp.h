#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace ovra {

// One installed application: an app bundle, a desktop entry of the user's, an AppImage or a
// Flatpak installed for the user; or one installed for every user of the machine, a package of
// the distribution (its desktop entry) or an app of the system Flatpak installation.
struct InstalledApp {
    // Who installed it: the user's own apps go to the Trash; a system app is removed by the
    // service that owns it, and only the user's data of it goes to the Trash.
    enum class Origin { user, systemPackage, systemFlatpak };

    std::string id; // the path of `url`
    std::string name;
    std::string bundleID; // the path when the app declares no identifier
    std::filesystem::path url;
    std::int64_t size = 0;
    Origin origin = Origin::user;
    std::string flatpakRef; // a system Flatpak's "app/<id>/<arch>/<branch>"
    // The name as its maker wrote it where `name` is a translation: the app's own folders carry
    // this one ("~/.config/NotesApp" of an app shown as "笔记").
    std::string untranslatedName;

    const std::string& folderName() const { return untranslatedName.empty() ? name : untranslatedName; }

    bool isSystem() const { return origin != Origin::user; }
    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

} // namespace ovra
