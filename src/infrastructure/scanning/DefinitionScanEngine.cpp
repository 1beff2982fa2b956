/*
 * Each definition's patterns are expanded to paths, and a path becomes an item only after passing
 * the exclusions, the safety engine and a size above zero. The items of one definition form one
 * group, largest first, while a byte total running across all definitions goes to the progress
 * callback. A stop is checked at each loop level and only breaks out, so items already found still
 * reach their group and the final sort.
 */
#include "infrastructure/scanning/DefinitionScanEngine.h"

#include "common/OvraLog.h"
#include "common/Paths.h"
#include "common/Uuid.h"
#include "infrastructure/scanning/FriendlyName.h"
#include "infrastructure/scanning/PathExpander.h"

#include <algorithm>

namespace ovra {

namespace {

bool accepted(const CleanupDefinition& definition, const std::string& pattern) {
    if (isAcceptedDefinitionPattern(pattern)) return true;
    OvraLog::scan().error("清理规则路径无效，已跳过 %{public}s: %{public}s", {definition.id, pattern});
    return false;
}

// Resolved against the home folder once per definition, then compared with each match. An entry
// that is refused or cannot be anchored is left out, and the others still hold.
std::vector<std::string> expandedExclusions(const CleanupDefinition& definition, const std::filesystem::path& home) {
    std::vector<std::string> out;
    for (const auto& entry : definition.exclude) {
        if (!accepted(definition, entry)) continue;
        if (auto resolved = PathExpander::anchored(entry, home)) out.push_back(std::move(resolved->text));
    }
    return out;
}

// A running id is looked for in three places: the last path component, the applications the
// definition lists for that name or for "*", and each component below home. With "org.example.App"
// running, ~/.var/app/org.example.App/cache is found through the third.
bool belongsToRunningApp(const CleanupDefinition& definition, const std::filesystem::path& url, const std::filesystem::path& home,
                         const std::set<std::string>& runningIDs) {
    if (runningIDs.empty()) return false;
    const std::string name = lastComponent(url);
    if (runningIDs.count(name)) return true;
    // The "*" entry names applications that concern every match of the definition, whatever the
    // match is called.
    for (const char* key : {name.c_str(), "*"}) {
        const auto it = definition.apps.find(key);
        if (it == definition.apps.end()) continue;
        for (const auto& app : it->second)
            if (runningIDs.count(app)) return true;
    }
    // A sandboxed application's folders carry its id on the way (~/.var/app/<id>/cache/...).
    if (isStrictlyInside(url, home))
        for (const auto& component : pathComponents(url.lexically_relative(home)))
            if (runningIDs.count(component)) return true;
    return false;
}

} // namespace

ScanResult scanDefinitions(const std::vector<CleanupDefinition>& definitions, const ModuleID& moduleID, FileSystemService& fs,
                           const SafetyEngine& safety, const std::filesystem::path& home, const ProgressCallback& progress,
                           const std::set<std::string>& runningIDs, std::stop_token stop) {
    std::int64_t total = 0;
    std::vector<ScanResultGroup> groups;
    for (const auto& definition : definitions) {
        if (stop.stop_requested()) break;
        // The origin is what originDenyReason judges the location by, and it is stored on the item
        // as well.
        const ItemOrigin origin = definition.category == "privacy" ? ItemOrigin::privacyRule : ItemOrigin::cleanupRule;
        const auto exclusions = expandedExclusions(definition, home);
        std::vector<CleanableItem> items;
        for (const auto& pattern : definition.paths) {
            if (stop.stop_requested()) break;
            if (!accepted(definition, pattern)) continue;
            for (const auto& url : PathExpander::expand(pattern, home, fs)) {
                if (stop.stop_requested()) break;
                if (PathExpander::isExcluded(url, exclusions)) continue;
                // Offered only where the clean will act: exactly this location, no link on the way.
                if (!safety.judgedLocation(url)) continue;
                if (!safety.verify(url, DeleteIntent::trash).isAllowed()) continue;
                // Only where junk lives, whatever the rule says.
                if (safety.originDenyReason(url, origin)) {
                    OvraLog::scan().error("清理规则的匹配项不在允许的位置，已跳过 %{public}s: %{public}s",
                                          {definition.id, url.string()});
                    continue;
                }
                // Measured after the checks, so a refused match costs no measuring. A size of 0 or
                // less means nothing to free, and the match is dropped.
                const std::int64_t size = fs.allocatedSize(url);
                if (size <= 0) continue;
                const std::string name = lastComponent(url);
                // Left empty, this gives the item no preset choice; both cases below preset it to
                // false. A definition that needs the helper keeps that note even when its
                // application is running.
                std::optional<bool> selected;
                std::optional<std::string> note;
                if (definition.requiresHelper) {
                    note = kRequiresHelperNote;
                    selected = false;
                } else if (belongsToRunningApp(definition, url, home, runningIDs)) {
                    note = kRunningAppNote;
                    selected = false;
                }
                items.emplace_back(Uuid::random(), url, FriendlyName::displayName(name), url.native(), size, definition.safety,
                                   selected, definition.requiresHelper, note);
                items.back().origin = origin;
                // Only sizes above zero get here, so the reported total grows with each item.
                total += size;
                if (progress) progress(ScanProgress{std::nullopt, name, total});
            }
        }
        if (items.empty()) continue;
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
        groups.push_back(ScanResultGroup{definition.id, definition.title, definition.description, definition.systemImage,
                                         definition.safety, std::move(items)});
    }
    // Groups with equal totals keep the order of their definitions, since the sort is stable.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.totalSize() > b.totalSize(); });
    return ScanResult{moduleID, std::move(groups)};
}

} // namespace ovra
