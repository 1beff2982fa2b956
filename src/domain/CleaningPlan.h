#pragma once
#include "domain/CleanableItem.h"
#include "domain/DeleteIntent.h"

#include <cstdint>
#include <vector>

namespace ovra {

// What one clean is to do: the items in processing order, all removed the same way.
struct CleaningPlan {
    std::vector<CleanableItem> items;
    DeleteIntent intent = DeleteIntent::trash;

    std::int64_t totalSize() const {
        std::int64_t sum = 0;
        for (const auto& item : items) sum += item.size;
        return sum;
    }

    friend bool operator==(const CleaningPlan&, const CleaningPlan&) = default;
};

} // namespace ovra
