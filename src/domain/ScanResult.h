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

// The same sums over any list of groups, as a result or a cleaning session holds them.
std::int64_t groupsReclaimable(const std::vector<ScanResultGroup>& groups);
std::int64_t groupsSelectedSize(const std::vector<ScanResultGroup>& groups);
std::int64_t groupsItemCount(const std::vector<ScanResultGroup>& groups);

} // namespace ovra
