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
    // Items of the run that were deleted for good (no way back): a record holding some is never
    // dropped by an undo, only marked partly undone, so the history keeps the deletion.
    std::int64_t permanentCount = 0;
    // Everything of the run came back (a record without permanent deletions: read from files
    // only; an undo drops such a record).
    bool undone = false;
    // Part of the run was put back and the rest could not be: what it freed is no longer known,
    // so the freed total leaves the record out (as it does an undone one).
    bool partlyUndone = false;

    bool canUndo() const { return !restorable.empty(); }

    friend bool operator==(const CleaningRecord&, const CleaningRecord&) = default;
};

} // namespace ovra
