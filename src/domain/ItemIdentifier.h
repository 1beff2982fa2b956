#pragma once
#include "domain/ItemIdentity.h"

#include <filesystem>
#include <optional>

namespace ovra {

// Looks at what lies at a location now, never following a link at the end. Thread-safe.
class ItemIdentifier {
public:
    virtual ~ItemIdentifier() = default;
    // Nothing when nothing is there or it cannot be looked at.
    virtual std::optional<ItemIdentity> identify(const std::filesystem::path& url) const = 0;
};

} // namespace ovra
