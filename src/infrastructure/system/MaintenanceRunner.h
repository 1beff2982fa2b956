#pragma once
// Runs one user maintenance task as a child process with a time-out.
#include "common/ChildProcess.h"
#include "common/Expected.h"
#include "infrastructure/system/UserMaintenanceTask.h"

#include <functional>

namespace ovra {

class MaintenanceRunner {
public:
    using CommandRunner = std::function<ChildResult(const std::vector<std::string>&, const ChildOptions&)>;
    // Whether a program name is found in PATH; empty: the process's PATH.
    using ToolLookup = std::function<bool(const std::string&)>;
    explicit MaintenanceRunner(CommandRunner run = {}, ToolLookup lookup = {});

    // Whether this system has the task's tool: false for a task with no counterpart here and
    // for one whose program is not installed.
    bool isAvailable(UserMaintenanceTask task) const;

    // Fails with "退出码 N", "超时" or why the command could not run; never throws. Blocks; call
    // it off the GUI thread.
    Expected<void> runNow(UserMaintenanceTask task) const;

private:
    CommandRunner run_;
    ToolLookup lookup_;
};

} // namespace ovra
