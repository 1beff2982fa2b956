#pragma once
#include "domain/RestorableItem.h"

#include <cstdint>
#include <vector>

namespace ovra {

// The outcome of putting a report's trashed items back.
struct UndoResult {
    std::int64_t restored = 0;
    std::vector<RestorableItem> failed; // order tried

    bool allSucceeded() const { return failed.empty(); }

    friend bool operator==(const UndoResult&, const UndoResult&) = default;
};

} // namespace ovra
