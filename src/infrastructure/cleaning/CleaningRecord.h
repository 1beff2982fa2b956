#pragma once
// One finished cleaning, shredding or uninstall run as the history keeps it.
#include "common/Dates.h"
#include "common/Uuid.h"
#include "domain/RestorableItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovra {

struct CleaningRecord {
    Uuid id;
    WallTime date;
    std::string module;
    std::int64_t reclaimedBytes = 0;
    std::int64_t removedCount = 0;
    std::vector<RestorableItem> restorable;

    bool canUndo() const { return !restorable.empty(); }

    friend bool operator==(const CleaningRecord&, const CleaningRecord&) = default;
};

} // namespace ovra
