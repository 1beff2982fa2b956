#pragma once
#include "domain/RestorableItem.h"

#include <cstdint>
#include <vector>

namespace ovra {

// The outcome of putting a report's trashed items back, item by item. An item that left the
// Trash before the undo (another Trash client put it back) and whose place holds something again
// counts as back; one that left the Trash with nothing at its place is gone for good.
struct UndoResult {
    std::int64_t restored = 0;               // put back by this undo
    std::vector<RestorableItem> alreadyBack; // back at their place before the undo
    std::vector<RestorableItem> gone;        // no longer in the Trash, nothing at their place
    std::vector<RestorableItem> failed;      // still in the Trash, could not be put back

    // Every item is back where it was (put back now or before).
    bool allSucceeded() const { return failed.empty() && gone.empty(); }
    std::int64_t backCount() const { return restored + static_cast<std::int64_t>(alreadyBack.size()); }

    friend bool operator==(const UndoResult&, const UndoResult&) = default;
};

} // namespace ovra
