#pragma once
// The modules the main window offers, in sidebar order, and their grouping into sections.
#include "domain/ModuleCategory.h"
#include "domain/ModuleMetadata.h"

#include <optional>
#include <utility>
#include <vector>

namespace ovra {

class ModuleCatalog {
public:
    ModuleCatalog() = delete;

    // The sixteen modules; made once on first use (thread-safe) and never changed.
    static const std::vector<ModuleMetadata>& all();
    // One pair per category in category order, each with its modules in catalogue order;
    // a category without modules still gets its (empty) pair.
    static std::vector<std::pair<ModuleCategory, std::vector<ModuleMetadata>>> grouped();
    // The catalogue row of `id`, when it has one.
    static std::optional<ModuleMetadata> find(const ModuleID& id);
};

} // namespace ovra
