#include "infrastructure/system/UninstallerService.h"

#include "common/Paths.h"
#include "platform/desktop/DesktopEntry.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace ovra {
namespace fs = std::filesystem;
namespace {

fs::path xdgHome(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    return value && *value == '/' ? fs::path(value) : fallback;
}

bool hasExtension(const fs::path& p, const char* extension) {
    return p.extension() == extension; // case-sensitive on purpose
}

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// Components below `base`, or -1 when `p` is not inside it.
int depthBelow(const fs::path& p, const fs::path& base) {
    if (!isSameOrInside(p, base)) return -1;
    return static_cast<int>(pathComponents(p).size() - pathComponents(base).size());
}

} // namespace

UninstallerService::Roots UninstallerService::defaultRoots(const fs::path& home) {
    Roots roots;
    const fs::path data = xdgHome("XDG_DATA_HOME", home / ".local/share");
    roots.bundleFolders = {"/Applications", "/Applications/Utilities", home / "Applications"};
    roots.desktopEntries = data / "applications";
    roots.flatpakApps = data / "flatpak/app";
    roots.flatpakExports = data / "flatpak/exports/share/applications";
    roots.configHome = xdgHome("XDG_CONFIG_HOME", home / ".config");
    roots.cacheHome = xdgHome("XDG_CACHE_HOME", home / ".cache");
    roots.dataHome = data;
    roots.stateHome = xdgHome("XDG_STATE_HOME", home / ".local/state");
    return roots;
}

UninstallerService::UninstallerService(std::shared_ptr<FileSystemService> fs, std::shared_ptr<const SafetyEngine> safety,
                                       fs::path home)
    : UninstallerService(std::move(fs), std::move(safety), home, defaultRoots(home)) {}

UninstallerService::UninstallerService(std::shared_ptr<FileSystemService> fs, std::shared_ptr<const SafetyEngine> safety,
                                       fs::path home, Roots roots)
    : fs_(std::move(fs)), safety_(std::move(safety)), home_(std::move(home)), roots_(std::move(roots)) {}

std::optional<PlistValue> UninstallerService::bundleInfo(const fs::path& bundle) {
    return readPropertyListDictionary(bundle / "Contents/Info.plist");
}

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
    for (std::size_t at = fileName.find(bundleID); at != std::string::npos; at = fileName.find(bundleID, at + 1)) {
        const std::size_t end = at + bundleID.size();
        const bool dotBefore = at > 0 && fileName[at - 1] == '.';
        const bool dotAfter = end < fileName.size() && fileName[end] == '.';
        const bool startOrDot = at == 0 || dotBefore;
        const bool endOrDot = end == fileName.size() || dotAfter;
        if ((dotBefore || dotAfter) && startOrDot && endOrDot) return true;
    }
    return false;
}

std::vector<InstalledApp> UninstallerService::listApps() const {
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
                InstalledApp app{path, entry.stem().string(), path, entry, 0};
                if (const auto info = bundleInfo(entry)) {
                    if (const auto* id = info->find("CFBundleIdentifier"); id && id->string()) app.bundleID = *id->string();
                    if (const auto* n = info->find("CFBundleDisplayName"); n && n->string())
                        app.name = *n->string();
                    else if (const auto* n2 = info->find("CFBundleName"); n2 && n2->string())
                        app.name = *n2->string();
                }
                add(std::move(app));
            } else if (hasExtension(entry, ".AppImage")) {
                add({path, entry.stem().string(), path, entry, 0});
            }
        }
    }
    for (const auto& entry : fs_->contentsOfDirectory(roots_.desktopEntries)) {
        if (!hasExtension(entry, ".desktop")) continue;
        const auto desktop = readDesktopEntry(entry);
        if (!desktop || !desktop->isShownApplication()) continue;
        const std::string name = desktop->value("Name").empty() ? desktop->id : desktop->value("Name");
        add({entry.string(), name, desktop->id, entry, 0});
    }
    for (const auto& folder : fs_->contentsOfDirectory(roots_.flatpakApps)) {
        const std::string flatpakId = folder.filename().string();
        std::string name = flatpakId;
        if (const auto desktop = readDesktopEntry(roots_.flatpakExports / (flatpakId + ".desktop")))
            if (!desktop->value("Name").empty()) name = desktop->value("Name");
        add({folder.string(), name, flatpakId, folder, 0});
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledApp& a, const InstalledApp& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return apps;
}

std::int64_t UninstallerService::appSize(const InstalledApp& app) const { return fs_->allocatedSize(app.url); }

// Never the Library folder's or the home folder's direct children, an XDG base folder, or a
// folder that holds where apps are installed: removing one of those would take every app's data.
bool UninstallerService::passesDepthGuard(const fs::path& candidate) const {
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
    return std::none_of(kept.begin(), kept.end(), [&](const fs::path& k) { return !k.empty() && isSameOrInside(k, candidate); });
}

std::vector<CleanableItem> UninstallerService::uninstallTargets(const InstalledApp& app) const {
    std::vector<CleanableItem> items;
    std::set<std::string> admitted;
    auto tryAdd = [&](const fs::path& candidate, SafetyLevel safety, bool selected) {
        if (!passesDepthGuard(candidate)) return;
        if (admitted.count(candidate.string())) return;
        if (!fs_->exists(candidate)) return;
        if (!safety_->verify(candidate, DeleteIntent::trash).isAllowed()) return;
        admitted.insert(candidate.string());
        items.emplace_back(Uuid::random(), candidate, candidate.filename().string(), candidate.string(),
                           fs_->allocatedSize(candidate), safety, selected);
    };
    auto matchingEntries = [&](const fs::path& folder, SafetyLevel safety) {
        for (const auto& entry : fs_->contentsOfDirectory(folder))
            if (nameMatchesIdentifier(entry.filename().string(), app.bundleID)) tryAdd(entry, safety, true);
    };

    const fs::path library = home_ / "Library";
    const std::string& id = app.bundleID;
    const bool idValid = isValidPathToken(id);
    const bool nameValid = isValidPathToken(app.name);
    tryAdd(app.url, SafetyLevel::safe, true);
    if (idValid) {
        for (const auto& rel :
             {"Application Support/" + id, "Caches/" + id, "Preferences/" + id + ".plist", "Containers/" + id,
              "Saved Application State/" + id + ".savedState", "Logs/" + id, "HTTPStorages/" + id, "WebKit/" + id})
            tryAdd(library / rel, SafetyLevel::caution, true);
    }
    if (nameValid) tryAdd(library / "Application Support" / app.name, SafetyLevel::caution, false);
    if (idValid) {
        matchingEntries(library / "Group Containers", SafetyLevel::caution);
        matchingEntries(library / "LaunchAgents", SafetyLevel::caution);
        // The desktop's per-app folders.
        for (const auto& base : {home_ / ".var/app", roots_.configHome, roots_.cacheHome, roots_.dataHome, roots_.stateHome})
            tryAdd(base / id, SafetyLevel::caution, true);
    }
    if (nameValid)
        for (const auto& base : {roots_.configHome, roots_.cacheHome, roots_.dataHome, roots_.stateHome})
            tryAdd(base / app.name, SafetyLevel::caution, false);
    if (idValid) matchingEntries(roots_.configHome / "autostart", SafetyLevel::caution);
    return items;
}

} // namespace ovra
