#pragma once
// Whether the app may read the user's files. Linux has no per-app grant for this: access counts
// as granted unless the home folder's top level cannot be listed.
#include <filesystem>

namespace ovra {

class PermissionsManager {
public:
    PermissionsManager(); // the current user's home folder
    explicit PermissionsManager(std::filesystem::path home) : home_(std::move(home)) {}

    // Synchronous, no side effects, any thread.
    bool hasFullDiskAccess() const;
    // There is no settings pane to open here; logs that and returns.
    void openFullDiskAccessSettings() const;

private:
    std::filesystem::path home_;
};

} // namespace ovra
