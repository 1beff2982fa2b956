#pragma once
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace ovra {

// How risky deleting something is. The declaration order is the risk order (0, 1, 2).
enum class SafetyLevel { safe, caution, risky };

inline constexpr std::array<SafetyLevel, 3> kAllSafetyLevels{SafetyLevel::safe, SafetyLevel::caution, SafetyLevel::risky};

inline constexpr int riskNumber(SafetyLevel level) { return static_cast<int>(level); }
std::string_view rawValue(SafetyLevel level);
// Exact, case-sensitive match of a raw value; nothing for any other text.
std::optional<SafetyLevel> safetyLevelFromRawValue(std::string_view raw);
std::string_view label(SafetyLevel level); // Chinese source text
inline constexpr bool defaultSelected(SafetyLevel level) { return level == SafetyLevel::safe; }

void to_json(nlohmann::json& j, SafetyLevel level);
void from_json(const nlohmann::json& j, SafetyLevel& level); // unknown text: json::exception

} // namespace ovra
