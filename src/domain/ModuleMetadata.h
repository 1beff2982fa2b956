#pragma once
#include "domain/ModuleCategory.h"
#include "domain/ModuleID.h"

#include <string>

namespace ovra {

// How a module presents itself; identified by `id`.
struct ModuleMetadata {
    ModuleID id;
    std::string title;       // Chinese source text
    std::string subtitle;    // Chinese source text
    std::string systemImage; // symbol name
    ModuleCategory category = ModuleCategory::cleanup;

    friend bool operator==(const ModuleMetadata&, const ModuleMetadata&) = default;
};

} // namespace ovra
