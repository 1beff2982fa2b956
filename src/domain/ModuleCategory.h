#pragma once
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace ovra {

// The group a module is listed under; the declaration order is the display order.
enum class ModuleCategory { cleanup, applications, filesSpace, performance };

inline constexpr std::array<ModuleCategory, 4> kAllModuleCategories{ModuleCategory::cleanup, ModuleCategory::applications,
                                                                    ModuleCategory::filesSpace, ModuleCategory::performance};

std::string_view rawValue(ModuleCategory category);
// Exact, case-sensitive match of a raw value; nothing for any other text.
std::optional<ModuleCategory> moduleCategoryFromRawValue(std::string_view raw);
std::string_view title(ModuleCategory category); // Chinese source text

void to_json(nlohmann::json& j, ModuleCategory category);
void from_json(const nlohmann::json& j, ModuleCategory& category); // unknown text: json::exception

} // namespace ovra
