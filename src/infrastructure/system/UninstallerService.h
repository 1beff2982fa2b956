#pragma once
// Lists installed applications and gathers one app with what it leaves behind in the home
// folder, as items for the cleaning engine. Reads only; removes nothing.
#include "domain/CleanableItem.h"
#include "domain/FileSystemService.h"
#include "domain/SafetyEngine.h"
#include "infrastructure/system/InstalledApp.h"
#include "infrastructure/system/SystemApps.h"
#include "platform/files/PropertyList.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ovra {

class UninstallerService {
public:
    // Where apps are looked for; the defaults follow `home` and the XDG variables.
    struct Roots {
        std::vector<std::filesystem::path> bundleFolders; // *.app bundles and *.AppImage files
        std::filesystem::path desktopEntries;             // the user's own .desktop files
        std::filesystem::path flatpakApps;                // the user's Flatpak installation ("app" folder)
        std::filesystem::path flatpakExports;             // its exported .desktop files
        std::filesystem::path configHome, cacheHome, dataHome, stateHome;
        // Where the apps installed for every user are read; none: only the user's own.
        std::optional<SystemApps::Roots> system;
    };
    static Roots defaultRoots(const std::filesystem::path& home);

    UninstallerService(std::shared_ptr<FileSystemService> fs, std::shared_ptr<const SafetyEngine> safety,
                       std::filesystem::path home);
    UninstallerService(std::shared_ptr<FileSystemService> fs, std::shared_ptr<const SafetyEngine> safety,
                       std::filesystem::path home, Roots roots);

    // The user's apps and the system's, in name order. A user's desktop entry that stands in
    // for a system package's (the same file name) is not an app of its own: it goes with it.
    std::vector<InstalledApp> listApps() const;
    // The disk space of the app: a system package's installed size (the sizes of the packages
    // listed last are read together, once), else what its location takes.
    std::int64_t appSize(const InstalledApp& app) const;
    // A user's app first, then what it left behind; a system app's own files belong to its
    // service and are never an item, only what it left in the home is.
    std::vector<CleanableItem> uninstallTargets(const InstalledApp& app) const;

    static bool isValidPathToken(const std::string& text);
    // A file name belongs to the identifier: the whole identifier, optionally after one word and
    // a dot ("TEAM.com.example.app") and optionally followed by a dot and a known file suffix
    // ("com.example.app.plist"); never a longer identifier ("com.example.app.helper"). An
    // identifier without a dot only equals.
    static bool nameMatchesIdentifier(const std::string& fileName, const std::string& bundleID);
    // Whether an app's leftovers are found by a single word (an identifier without a dot, or
    // its name) that other software may use as well: such items start unselected, with the reason.
    static bool isSingleWord(const std::string& token);
    // The bundle's information dictionary (Contents/Info.plist, XML or binary), or nothing.
    static std::optional<PlistValue> bundleInfo(const std::filesystem::path& bundle);

private:
    bool passesDepthGuard(const std::filesystem::path& candidate) const;

    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<const SafetyEngine> safety_;
    std::filesystem::path home_;
    Roots roots_;
    mutable std::mutex packageSizesLock_;
    mutable std::vector<std::filesystem::path> unmeasuredPackages_;
    mutable std::map<std::filesystem::path, std::int64_t> packageSizes_;
};

} // namespace ovra
