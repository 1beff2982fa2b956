/*
 * Remembers one kept copy per group id and derives the selection from it. assign confirms or picks
 * that copy and has to run before select, which without a remembered copy ticks the whole group.
 * The two toggle checks read the current ticks alone.
 */
#include "domain/KeptCopies.h"

#include <algorithm>

namespace ovra {

void KeptCopies::assign(ScanResultGroup& group) {
    if (group.items.empty()) return;
    const auto it = kept_.find(group.id);
    const auto holds = [&](const Uuid& id) {
        return std::any_of(group.items.begin(), group.items.end(), [&](const CleanableItem& i) { return i.id == id; });
    };
    // Returns without touching any tick; a kept copy the group no longer lists is replaced below.
    if (it != kept_.end() && holds(it->second)) return;
    // The copy the scanner left unselected, else the first, which is then unselected.
    auto unselected = std::find_if(group.items.begin(), group.items.end(), [](const CleanableItem& i) { return !i.isSelected; });
    if (unselected == group.items.end()) {
        unselected = group.items.begin();
        unselected->isSelected = false;
    }
    kept_[group.id] = unselected->id;
}

std::optional<Uuid> KeptCopies::of(const std::string& groupID) const {
    const auto it = kept_.find(groupID);
    return it == kept_.end() ? std::nullopt : std::optional<Uuid>(it->second);
}

void KeptCopies::select(ScanResultGroup& group, bool selected) const {
    const std::optional<Uuid> kept = of(group.id);
    for (auto& item : group.items) item.isSelected = selected && !(kept && item.id == *kept);
}

bool KeptCopies::mayToggle(const ScanResultGroup& group, const CleanableItem& item) {
    if (item.isSelected) return true;
    // Compares addresses, so `item` must be a reference into group.items, not a copy of an
    // element.
    return !std::all_of(group.items.begin(), group.items.end(),
                        [&](const CleanableItem& i) { return i.isSelected || &i == &item; });
}

bool KeptCopies::toggleValue(const ScanResultGroup& group) {
    const auto selected =
        std::count_if(group.items.begin(), group.items.end(), [](const CleanableItem& i) { return i.isSelected; });
    // Of 3 copies, 1 selected gives 2 < 3 and selects more; 2 selected gives 3 < 3 and clears.
    return static_cast<std::size_t>(selected) + 1 < group.items.size();
}

} // namespace ovra
