/*
 * Builds the list of installed applications and, for one chosen app, the items that would go with
 * it. listApps merges bundle folders, desktop entries, Flatpak folders and the system's apps; the
 * bundleID it gives an app is what uninstallTargets later turns into paths and compares with file
 * names. Each candidate path there passes one gate for depth, duplicates, existence and the safety
 * engine before it becomes an item. listApps also queues the system packages whose sizes appSize
 * then reads in one batch, and a mutex guards that shared cache.
 */
#include "infrastructure/system/UninstallerService.h"

#include "common/Paths.h"
#include "design/locale/DesktopEntryLocale.h"
#include "design/locale/Localization.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/LaunchItemFiles.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace ovra {
namespace fs = std::filesystem;
namespace {

// Only an absolute value counts: an unset, empty or relative variable gives the fallback, so no
// root depends on the working directory.
fs::path xdgHome(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    return value && *value == '/' ? fs::path(value) : fallback;
}

bool hasExtension(const fs::path& p, const char* extension) {
    return p.extension() == extension; // case-sensitive on purpose
}

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// A menu entry that starts this AppImage by its full path.
bool launches(const DesktopEntry& desktop, const fs::path& image) {
    // The comparison is textual: "/a/./b.AppImage" equals "/a/b.AppImage", but symlinks are not
    // resolved, and a bare command name is not looked up in PATH.
    if (!hasExtension(image, ".AppImage")) return false;
    const fs::path program = fs::path(desktop.program()).lexically_normal();
    return program.is_absolute() && program == image.lexically_normal();
}

// An entry that runs the Flatpak `id`: "flatpak run [options] id [arguments]".
bool runsFlatpak(const DesktopEntry& desktop, const std::string& id) {
    // Three words are the least that can name an app: the program, "run" and the id. In "flatpak
    // run --branch=stable org.example.App" the words starting with a dash are passed over, and the
    // first other word after "run" is compared with the id.
    const auto words = splitCommandLine(desktop.value("Exec"));
    if (!words || words->size() < 3 || fs::path(desktop.program()).filename() != "flatpak") return false;
    const auto run = std::find(words->begin(), words->end(), "run");
    if (run == words->end()) return false;
    const auto app = std::find_if(run + 1, words->end(), [](const std::string& w) { return w.empty() || w.front() != '-'; });
    return app != words->end() && *app == id;
}

// Programs that start whatever their arguments say: an entry starting one of them starts no
// app of its own.
bool isGenericStarter(const std::string& program) {
    // Compared by file name, so "/usr/bin/env" and "env" are both found.
    static const std::set<std::string> starters{"sh",   "bash", "dash",    "zsh",    "env",      "flatpak",   "snap",
                                                "perl", "java", "python3", "python", "xdg-open", "gtk-launch"};
    return starters.count(fs::path(program).filename().string()) > 0;
}

// Components below `base`, or -1 when `p` is not inside it.
int depthBelow(const fs::path& p, const fs::path& base) {
    // The base itself is 0 and its direct child 1, the two depths that passesDepthGuard refuses.
    if (!isSameOrInside(p, base)) return -1;
    return static_cast<int>(pathComponents(p).size() - pathComponents(base).size());
}

} // namespace

// `home` supplies the AppImage folder and the fallbacks. The desktop entries and the Flatpak
// folders are built from the data folder, so they move with XDG_DATA_HOME.
UninstallerService::Roots UninstallerService::defaultRoots(const fs::path& home) {
    Roots roots;
    const fs::path data = xdgHome("XDG_DATA_HOME", home / ".local/share");
    // The user's AppImage folder. The system has no folder of app bundles: its apps are the
    // packages' and Flatpaks' (`system`), which their services remove.
    roots.bundleFolders = {home / "Applications"};
    roots.desktopEntries = data / "applications";
    roots.flatpakApps = data / "flatpak/app";
    roots.flatpakExports = data / "flatpak/exports/share/applications";
    roots.configHome = xdgHome("XDG_CONFIG_HOME", home / ".config");
    roots.cacheHome = xdgHome("XDG_CACHE_HOME", home / ".cache");
    roots.dataHome = data;
    roots.stateHome = xdgHome("XDG_STATE_HOME", home / ".local/state");
    roots.system = SystemApps::Roots{};
    return roots;
}

// `home` is copied, not moved, into the first use: defaultRoots(home) reads it in the same call,
// and the order in which arguments are evaluated is not fixed.
UninstallerService::UninstallerService(std::shared_ptr<FileSystemService> fs, std::shared_ptr<const SafetyEngine> safety,
                                       fs::path home)
    : UninstallerService(std::move(fs), std::move(safety), home, defaultRoots(home)) {}

UninstallerService::UninstallerService(std::shared_ptr<FileSystemService> fs, std::shared_ptr<const SafetyEngine> safety,
                                       fs::path home, Roots roots)
    : fs_(std::move(fs)), safety_(std::move(safety)), home_(std::move(home)), roots_(std::move(roots)) {}

std::optional<PlistValue> UninstallerService::bundleInfo(const fs::path& bundle) {
    return readPropertyListDictionary(bundle / "Contents/Info.plist");
}

// Guards text that is about to become one path component. An empty token would yield the base
// folder itself, and one with a slash or ".." would lead elsewhere. Length is counted in UTF-16
// units, not bytes, so a single Chinese character (three bytes in UTF-8) is still too short.
bool UninstallerService::isValidPathToken(const std::string& text) {
    const std::string t = trimmed(text);
    if (QString::fromStdString(t).size() < 2) return false;
    if (t == "." || t == "..") return false;
    if (t.find('/') != std::string::npos || t.find('\\') != std::string::npos) return false;
    return t.front() != '.';
}

bool UninstallerService::nameMatchesIdentifier(const std::string& fileName, const std::string& bundleID) {
    if (bundleID.empty()) return false;
    if (fileName == bundleID) return true;
    if (bundleID.find('.') == std::string::npos) return false;
    // The suffixes of the files apps keep beside their folders.
    static const std::set<std::string> suffixes{"plist",  "savedState", "desktop", "service", "timer",
                                                "socket", "json",       "conf",    "ini",     "cfg",
                                                "xml",    "log",        "db",      "sqlite",  "binarycookies"};
    // For "TEAM.com.example.app.plist" and "com.example.app" the match is at 5: the name's first
    // dot is at 4, so one word precedes it. The match ends at 20, where a dot and "plist" follow.
    // A match at 1 is refused because the word before its dot is empty.
    for (std::size_t at = fileName.find(bundleID); at != std::string::npos; at = fileName.find(bundleID, at + 1)) {
        // Before: nothing, or one word without dots and a dot.
        if (at > 0 && (fileName[at - 1] != '.' || at == 1 || fileName.find('.') != at - 1)) continue;
        // After: nothing, or a dot and a known suffix.
        const std::size_t end = at + bundleID.size();
        // The whole rest must be one known suffix: "com.example.app.helper.plist" leaves
        // "helper.plist", which is not in the set, so another identifier's file is not taken.
        if (end == fileName.size()) return true;
        if (fileName[end] == '.' && suffixes.count(fileName.substr(end + 1))) return true;
    }
    return false;
}

bool UninstallerService::isSingleWord(const std::string& token) { return token.find('.') == std::string::npos; }

std::vector<InstalledApp> UninstallerService::listApps() const {
    const auto desktops = DesktopSession::currentNames();
    const std::string locale = desktopEntryLocale();
    std::vector<InstalledApp> apps;
    std::set<std::string> seen;
    auto add = [&](InstalledApp app) {
        if (!seen.insert(app.id).second) return;
        apps.push_back(std::move(app));
    };
    for (const auto& root : roots_.bundleFolders) {
        for (const auto& entry : fs_->contentsOfDirectory(root)) {
            const std::string path = entry.string();
            if (hasExtension(entry, ".app")) {
                // The path serves as bundleID until an identifier is found. Since it contains
                // slashes, isValidPathToken refuses it, and no leftovers are searched by it.
                InstalledApp app{.id = path, .name = entry.stem().string(), .bundleID = path, .url = entry};
                if (const auto info = bundleInfo(entry)) {
                    if (const auto* id = info->find("CFBundleIdentifier"); id && id->string()) app.bundleID = *id->string();
                    if (const auto* n = info->find("CFBundleDisplayName"); n && n->string())
                        app.name = *n->string();
                    else if (const auto* n2 = info->find("CFBundleName"); n2 && n2->string())
                        app.name = *n2->string();
                }
                add(std::move(app));
            } else if (hasExtension(entry, ".AppImage")) {
                add({.id = path, .name = entry.stem().string(), .bundleID = path, .url = entry});
            }
        }
    }
    const std::vector<InstalledApp> system = roots_.system ? SystemApps(*roots_.system).list() : std::vector<InstalledApp>{};
    // The user's entry of a system package's id stands in for the package's.
    std::set<std::string> systemEntries;
    for (const auto& app : system)
        if (app.origin == InstalledApp::Origin::systemPackage) systemEntries.insert(app.bundleID);
    for (const auto& found : desktopEntryFiles(roots_.desktopEntries)) {
        const auto& entry = found.file;
        // The package's own row represents both; uninstallTargets finds the user's entry again by
        // the same id.
        if (systemEntries.count(found.id)) continue;
        const auto desktop = readDesktopEntry(found);
        if (!desktop || !desktop->isUserApplication(desktops)) continue;
        const std::string plain = desktop->value("Name").empty() ? desktop->id : desktop->value("Name");
        const std::string name = desktop->localizedValue("Name", locale);
        // The launcher of an AppImage listed above is part of that app, which takes its name.
        const auto image =
            std::find_if(apps.begin(), apps.end(), [&](const InstalledApp& a) { return launches(*desktop, a.url); });
        if (image != apps.end()) {
            // Only a name still equal to the file's stem is replaced, so a second launcher does
            // not rename an app that already took another name from the first.
            if (!name.empty() && image->name == image->url.stem().string()) {
                image->name = name;
                image->untranslatedName = plain;
            }
            // Its data is named after the launcher, as for an app of a desktop entry.
            if (image->bundleID == image->id) image->bundleID = desktop->id;
            // The launcher gets no row of its own; uninstallTargets gathers it together with the
            // AppImage.
            continue;
        }
        add({entry.string(), name.empty() ? plain : name, desktop->id, entry, 0, InstalledApp::Origin::user, {}, plain});
    }
    for (const auto& folder : fs_->contentsOfDirectory(roots_.flatpakApps)) {
        const std::string flatpakId = folder.filename().string();
        std::string name = flatpakId, plain = flatpakId;
        // The folder's name is the Flatpak id. Without a readable exported entry, or with one that
        // has no Name, the id is also the displayed name.
        if (const auto desktop = readDesktopEntry(roots_.flatpakExports / (flatpakId + ".desktop")))
            if (!desktop->value("Name").empty()) {
                plain = desktop->value("Name");
                name = desktop->localizedValue("Name", locale);
            }
        add({folder.string(), name, flatpakId, folder, 0, InstalledApp::Origin::user, {}, plain});
    }
    for (const auto& app : system) add(app);
    {
        // appSize uses the same cache and queue, so both are reset under one lock. Only packages
        // are queued; a system Flatpak is measured by its folder.
        std::lock_guard lock(packageSizesLock_);
        packageSizes_.clear(); // read anew: packages may have come or gone
        unmeasuredPackages_.clear();
        for (const auto& app : system)
            if (app.origin == InstalledApp::Origin::systemPackage) unmeasuredPackages_.push_back(app.url);
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps apps whose names compare equal, such as two differing only in case, in
    // the order they were found.
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledApp& a, const InstalledApp& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return apps;
}

// The first request after a listing measures all queued packages at once: with A, B and C listed,
// asking for A also stores the sizes of B and C. The lock is held during the query, so a second
// caller waits for that result instead of starting its own.
std::int64_t UninstallerService::appSize(const InstalledApp& app) const {
    if (app.origin == InstalledApp::Origin::systemPackage && roots_.system) {
        std::lock_guard lock(packageSizesLock_);
        if (!packageSizes_.count(app.url)) {
            auto entries = std::move(unmeasuredPackages_);
            // A moved-from vector has an unspecified content, so it is emptied explicitly. The
            // requested entry is then added because it may not have been in the queue.
            unmeasuredPackages_.clear();
            entries.push_back(app.url);
            for (auto& [entry, size] : SystemApps(*roots_.system).packageSizes(entries)) packageSizes_[entry] = size;
            // The -1 is stored only if the query gave no size, and keeps this entry from being
            // asked about again. Other entries missing from the batch are asked about singly when
            // their turn comes.
            packageSizes_.try_emplace(app.url, -1); // no package owns it: its own size
        }
        if (const auto size = packageSizes_.at(app.url); size >= 0) return size;
    }
    return fs_->allocatedSize(app.url);
}

// Never the Library folder's or the home folder's direct children, an XDG base folder, or a
// folder that holds where apps are installed: removing one of those would take every app's data.
bool UninstallerService::passesDepthGuard(const fs::path& candidate) const {
    // "~/Library/Caches" has depth 1 and is refused, while "~/Library/Caches/com.example.app" has
    // depth 2 and goes on to the next checks. A path outside the folder gives -1 and is not
    // stopped by that test.
    const int inLibrary = depthBelow(candidate, home_ / "Library");
    if (inLibrary >= 0 && inLibrary <= 1) return false;
    const int inHome = depthBelow(candidate, home_);
    if (inHome >= 0 && inHome <= 1) return false;
    std::vector<fs::path> kept{roots_.configHome,
                               roots_.cacheHome,
                               roots_.dataHome,
                               roots_.stateHome,
                               home_ / ".var/app",
                               roots_.desktopEntries,
                               roots_.flatpakApps,
                               roots_.flatpakExports,
                               roots_.configHome / "autostart",
                               roots_.configHome / "systemd"};
    kept.insert(kept.end(), roots_.bundleFolders.begin(), roots_.bundleFolders.end());
    // The question is whether a kept folder lies in the candidate, not the reverse. An app named
    // "flatpak" would yield the "flatpak" folder in the data home, which holds the Flatpak apps,
    // and is refused; an entry inside "autostart" passes.
    return std::none_of(kept.begin(), kept.end(), [&](const fs::path& k) { return !k.empty() && isSameOrInside(k, candidate); });
}

std::vector<CleanableItem> UninstallerService::uninstallTargets(const InstalledApp& app) const {
    std::vector<CleanableItem> items;
    std::set<std::string> admitted;
    // Found by a single word, an item may belong to other software: it starts unselected, saying why.
    const std::string guessed = oLoc("按名称匹配，可能属于其他应用，默认不勾选");
    // The first admission of a path fixes its level, selection and reason, and later calls for it
    // do nothing. Searches by identifier therefore come before those by name: the other way round,
    // a certain match could end up unselected as a guess. Items appear in the order of these
    // calls. Size is measured last, for admitted paths only.
    auto tryAdd = [&](const fs::path& candidate, SafetyLevel safety, bool selected, bool byWord = false) {
        if (!passesDepthGuard(candidate)) return;
        if (admitted.count(candidate.string())) return;
        if (!fs_->exists(candidate)) return;
        if (!safety_->verify(candidate, DeleteIntent::trash).isAllowed()) return;
        admitted.insert(candidate.string());
        items.emplace_back(Uuid::random(), candidate, candidate.filename().string(), candidate.string(),
                           fs_->allocatedSize(candidate), safety, selected && !byWord, false,
                           byWord ? std::optional<std::string>(guessed) : std::nullopt);
    };
    const std::string& id = app.bundleID;
    const bool idByWord = isSingleWord(id);
    auto matchingEntries = [&](const fs::path& folder, SafetyLevel safety) {
        for (const auto& entry : fs_->contentsOfDirectory(folder))
            if (nameMatchesIdentifier(entry.filename().string(), id)) tryAdd(entry, safety, true, idByWord);
    };

    const fs::path library = home_ / "Library";
    const bool idValid = isValidPathToken(id);
    const bool nameValid = isValidPathToken(app.folderName());
    if (!app.isSystem()) tryAdd(app.url, SafetyLevel::safe, true);
    // The user's own entry standing in for a system package's goes with the package: the one
    // of its desktop id ("vendor/tool.desktop" is "vendor-tool"), as the list pairs them.
    if (app.origin == InstalledApp::Origin::systemPackage && !roots_.desktopEntries.empty() && !app.bundleID.empty())
        for (const auto& found : desktopEntryFiles(roots_.desktopEntries))
            if (found.id == app.bundleID) tryAdd(found.file, SafetyLevel::safe, true);
    // An AppImage's launchers go with it.
    if (hasExtension(app.url, ".AppImage"))
        for (const auto& entry : fs_->contentsOfDirectory(roots_.desktopEntries))
            if (const auto desktop = hasExtension(entry, ".desktop") ? readDesktopEntry(entry) : std::nullopt;
                desktop && launches(*desktop, app.url))
                tryAdd(entry, SafetyLevel::safe, true);
    // An identifier that is no valid path component skips all these paths; the name-based searches
    // have their own check and can still run.
    if (idValid) {
        for (const auto& rel :
             {"Application Support/" + id, "Caches/" + id, "Preferences/" + id + ".plist", "Containers/" + id,
              "Saved Application State/" + id + ".savedState", "Logs/" + id, "HTTPStorages/" + id, "WebKit/" + id})
            tryAdd(library / rel, SafetyLevel::caution, true, idByWord);
    }
    // The name alone is weak evidence, so such an item starts unselected even when the identifier
    // itself has dots.
    if (nameValid) tryAdd(library / "Application Support" / app.folderName(), SafetyLevel::caution, false, true);
    // What the desktop's per-app folders hold under `token` in any case ("NotesApp" finds
    // "notesapp"): the exact name first, then the others in listing order.
    const std::vector<fs::path> xdgBases{roots_.configHome, roots_.cacheHome, roots_.dataHome, roots_.stateHome};
    // Each base is listed once and the result kept, since the identifier and the name are both
    // looked up in the same folders.
    std::map<fs::path, std::vector<fs::path>> listed;
    auto named = [&](const fs::path& base, const std::string& token) {
        // An empty base would turn the token into a path relative to the working directory.
        if (base.empty()) return std::vector<fs::path>{};
        std::vector<fs::path> out{base / token};
        auto [it, fresh] = listed.try_emplace(base);
        if (fresh) it->second = fs_->contentsOfDirectory(base);
        const QString wanted = QString::fromStdString(token);
        for (const auto& child : it->second) {
            const std::string leaf = child.filename().string();
            // The exact name is already first in the result, so only the spellings that differ in
            // case are added. Whether the exact one exists is left to tryAdd.
            if (leaf != token && QString::fromStdString(leaf).compare(wanted, Qt::CaseInsensitive) == 0) out.push_back(child);
        }
        return out;
    };
    if (idValid) {
        matchingEntries(library / "Group Containers", SafetyLevel::caution);
        matchingEntries(library / "LaunchAgents", SafetyLevel::caution);
        tryAdd(home_ / ".var/app" / id, SafetyLevel::caution, true, idByWord);
        for (const auto& base : xdgBases)
            for (const auto& candidate : named(base, id)) tryAdd(candidate, SafetyLevel::caution, true, idByWord);
    }
    if (nameValid)
        for (const auto& base : xdgBases)
            for (const auto& candidate : named(base, app.folderName())) tryAdd(candidate, SafetyLevel::caution, false, true);
    if (idValid) matchingEntries(roots_.configHome / "autostart", SafetyLevel::caution);

    // Every autostart entry that starts the app: left behind, it would start a program that is
    // gone at every login. Checked when it names the app itself (the AppImage's path, the
    // Flatpak's id); a package's program named as a command may be another's.
    enum class Starts { no, surely, byCommand };
    // A Flatpak of the user's has the same origin as the user's other apps, so it is recognised by
    // its parent folder.
    const bool isFlatpak = app.origin == InstalledApp::Origin::systemFlatpak ||
                           (!app.isSystem() && !roots_.flatpakApps.empty() && app.url.parent_path() == roots_.flatpakApps);
    std::string packageProgram;
    // A generic starter leaves packageProgram empty, which switches off the match by command.
    // Otherwise a package started through "python3" would claim each autostart entry that runs
    // "python3".
    if (app.origin == InstalledApp::Origin::systemPackage)
        if (const auto own = readDesktopEntry(app.url); own && !isGenericStarter(own->program())) packageProgram = own->program();
    auto starts = [&](const DesktopEntry& entry) {
        if (launches(entry, app.url)) return Starts::surely;
        if (isFlatpak && runsFlatpak(entry, app.bundleID)) return Starts::surely;
        if (!packageProgram.empty() && entry.program() == packageProgram) return Starts::byCommand;
        return Starts::no;
    };
    const auto autostart =
        roots_.configHome.empty() ? std::vector<fs::path>{} : fs_->contentsOfDirectory(roots_.configHome / "autostart");
    for (const auto& entry : autostart) {
        const auto desktop = hasExtension(entry, ".desktop") ? readDesktopEntry(entry) : std::nullopt;
        if (!desktop) continue;
        // A match by command alone is passed as a guess, so it starts unselected with the reason.
        // Entries already admitted by file name above keep their earlier state.
        if (const Starts how = starts(*desktop); how != Starts::no)
            tryAdd(entry, SafetyLevel::caution, true, how == Starts::byCommand);
    }
    return items;
}

} // namespace ovra
