#pragma once
#include "common/Uuid.h"
#include "domain/RestorableItem.h"
#include "domain/UndoResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

// The history of finished runs, called on worker threads.
class CleaningHistory {
public:
    virtual ~CleaningHistory() = default;
    // Whether a run leaves a record: only one that freed bytes or removed items does (a run
    // where everything failed would be a record with nothing to show or undo).
    static bool keeps(std::int64_t reclaimedBytes, std::int64_t removedCount) { return reclaimedBytes > 0 || removedCount > 0; }
    // Stores nothing (and answers nothing) for a run it does not keep.
    virtual std::optional<Uuid> record(const std::string& module, std::int64_t reclaimedBytes, std::int64_t removedCount,
                                       std::vector<RestorableItem> restorable) = 0;
    // After an undo that brought everything back.
    virtual void remove(const Uuid& id) = 0;
    // After an undo that did not: the record keeps what is still in the Trash.
    virtual void narrow(const Uuid& id, const UndoResult& result) = 0;
};

} // namespace ovra
