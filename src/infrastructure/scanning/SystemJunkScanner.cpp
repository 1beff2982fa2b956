/*
 * Builds the junk result in two passes that share the size totals reported to the progress
 * callback. The first hands the kept definitions to scanDefinitions; the second, leftoversGroup,
 * walks folders named after application ids and keeps those for which isOrphanBundleID finds no
 * installed application. The container paths found by the second pass then remove the items below
 * them from the "containers-caches" group, so that one folder is not offered twice. Pruning needs
 * both passes finished, and the groups are sorted last, once the leftovers group has joined them.
 */
#include "infrastructure/scanning/SystemJunkScanner.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "common/Uuid.h"
#include "infrastructure/scanning/DefinitionScanEngine.h"
#include "infrastructure/scanning/FriendlyName.h"
#include "infrastructure/scanning/ScannerMetadata.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/desktop/RunningApplications.h"

#include <algorithm>
#include <array>

namespace ovra {

namespace {

// Compared with the lowercased id, so new entries must be lowercase. An entry without a final dot
// also covers longer words: "com.apple" matches "com.apple.mail" and "com.applesomething".
constexpr std::array<std::string_view, 5> kNeverOrphanPrefixes{"com.apple", "group.com.apple", "apple.", "com.crashlytics",
                                                               "org.swift"};
// Matched with a dot put in front, so the whole last piece has to be equal:
// "org.example.app.helper" is kept out of the orphans, "org.example.apphelper" is not. Lowercase
// only, as above.
constexpr std::array<std::string_view, 16> kNeverOrphanLastPieces{"fileprovider",     "findersync",
                                                                  "shareextension",   "actionextension",
                                                                  "widget",           "notificationservice",
                                                                  "intents",          "intentsextension",
                                                                  "networkextension", "systemextension",
                                                                  "endpointsecurity", "quicklook",
                                                                  "spotlight",        "xpc",
                                                                  "helper",           "agent"};

// Splits at dots and drops empty pieces, so "a..b." gives "a" and "b" and stray dots cannot lift
// an id over the three-piece minimum.
std::vector<std::string> pieces(const std::string& id) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= id.size()) {
        auto dot = id.find('.', start);
        if (dot == std::string::npos) dot = id.size();
        if (dot > start) out.push_back(id.substr(start, dot - start));
        start = dot + 1;
    }
    return out;
}

// Searches on from the place of the last cut, where the following text has moved up. `what` must
// not be empty: an empty text is found at every position and the loop would not end.
void eraseAll(std::string& text, const std::string& what) {
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) text.erase(pos, what.size());
}

// Stable, so items of equal size stay in the order in which the folders were listed.
void sortLargestFirst(std::vector<CleanableItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
}

} // namespace

SystemJunkScanner::Sources SystemJunkScanner::Sources::live() {
    // Both are functions rather than stored answers, so the running ids are asked for anew by each
    // scan.
    return Sources{[] { return RunningApplications().identifiers(); },
                   [](const std::string& id) { return DesktopApplications().entryFor(id).has_value(); }};
}

SystemJunkScanner::SystemJunkScanner(const std::vector<CleanupDefinition>& definitions, std::shared_ptr<FileSystemService> fs,
                                     std::shared_ptr<SafetyEngine> safety, std::filesystem::path home, Sources sources)
    : metadata_(ScannerMetadata::systemJunk()),
      fs_(std::move(fs)),
      safety_(std::move(safety)),
      home_(std::move(home)),
      sources_(std::move(sources)) {
    for (const auto& d : definitions)
        if (d.category == "system-junk" || d.category == "developer-junk" || d.category == "ios") definitions_.push_back(d);
}

bool SystemJunkScanner::isOrphanBundleID(const std::string& id) {
    // One DesktopApplications serves all the candidates tried for this id.
    const DesktopApplications apps;
    return isOrphanBundleID(id, [&](const std::string& candidate) { return apps.entryFor(candidate).has_value(); });
}

// Puts the text tests before the lookups, since each lookup asks about installed applications. An
// id needs three pieces and no space, so plain folder names such as "My Data" or "firefox" are
// never taken for orphans.
bool SystemJunkScanner::isOrphanBundleID(const std::string& id, const std::function<bool(const std::string&)>& isInstalled) {
    const auto parts = pieces(id);
    if (id.find(' ') != std::string::npos || parts.size() < 3) return false;
    const std::string lower = asciiLower(id);
    for (auto prefix : kNeverOrphanPrefixes)
        if (startsWith(lower, prefix)) return false;
    for (auto word : kNeverOrphanLastPieces)
        if (endsWith(lower, "." + std::string(word))) return false;
    // Tries the full id, then drops one piece at a time down to two: "org.example.app.beta" asks
    // for itself, "org.example.app" and "org.example". Data of a component thus counts as owned
    // while its parent application is installed. One piece alone, such as "org", would be too
    // general to ask for.
    for (std::size_t k = parts.size(); k >= 2; --k) {
        std::string candidate = parts[0];
        for (std::size_t i = 1; i < k; ++i) candidate += "." + parts[i];
        // With an empty function nothing counts as installed, and an id that passed the text tests
        // is reported as an orphan.
        if (isInstalled && isInstalled(candidate)) return false;
    }
    return true;
}

// baseTotal is the size already found by the definitions, so the running total in the progress
// reports goes on from there instead of restarting at zero.
SystemJunkScanner::Leftovers SystemJunkScanner::leftoversGroup(std::int64_t baseTotal, const ProgressCallback& progress,
                                                               std::stop_token stop) const {
    // Flatpak keeps each application's data in ~/.var/app/<id>, as sandboxed containers do.
    const std::vector<std::pair<std::filesystem::path, bool>> roots{
        {home_ / "Library/Containers", true}, {home_ / "Library/Saved Application State", false}, {home_ / ".var/app", true}};
    Leftovers out;
    std::vector<CleanableItem> items;
    std::int64_t total = baseTotal;
    // The flag marks the roots whose orphans scan must also prune from "containers-caches";
    // saved-state folders are left out of that.
    for (const auto& [root, isContainers] : roots) {
        for (const auto& child : fs_->contentsOfDirectory(root)) {
            // Leaves only the inner loop. Later roots are still listed but stop at their first
            // child, and the items found so far are still returned.
            if (stop.stop_requested()) break;
            std::string name = lastComponent(child);
            // Turns "org.example.app.savedState" into the bare id. With the suffix left on, an id
            // ending in ".helper" would slip past the last-piece test.
            eraseAll(name, ".savedState");
            if (!isOrphanBundleID(name, sources_.isInstalled)) continue;
            if (!safety_->judgedLocation(child)) continue; // a link on the way leads elsewhere
            if (!safety_->verify(child, DeleteIntent::trash).isAllowed()) continue;
            if (safety_->originDenyReason(child, ItemOrigin::cleanupRule)) continue;
            const std::int64_t size = fs_->allocatedSize(child);
            // Measured only after the cheaper refusals; a folder that takes no space has nothing
            // to free and is not listed.
            if (size <= 0) continue;
            if (isContainers) out.orphanContainerPaths.insert(child.native());
            items.emplace_back(Uuid::random(), child, name, child.native(), size, SafetyLevel::caution, std::nullopt, false,
                               std::string("已卸载应用残留"));
            items.back().origin = ItemOrigin::cleanupRule;
            total += size;
            if (progress) progress(ScanProgress{std::nullopt, name, total});
        }
    }
    if (!items.empty()) {
        // Has to come before the items are moved into the group.
        sortLargestFirst(items);
        out.group = ScanResultGroup{"app-leftovers",
                                    "已卸载应用残留",
                                    "已不在本机的应用遗留的支持文件。确认不再需要后再清理（移入废纸篓可恢复）。",
                                    "questionmark.folder",
                                    SafetyLevel::caution,
                                    std::move(items)};
    }
    return out;
}

Expected<ScanResult> SystemJunkScanner::scan(const ProgressCallback& progress, std::stop_token stop) {
    // An empty runningIDs function means no application is treated as running.
    const std::set<std::string> running = sources_.runningIDs ? sources_.runningIDs() : std::set<std::string>{};
    ScanResult result = scanDefinitions(definitions_, ModuleID::systemJunk, *fs_, *safety_, home_, progress, running, stop);
    std::int64_t base = 0;
    for (const auto& g : result.groups) base += g.totalSize();
    auto leftovers = leftoversGroup(base, progress, stop);
    if (!leftovers.orphanContainerPaths.empty()) {
        auto it =
            std::find_if(result.groups.begin(), result.groups.end(), [](const auto& g) { return g.id == "containers-caches"; });
        if (it != result.groups.end()) {
            // Drops items strictly below an orphan container. The '/' after the prefix keeps
            // neighbours apart: "/c/org.a.b" covers "/c/org.a.b/Data" but not "/c/org.a.b2/Data".
            std::erase_if(it->items, [&](const CleanableItem& item) {
                const std::string& p = item.url.native();
                return std::any_of(leftovers.orphanContainerPaths.begin(), leftovers.orphanContainerPaths.end(),
                                   [&](const std::string& c) {
                                       return p.size() > c.size() && p.compare(0, c.size(), c) == 0 && p[c.size()] == '/';
                                   });
            });
            // A group emptied by the pruning is removed, so the result shows no heading without
            // items. `it` must not be used after this.
            if (it->items.empty()) result.groups.erase(it);
        }
    }
    if (leftovers.group) result.groups.push_back(std::move(*leftovers.group));
    std::stable_sort(result.groups.begin(), result.groups.end(),
                     [](const auto& a, const auto& b) { return a.totalSize() > b.totalSize(); });
    return result;
}

} // namespace ovra
