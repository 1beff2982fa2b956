#pragma once
// Walks and lists folders with the POSIX calls, never following a symbolic link and never
// converting names: Linux file names are bytes, and they come back exactly as stored.
#include "platform/files/FileStatus.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <system_error>
#include <vector>

namespace ovra {

struct WalkEntry {
    const std::filesystem::path& path;
    const FileStatus& status;
    int depth; // 1 for the root's own children
};

enum class WalkAction { proceed, skipChildren, stop };

struct WalkOptions {
    // Folders on another device than the root (mount points) are visited but not entered.
    bool stayOnDevice = true;
    // Checked before every entry; a stop request ends the walk like WalkAction::stop.
    std::stop_token stop;
};

// Pre-order walk of everything below `root` (the root itself is not visited). Entries come in
// the order the folder gives them; a folder is entered right after it is visited unless the
// visitor answers skipChildren. Unreadable folders and entries are left out and the walk goes
// on. Holds at most one folder open at a time. Returns false when stopped early.
// Runs on the caller's thread.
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
