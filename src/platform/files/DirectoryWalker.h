#pragma once
// Walks and lists folders with the POSIX calls, never following a symbolic link and never
// converting names: Linux file names are bytes, and they come back exactly as stored.
#include "platform/files/FileStatus.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovra {

// One entry as the walk meets it. `folder` and `name` are valid during the visit only; the
// entry's path is built only when asked for, so a visit costs the same at any depth.
struct WalkEntry {
    std::string_view folder; // the path of the folder holding the entry, as the walk built it
    std::string_view name;   // the entry's own name, exactly as stored
    const FileStatus& status;
    int depth; // 1 for the root's own children

    // folder + "/" + name (no second "/" after a folder ending in one).
    std::filesystem::path path() const {
        std::string text;
        pathInto(text);
        return std::filesystem::path(std::move(text));
    }
    void pathInto(std::string& out) const {
        out.assign(folder);
        if (!out.empty() && out.back() != '/') out.push_back('/');
        out.append(name);
    }
};

// The most folders a walk holds open at once (see walkDirectory).
inline constexpr std::size_t walkHeldFolders = 32;

enum class WalkAction { proceed, skipChildren, stop };

struct WalkOptions {
    // Folders on another device than the root (mount points) are visited but not entered.
    bool stayOnDevice = true;
    // Checked before every entry; a stop request ends the walk like WalkAction::stop.
    std::stop_token stop;
    // The most folders held open at once (0: every folder is opened by its path).
    std::size_t heldFolders = walkHeldFolders;
};

// Pre-order walk of everything below `root` (the root itself is not visited). A folder's
// entries that are not folders come first, then its folders, each kind in the order the folder
// gives them, so a folder's files are visited one after another; a folder is entered right
// after it is visited unless the visitor answers skipChildren. Unreadable folders and entries
// are left out and the walk goes on. A folder is entered through its parent's descriptor
// (openat, no link followed at any step), so the cost of an entry does not grow with its
// depth. A folder stays open only while folders inside it remain to be entered, and never more
// than options.heldFolders at once: below those, a folder is opened by its path (without
// following a link at its last step). Returns false when stopped early. Runs on the caller's thread.
bool walkDirectory(const std::filesystem::path& root, const WalkOptions& options,
                   const std::function<WalkAction(const WalkEntry&)>& visitor);

// The folder's direct children in the order the platform returns them, hidden ones included.
// An unreadable or missing folder gives an empty list and sets `error`.
std::vector<std::filesystem::path> listDirectory(const std::filesystem::path& folder, std::error_code& error);

// The direct children with their lstat status in one pass (fstatat on the open folder).
struct DirectoryChild {
    std::filesystem::path path;
    FileStatus status;
};
std::vector<DirectoryChild> listDirectoryWithStatus(const std::filesystem::path& folder, std::error_code& error);

} // namespace ovra
