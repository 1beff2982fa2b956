#pragma once
#include "domain/CleaningFailure.h"
#include "domain/RestorableItem.h"

#include <cstdint>
#include <vector>

namespace ovra {

// The outcome of one clean.
struct CleaningReport {
    std::int64_t removedCount = 0;
    std::int64_t reclaimedBytes = 0;
    std::vector<CleaningFailure> failures;  // processing order
    std::vector<RestorableItem> restorable; // trashed items, processing order

    friend bool operator==(const CleaningReport&, const CleaningReport&) = default;
};

} // namespace ovra
