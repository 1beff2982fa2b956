#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace ovra {

// One installed application: an app bundle, a desktop entry of the user's, an AppImage or a
// Flatpak installed for the user.
struct InstalledApp {
    std::string id; // the path of `url`
    std::string name;
    std::string bundleID; // the path when the app declares no identifier
    std::filesystem::path url;
    std::int64_t size = 0;
    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

} // namespace ovra
