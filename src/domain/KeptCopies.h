#pragma once
// Which copy each group keeps, in a session that keeps one copy of every group (duplicates,
// similar pictures), and the selection rules that follow: the kept copy is never selected by
// a group's box, and the last unselected copy of a group stays so, so no group goes whole.
//
// A plain value: the session that owns it calls it on one thread.
#include "common/Uuid.h"
#include "domain/ScanResultGroup.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace ovra {

class KeptCopies {
public:
    void clear() { kept_.clear(); }
    void forget(const std::string& groupID) { kept_.erase(groupID); }
    // Keeps the group's kept copy while the group still lists it; otherwise the copy the
    // scanner left unselected, else the first, which is then unselected.
    void assign(ScanResultGroup& group);
    std::optional<Uuid> of(const std::string& groupID) const;

    // Selects every item of the group but its kept copy, or none.
    void select(ScanResultGroup& group, bool selected) const;
    // Whether the tick of `item`, one of the group's items, may flip: not the last unselected
    // copy of its group.
    static bool mayToggle(const ScanResultGroup& group, const CleanableItem& item);
    // What a click on the group's box does: select more while two or more copies are unselected.
    static bool toggleValue(const ScanResultGroup& group);

private:
    std::unordered_map<std::string, Uuid> kept_; // group id -> its kept copy
};

} // namespace ovra
