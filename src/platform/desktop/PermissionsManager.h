#pragma once
// Whether the app may read the user's files. Linux has no per-app grant for this: access counts
// as granted unless the home folder's top level cannot be listed, and what grants it is the home
// folder's own permissions, so "opening the settings" shows that folder in the file manager.
#include <filesystem>
#include <functional>

namespace ovra {

class PermissionsManager {
public:
    // Shows a file or folder to the user (selected in the desktop's file manager).
    using Reveal = std::function<void(const std::filesystem::path&)>;

    PermissionsManager(); // the current user's home folder
    // An empty `reveal` means the desktop's file manager.
    explicit PermissionsManager(std::filesystem::path home, Reveal reveal = {});

    // Synchronous, no side effects, any thread.
    bool hasFullDiskAccess() const;
    // Shows the home folder, whose permissions decide the access, selected in the file manager;
    // returns at once and reports nothing. GUI thread.
    void openFullDiskAccessSettings() const;

private:
    std::filesystem::path home_;
    Reveal reveal_;
};

} // namespace ovra
