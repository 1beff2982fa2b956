/*
 * Converts cleanup definitions and whole libraries to and from JSON, checking them on the way in.
 * decode() parses the text and hands it to the library's from_json(), which converts each
 * definition through the other from_json() and then tests it against the rule confinement. There
 * are two levels of strictness: a wrong type or missing key throws and ends the whole decode,
 * while an unaccepted pattern or a rule that reaches too far is logged and dropped alone. Both
 * readers fill a local object and move it out last, so a throw leaves the caller's object as it
 * was.
 */
#include "domain/DefinitionsLibrary.h"

#include "common/OvraLog.h"
#include "domain/RuleConfinement.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace ovra {
namespace {

using nlohmann::json;

// Throws a type derived from json::exception, so decode() catches these errors together with the
// library's own parse, key and type errors.
[[noreturn]] void fail(const json& j, const std::string& message) { throw json::other_error::create(501, message, &j); }

// at() throws when the key is missing, so absence and a wrong type both end the decode.
std::string requiredText(const json& j, const char* key) {
    const json& value = j.at(key);
    if (!value.is_string()) fail(value, std::string(key) + " must be a text");
    return value.get<std::string>();
}

std::vector<std::string> textList(const json& value, const char* key) {
    if (!value.is_array()) fail(value, std::string(key) + " must be a list of texts");
    std::vector<std::string> out;
    for (const auto& element : value) {
        if (!element.is_string()) fail(element, std::string(key) + " must be a list of texts");
        out.push_back(element.get<std::string>());
    }
    return out;
}

// Treats an explicit null like an absent key, so the caller's default stays. The pointer refers
// into j and is valid only as long as j is.
const json* optionalValue(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

// Keeps the order of the accepted patterns. The result may be empty, which is not an error here.
std::vector<std::string> acceptedPatterns(std::vector<std::string> patterns, const std::string& id) {
    std::vector<std::string> out;
    for (auto& pattern : patterns) {
        if (isAcceptedDefinitionPattern(pattern))
            out.push_back(std::move(pattern));
        else
            OvraLog::scan().error("清理规则路径无效，已跳过 %{public}s: %{public}s", {id, pattern});
    }
    return out;
}

} // namespace

std::string_view definitionPatternAnchor(std::string_view pattern) {
    static constexpr std::string_view anchors[] = {"$XDG_CACHE_HOME",      "$XDG_CONFIG_HOME",   "$XDG_DATA_HOME",
                                                   "$XDG_DESKTOP_DIR",     "$XDG_DOWNLOAD_DIR",  "$XDG_TEMPLATES_DIR",
                                                   "$XDG_PUBLICSHARE_DIR", "$XDG_DOCUMENTS_DIR", "$XDG_MUSIC_DIR",
                                                   "$XDG_PICTURES_DIR",    "$XDG_VIDEOS_DIR"};
    for (const auto anchor : anchors)
        if (pattern.starts_with(anchor) && (pattern.size() == anchor.size() || pattern[anchor.size()] == '/')) return anchor;
    return {};
}

// Another user's home, such as "~other/x", is refused because "~" must stand alone or be followed
// by "/".
bool isAcceptedDefinitionPattern(const std::string& pattern) {
    return pattern == "~" || pattern.rfind("~/", 0) == 0 || (!pattern.empty() && pattern.front() == '/') ||
           !definitionPatternAnchor(pattern).empty();
}

void to_json(json& j, const CleanupDefinition& d) {
    j = json{{"id", d.id},
             {"category", d.category},
             {"title", d.title},
             {"description", d.description},
             {"paths", d.paths},
             {"exclude", d.exclude},
             {"safety", d.safety},
             {"requiresHelper", d.requiresHelper},
             {"systemImage", d.systemImage},
             {"apps", d.apps}};
}

void from_json(const json& j, CleanupDefinition& d) {
    if (!j.is_object()) fail(j, "a definition must be an object");
    CleanupDefinition out;
    // The id is read first because acceptedPatterns() names it in the log when it drops a pattern.
    out.id = requiredText(j, "id");
    out.category = requiredText(j, "category");
    out.title = requiredText(j, "title");
    out.description = requiredText(j, "description");
    out.paths = acceptedPatterns(textList(j.at("paths"), "paths"), out.id);
    if (const json* v = optionalValue(j, "exclude")) out.exclude = acceptedPatterns(textList(*v, "exclude"), out.id);
    if (const json* v = optionalValue(j, "safety")) out.safety = v->get<SafetyLevel>();
    if (const json* v = optionalValue(j, "requiresHelper")) {
        if (!v->is_boolean()) fail(*v, "requiresHelper must be true or false");
        out.requiresHelper = v->get<bool>();
    }
    if (const json* v = optionalValue(j, "systemImage")) {
        if (!v->is_string()) fail(*v, "systemImage must be a text");
        out.systemImage = v->get<std::string>();
    }
    if (const json* v = optionalValue(j, "apps")) {
        if (!v->is_object()) fail(*v, "apps must map item names to lists of application ids");
        for (const auto& [name, ids] : v->items()) out.apps[name] = textList(ids, "apps");
    }
    d = std::move(out);
}

void to_json(json& j, const DefinitionsLibrary& library) {
    j = json{{"version", library.version}, {"definitions", library.definitions}, {"threatSignatures", library.threatSignatures}};
}

void from_json(const json& j, DefinitionsLibrary& library) {
    if (!j.is_object()) fail(j, "a library must be an object");
    DefinitionsLibrary out;
    const json& version = j.at("version");
    // An unsigned value above INT64_MAX, such as 9223372036854775808, would not fit the signed
    // field, so it is refused before the integer branch converts it.
    if (version.is_number_unsigned() && version.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        fail(version, "version out of range");
    if (version.is_number_integer()) {
        // Whole numbers written as floats are accepted too: 3.0 becomes 3, 3.5 fails. The 9.0e18
        // limit lies below INT64_MAX, about 9.22e18, so the cast stays in range.
        out.version = version.get<std::int64_t>();
    } else if (version.is_number_float() && std::isfinite(version.get<double>()) &&
               std::trunc(version.get<double>()) == version.get<double>() && std::fabs(version.get<double>()) < 9.0e18) {
        out.version = static_cast<std::int64_t>(version.get<double>());
    } else {
        fail(version, "version must be an integer");
    }
    const json& definitions = j.at("definitions");
    if (!definitions.is_array()) fail(definitions, "definitions must be a list");
    for (const auto& element : definitions) {
        // A malformed definition throws here and fails the library; only one that converts cleanly
        // reaches the confinement test below.
        auto definition = element.get<CleanupDefinition>();
        // A rule that reaches beyond the places junk lives is dropped whole: the rest of the
        // library still serves.
        if (auto breach = RuleConfinement::ruleBreach(definition)) {
            OvraLog::scan().error("清理规则越出允许的位置，已丢弃 %{public}s: %{public}s", {definition.id, *breach});
            continue;
        }
        out.definitions.push_back(std::move(definition));
    }
    if (const json* v = optionalValue(j, "threatSignatures")) out.threatSignatures = textList(*v, "threatSignatures");
    library = std::move(out);
}

// The get() call runs the from_json() functions above, so syntax errors and failed checks both
// come back as a DomainError with the exception's text.
Expected<DefinitionsLibrary> DefinitionsLibrary::decode(std::string_view jsonText) {
    try {
        return json::parse(jsonText).get<DefinitionsLibrary>();
    } catch (const json::exception& e) {
        return DomainError{e.what()};
    }
}

// The static local is initialised once even when several threads call at the same time. Callers
// get a copy, so changing it does not affect the shared library.
DefinitionsLibrary DefinitionsLibrary::bundled() {
    // Decoded once; the compiled-in text never changes.
    static const DefinitionsLibrary library = decode(builtInDefinitionsJson()).value_or(DefinitionsLibrary{});
    return library;
}

} // namespace ovra
