#pragma once
// Runs one user maintenance task as a child process with a time-out.
#include "common/ChildProcess.h"
#include "infrastructure/system/UserMaintenanceTask.h"


#include <functional>

namespace ovra {

class MaintenanceRunner {
public:
    using CommandRunner = std::function<ChildResult(const std::vector<std::string>&, const ChildOptions&)>;
    explicit MaintenanceRunner(CommandRunner run = {});

    // (success, "完成" / "退出码 N" / why the command could not run); never throws. Blocks; call
    // it off the GUI thread.
    std::pair<bool, std::string> runNow(UserMaintenanceTask task) const;

private:
    CommandRunner run_;
};

} // namespace ovra
