#pragma once
#include "domain/CleanableItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovra {

// A named group of found items, usually one cleanup rule or one kind of finding.
struct ScanResultGroup {
    std::string id;
    std::string title;
    std::string description;
    std::string systemImage;
    SafetyLevel safety = SafetyLevel::safe;
    std::vector<CleanableItem> items;
    // Bytes the group keeps whatever is selected (the one copy a set of duplicates keeps),
    // which removing the others never frees.
    std::int64_t keptSize = 0;

    std::int64_t totalSize() const;       // every item
    std::int64_t selectedSize() const;    // selected items only
    std::int64_t reclaimableSize() const; // what removing all but the kept copy can free

    friend bool operator==(const ScanResultGroup&, const ScanResultGroup&) = default;
};

} // namespace ovra
