#pragma once
// Startup items and running apps as the optimisation page lists them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ovra {

// How an item is started: a launchd property list, an XDG autostart entry or a systemd user unit.
enum class LaunchItemKind { launchd, autostart, systemdUser };

struct LaunchAgentItem {
    std::string id; // full path of the file
    std::string label;
    std::filesystem::path url;
    bool isSystem = false;
    bool isEnabled = true;
    LaunchItemKind kind = LaunchItemKind::launchd;
    friend bool operator==(const LaunchAgentItem&, const LaunchAgentItem&) = default;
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
