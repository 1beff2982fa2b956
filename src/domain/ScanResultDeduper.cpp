/*
 * Flattens all items into candidates, sorts them by precedence and keeps each one that overlaps
 * none kept before it. The results are then rebuilt from the input by looking up the kept ids,
 * which preserves the original order whatever the sort did. This relies on item ids being unique
 * across all the results.
 */
#include "domain/ScanResultDeduper.h"

#include "common/Paths.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace ovra {
namespace {

struct Candidate {
    Uuid id;
    std::string path;
    std::int64_t depth = 0;
    std::int64_t risk = 0;
    std::int64_t order = 0;
};

bool inside(const std::string& inner, const std::string& outer) {
    // The length test excludes equal paths and guarantees that a character follows the prefix for
    // the check below.
    if (inner.size() <= outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
    // "/" itself already ends with the separator.
    return outer.back() == '/' || inner[outer.size()] == '/';
}

bool overlaps(const std::string& a, const std::string& b) { return a == b || inside(a, b) || inside(b, a); }

} // namespace

std::vector<ScanResult> ScanResultDeduper::deduplicate(const std::vector<ScanResult>& results) {
    std::vector<Candidate> candidates;
    std::int64_t order = 0;
    for (const auto& result : results)
        for (const auto& group : result.groups)
            for (const auto& item : group.items) {
                // An item is judged by its own location: a link item stands for the link.
                std::string path = resolvingSymlinksInParent(item.url).native();
                auto depth = static_cast<std::int64_t>(pathComponents(path).size());
                candidates.push_back({item.id, std::move(path), depth, riskNumber(item.safety), order++});
            }

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Deepest first, so that an item is settled before any folder enclosing it. Of "/a",
        // "/a/b" and "/a/x", the last two are kept and "/a" is then dropped for overlapping them.
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.risk != b.risk) return a.risk > b.risk;
        return a.order < b.order;
    });

    std::vector<const Candidate*> kept;
    std::unordered_set<Uuid> keptIds;
    for (const auto& c : candidates) {
        bool dropped = std::any_of(kept.begin(), kept.end(), [&](const Candidate* k) { return overlaps(c.path, k->path); });
        if (dropped) continue;
        // The pointer stays valid because candidates no longer grows or moves after the sort.
        kept.push_back(&c);
        keptIds.insert(c.id);
    }

    std::vector<ScanResult> out;
    for (const auto& result : results) {
        ScanResult rebuilt{result.moduleID, {}};
        for (const auto& group : result.groups) {
            // Copying the whole group carries over its texts, safety and keptSize; only the items
            // are filtered.
            ScanResultGroup copy = group;
            copy.items.clear();
            for (const auto& item : group.items)
                if (keptIds.count(item.id)) copy.items.push_back(item);
            if (!copy.items.empty()) rebuilt.groups.push_back(std::move(copy));
        }
        if (!rebuilt.groups.empty()) out.push_back(std::move(rebuilt));
    }
    return out;
}

} // namespace ovra
