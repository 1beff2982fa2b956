#pragma once
#include "domain/SafetyLevel.h"

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// One kind of junk: where to look (glob patterns, "~" for the home folder), what to skip, how
// risky deleting it is and whether the privileged helper must delete it. Identified by `id`.
struct CleanupDefinition {
    std::string id;
    std::string category;
    std::string title;
    std::string description;
    std::vector<std::string> paths;
    std::vector<std::string> exclude;
    SafetyLevel safety = SafetyLevel::safe;
    bool requiresHelper = false;
    std::string systemImage = "trash";
    // The applications (desktop ids) an item belongs to, by the item's name ("mozilla" ->
    // firefox, firefox-esr); "*" names those of every item. An item whose application runs is
    // offered unselected with the running note.
    std::map<std::string, std::vector<std::string>> apps;

    friend bool operator==(const CleanupDefinition&, const CleanupDefinition&) = default;
};

// A pattern or exclusion is used only when it is "~", begins with "~/", is absolute, or begins
// with one of the user's XDG folders: "$XDG_CACHE_HOME", "$XDG_CONFIG_HOME", "$XDG_DATA_HOME",
// or "$XDG_<NAME>_DIR" for the eight folders of user-dirs.dirs ("$XDG_DOWNLOAD_DIR/*.deb"),
// alone or followed by "/". Anything else would be resolved against whatever folder the
// process runs in.
bool isAcceptedDefinitionPattern(const std::string& pattern);
// The XDG anchor a pattern begins with ("$XDG_DOWNLOAD_DIR"), empty when it has none.
std::string_view definitionPatternAnchor(std::string_view pattern);

// Writes every field, defaults included.
void to_json(nlohmann::json& j, const CleanupDefinition& definition);
// Strict: required keys and types are checked, absent or null optional keys take their
// defaults; throws nlohmann::json::exception. Unaccepted patterns are dropped and logged.
void from_json(const nlohmann::json& j, CleanupDefinition& definition);

} // namespace ovra
