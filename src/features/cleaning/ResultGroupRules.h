#pragma once
// The rules of a result group card, free of widgets: the item order, the 80-item cap and its
// "show all" row, the gallery rule and the look of a safety level.
#include "design/tokens/ODynColor.h"
#include "domain/ScanResultGroup.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ovra {

struct ResultGroupRules {
    static constexpr std::size_t cap = 80;

    // Indexes into group.items, larger items first; equal sizes keep the group's order.
    static std::vector<std::size_t> sortedItems(const ScanResultGroup& group);
    // How many of `total` items a card shows.
    static std::size_t shownCount(std::size_t total, bool showAll);
    // The items a capped card leaves out that are selected (they are cleaned all the same).
    static std::size_t hiddenSelected(const ScanResultGroup& group, const std::vector<std::size_t>& sorted, bool showAll);
    // The text of the "show all" row, or empty when the card shows every item.
    static std::string showAllText(const ScanResultGroup& group, const std::vector<std::size_t>& sorted, bool showAll);
    // At least half of the items are previewable files: the card shows a thumbnail grid.
    static bool isVisualGroup(const ScanResultGroup& group);

    // The two colours of a level, its label and its explanation (source texts).
    static ODynColors gradient(SafetyLevel level);
    static ODynColor color(SafetyLevel level);
    static const char* label(SafetyLevel level);
    static const char* explanation(SafetyLevel level);
    // The badge of an item row: empty for safe.
    static const char* badge(SafetyLevel level);
};

} // namespace ovra
