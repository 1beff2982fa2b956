/*
 * Sums sizes and counts upward from items to groups to a whole result. The result's methods only
 * forward to the free functions, so a bare list of groups gives the same figures.
 */
#include "domain/ScanResult.h"

#include <algorithm>

namespace ovra {

std::int64_t ScanResultGroup::totalSize() const {
    std::int64_t sum = 0;
    for (const auto& item : items) sum += item.size;
    return sum;
}

std::int64_t ScanResultGroup::reclaimableSize() const {
    // Three copies of 10 bytes with keptSize 10 give 30 - 10 = 20. A negative keptSize counts as
    // 0, and one above the total gives 0.
    return std::max<std::int64_t>(totalSize() - std::max<std::int64_t>(keptSize, 0), 0);
}

// keptSize is not subtracted here, so with every item selected this can exceed reclaimableSize().
std::int64_t ScanResultGroup::selectedSize() const {
    std::int64_t sum = 0;
    for (const auto& item : items)
        if (item.isSelected) sum += item.size;
    return sum;
}

std::int64_t groupsReclaimable(const std::vector<ScanResultGroup>& groups) {
    std::int64_t sum = 0;
    for (const auto& group : groups) sum += group.reclaimableSize();
    return sum;
}

std::int64_t groupsSelectedSize(const std::vector<ScanResultGroup>& groups) {
    std::int64_t sum = 0;
    for (const auto& group : groups) sum += group.selectedSize();
    return sum;
}

std::int64_t groupsItemCount(const std::vector<ScanResultGroup>& groups) {
    std::int64_t count = 0;
    for (const auto& group : groups) count += static_cast<std::int64_t>(group.items.size());
    return count;
}

std::int64_t ScanResult::totalReclaimable() const { return groupsReclaimable(groups); }
std::int64_t ScanResult::selectedReclaimable() const { return groupsSelectedSize(groups); }
std::int64_t ScanResult::itemCount() const { return groupsItemCount(groups); }

} // namespace ovra
