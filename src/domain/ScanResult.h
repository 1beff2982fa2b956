#pragma once
#include "domain/ModuleID.h"
#include "domain/ScanResultGroup.h"

#include <cstdint>
#include <vector>

namespace ovra {

// Everything one scanner module found.
struct ScanResult {
    ModuleID moduleID;
    std::vector<ScanResultGroup> groups;

    std::int64_t totalReclaimable() const;    // every group's reclaimable bytes, selected or not (kept copies excluded)
    std::int64_t selectedReclaimable() const; // selected items only
    std::int64_t itemCount() const;

    friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

} // namespace ovra
