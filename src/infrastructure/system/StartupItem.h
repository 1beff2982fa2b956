#pragma once
// Startup items and running apps as the optimisation page lists them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ovra {

// What an item's file is: a property list (in the folders property-list agents use), an XDG
// autostart entry or a systemd user unit.
enum class StartupItemKind { propertyList, autostart, systemdUser };

struct StartupItem {
    std::string id; // full path of the file
    std::string label;
    std::filesystem::path url;
    bool isSystem = false;
    bool isEnabled = true;
    StartupItemKind kind = StartupItemKind::propertyList;
    friend bool operator==(const StartupItem&, const StartupItem&) = default;
};

struct RunningAppItem {
    std::int32_t id = 0;
    std::string name;
    std::string bundleID; // the desktop entry's id
    std::int32_t pid = 0;
    std::optional<std::string> iconPath; // the desktop entry file
    std::uint64_t startTicks = 0;        // guards quit against a reused pid
    friend bool operator==(const RunningAppItem&, const RunningAppItem&) = default;
};

} // namespace ovra
