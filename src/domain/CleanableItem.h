#pragma once
#include "common/Uuid.h"
#include "domain/ItemOrigin.h"
#include "domain/SafetyLevel.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ovra {

// One file or folder that a scan found and the user may clean. Equality covers every field,
// so the same item with another selection is a different value.
struct CleanableItem {
    Uuid id;
    std::filesystem::path url;
    std::string displayName;
    std::string detail; // never empty after construction: defaults to the path
    std::int64_t size = 0;
    SafetyLevel safety = SafetyLevel::safe;
    bool isSelected = true;
    bool requiresHelper = false; // only the privileged daemon can remove it
    std::optional<std::string> note;
    // Set by the scanners of cleanup rules; the clean checks the item's place by it again.
    ItemOrigin origin = ItemOrigin::chosen;

    CleanableItem() = default;
    // An empty `detail` becomes the path; an absent `isSelected` becomes true exactly for a
    // safe item that needs no administrator rights.
    CleanableItem(Uuid id, std::filesystem::path url, std::string displayName, std::string detail, std::int64_t size,
                  SafetyLevel safety, std::optional<bool> isSelected = std::nullopt, bool requiresHelper = false,
                  std::optional<std::string> note = std::nullopt);

    friend bool operator==(const CleanableItem&, const CleanableItem&) = default;
};

} // namespace ovra

template <>
struct std::hash<ovra::CleanableItem> {
    size_t operator()(const ovra::CleanableItem& i) const noexcept;
};
