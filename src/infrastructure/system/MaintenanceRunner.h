#pragma once
// Runs one user maintenance task as a child process with a time-out.
#include "common/ChildProcess.h"
#include "common/Expected.h"
#include "infrastructure/system/UserMaintenanceTask.h"

#include <filesystem>
#include <functional>

namespace ovra {

class MaintenanceRunner {
public:
    using CommandRunner = std::function<ChildResult(const std::vector<std::string>&, const ChildOptions&)>;
    // Whether a program name is found in PATH; empty: the process's PATH.
    using ToolLookup = std::function<bool(const std::string&)>;
    // For this user's home and desktop session.
    explicit MaintenanceRunner(CommandRunner run = {}, ToolLookup lookup = {});
    MaintenanceRunner(CommandRunner run, ToolLookup lookup, std::filesystem::path home, DesktopKind desktop);

    // Whether this system has the task's tool: false for a task with no counterpart on this
    // desktop and for one whose program is not installed. The thumbnail cache can always be
    // cleared.
    bool isAvailable(UserMaintenanceTask task) const;

    // Fails with "退出码 N", "超时" or why the command could not run; never throws. Blocks; call
    // it off the GUI thread. The thumbnail task empties the thumbnail cache of the home
    // ($XDG_CACHE_HOME/thumbnails and ~/.cache/thumbnails) itself, never following a link.
    Expected<void> runNow(UserMaintenanceTask task) const;

private:
    Expected<void> clearThumbnails() const;

    CommandRunner run_;
    ToolLookup lookup_;
    std::filesystem::path home_;
    DesktopKind desktop_;
};

} // namespace ovra
