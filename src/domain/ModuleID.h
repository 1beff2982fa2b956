/*
 * Wraps a module's text id in a type of its own and names the known modules as constants. Equality
 * and hash both rest on rawValue, so an id decoded from JSON equals the constant with the same
 * text and finds it in an unordered container. The constants are declared inside the struct and
 * defined after it, because the type is incomplete until its closing brace.
 */
#pragma once
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace ovra {

// Identifies one feature module. Any text is accepted; texts other than the constants below
// simply name no known module. Coded as a plain JSON text.
struct ModuleID {
    std::string rawValue;

    ModuleID() = default;
    // Explicit, so a plain string does not turn into an id unnoticed in a call or comparison.
    explicit ModuleID(std::string raw) : rawValue(std::move(raw)) {}

    friend bool operator==(const ModuleID&, const ModuleID&) = default;

    static const ModuleID smartScan;
    static const ModuleID systemJunk;
    static const ModuleID largeFiles;
    static const ModuleID trash;
    static const ModuleID spaceMap;
    static const ModuleID duplicates;
    static const ModuleID uninstaller;
    static const ModuleID privacy;
    static const ModuleID optimization;
    static const ModuleID maintenance;
    static const ModuleID malware;
    static const ModuleID monitor;
    static const ModuleID hardware;
    static const ModuleID similarImages;
    static const ModuleID appUpdater;
    static const ModuleID shredder;
    static const ModuleID diskSpeed;
    static const ModuleID deepScan;
    static const ModuleID settings;
};

// inline lets many source files include these definitions and share one object each. The texts are
// what to_json writes, so JSON written before a text is changed no longer matches its constant.
inline const ModuleID ModuleID::smartScan{"smart-scan"};
inline const ModuleID ModuleID::systemJunk{"system-junk"};
inline const ModuleID ModuleID::largeFiles{"large-files"};
inline const ModuleID ModuleID::trash{"trash"};
inline const ModuleID ModuleID::spaceMap{"space-map"};
inline const ModuleID ModuleID::duplicates{"duplicates"};
inline const ModuleID ModuleID::uninstaller{"uninstaller"};
inline const ModuleID ModuleID::privacy{"privacy"};
inline const ModuleID ModuleID::optimization{"optimization"};
inline const ModuleID ModuleID::maintenance{"maintenance"};
inline const ModuleID ModuleID::malware{"malware"};
inline const ModuleID ModuleID::monitor{"monitor"};
inline const ModuleID ModuleID::hardware{"hardware"};
inline const ModuleID ModuleID::similarImages{"similar-images"};
inline const ModuleID ModuleID::appUpdater{"app-updater"};
inline const ModuleID ModuleID::shredder{"shredder"};
inline const ModuleID ModuleID::diskSpeed{"disk-speed"};
inline const ModuleID ModuleID::deepScan{"deep-scan"};
inline const ModuleID ModuleID::settings{"settings"};

void to_json(nlohmann::json& j, const ModuleID& id);
void from_json(const nlohmann::json& j, ModuleID& id); // throws nlohmann::json::exception unless a text

} // namespace ovra

template <>
struct std::hash<ovra::ModuleID> {
    // Must cover no more than operator== compares, or equal ids could land in different buckets.
    size_t operator()(const ovra::ModuleID& id) const noexcept { return std::hash<std::string>{}(id.rawValue); }
};
