// JSON coding of the domain's coded records and enumerations.
#include "domain/FileUrl.h"
#include "domain/ModuleCategory.h"
#include "domain/ModuleID.h"
#include "domain/RestorableItem.h"
#include "domain/SafetyLevel.h"

#include <nlohmann/json.hpp>

namespace ovra {
namespace {

// Throws instead of returning a status, so the checks below run on without an else branch. The
// error shares the base nlohmann::json::exception with what j.at() throws, so one handler catches
// a missing key and a bad value alike.
[[noreturn]] void fail(const nlohmann::json& j, const std::string& message) {
    throw nlohmann::json::other_error::create(501, message, &j);
}

std::string textOf(const nlohmann::json& j, const char* what) {
    // Tested before get() so that the message names the field or record at fault; get() alone
    // would raise the library's general type error.
    if (!j.is_string()) fail(j, std::string(what) + " must be a text");
    return j.get<std::string>();
}

std::filesystem::path urlOf(const nlohmann::json& j, const char* key) {
    // at() throws for a missing key, whereas operator[] on a const object requires the key to
    // exist.
    const auto& value = j.at(key);
    auto path = pathFromFileUrlText(textOf(value, key));
    if (!path) fail(value, std::string(key) + " is no file URL");
    return *path;
}

} // namespace

void to_json(nlohmann::json& j, const ModuleID& id) { j = id.rawValue; }
void from_json(const nlohmann::json& j, ModuleID& id) { id = ModuleID(textOf(j, "module id")); }

std::string_view rawValue(ModuleCategory category) {
    switch (category) {
    case ModuleCategory::cleanup: return "cleanup";
    case ModuleCategory::applications: return "applications";
    case ModuleCategory::filesSpace: return "filesSpace";
    case ModuleCategory::performance: return "performance";
    }
    // Reached only by a value cast from outside the enumerators. The switch has no default, so
    // compilers can warn when a new enumerator lacks its case.
    return "cleanup";
}

std::optional<ModuleCategory> moduleCategoryFromRawValue(std::string_view raw) {
    // Searching through rawValue keeps both directions on one table of texts. An enumerator left
    // out of kAllModuleCategories would still encode but not decode.
    for (auto c : kAllModuleCategories)
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

std::string_view title(ModuleCategory category) {
    switch (category) {
    case ModuleCategory::cleanup: return "清理";
    case ModuleCategory::applications: return "应用";
    case ModuleCategory::filesSpace: return "文件与空间";
    case ModuleCategory::performance: return "性能与安全";
    }
    return "";
}

void to_json(nlohmann::json& j, ModuleCategory category) { j = std::string(rawValue(category)); }
void from_json(const nlohmann::json& j, ModuleCategory& category) {
    auto value = moduleCategoryFromRawValue(textOf(j, "module category"));
    // Throws before the assignment, so the caller's category keeps its old value on unknown text.
    if (!value) fail(j, "unknown module category");
    category = *value;
}

std::string_view rawValue(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe: return "safe";
    case SafetyLevel::caution: return "caution";
    case SafetyLevel::risky: return "risky";
    }
    // A value outside the enumerators is written as the highest level, not the lowest.
    return "risky";
}

std::optional<SafetyLevel> safetyLevelFromRawValue(std::string_view raw) {
    for (auto l : kAllSafetyLevels)
        if (rawValue(l) == raw) return l;
    return std::nullopt;
}

std::string_view label(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe: return "安全";
    case SafetyLevel::caution: return "谨慎";
    case SafetyLevel::risky: return "高风险";
    }
    return "";
}

void to_json(nlohmann::json& j, SafetyLevel level) { j = std::string(rawValue(level)); }
void from_json(const nlohmann::json& j, SafetyLevel& level) {
    auto value = safetyLevelFromRawValue(textOf(j, "safety level"));
    if (!value) fail(j, "unknown safety level");
    level = *value;
}

void to_json(nlohmann::json& j, const RestorableItem& item) {
    j = nlohmann::json::object();
    j["originalURL"] = fileUrlText(item.originalURL);
    j["trashedURL"] = fileUrlText(item.trashedURL);
}

void from_json(const nlohmann::json& j, RestorableItem& item) {
    // Checked first so that a text or an array is reported as a bad item; at() would raise the
    // library's type error instead.
    if (!j.is_object()) fail(j, "restorable item must be an object");
    item.originalURL = urlOf(j, "originalURL");
    item.trashedURL = urlOf(j, "trashedURL");
}

} // namespace ovra
