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

    std::int64_t totalSize() const;    // every item
    std::int64_t selectedSize() const; // selected items only

    friend bool operator==(const ScanResultGroup&, const ScanResultGroup&) = default;
};

} // namespace ovra
