#include "infrastructure/system/MaintenanceRunner.h"

#include "common/Format.h"
#include "design/core/Localization.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace ovra {

namespace {

bool foundInPath(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') continue; // never the working folder
        const std::string candidate = std::string(folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

} // namespace

MaintenanceRunner::MaintenanceRunner(CommandRunner run, ToolLookup lookup) : run_(std::move(run)), lookup_(std::move(lookup)) {
    if (!run_) run_ = [](const auto& argv, const auto& options) { return runChild(argv, options); };
    if (!lookup_) lookup_ = foundInPath;
}

bool MaintenanceRunner::isAvailable(UserMaintenanceTask task) const {
    const MaintenanceCommand command = UserMaintenanceTasks::command(task);
    return !command.executable.empty() && lookup_(command.executable);
}

Expected<void> MaintenanceRunner::runNow(UserMaintenanceTask task) const {
    const MaintenanceCommand command = UserMaintenanceTasks::command(task);
    if (command.executable.empty()) return DomainError{"此系统上没有对应的工具"};
    std::vector<std::string> argv{command.executable};
    argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
    ChildOptions options;
    options.timeout = std::chrono::minutes(5);
    options.outputCap = 64 * 1024;
    const ChildResult result = run_(argv, options);
    if (!result.started) return DomainError{result.error};
    if (result.succeeded()) return {};
    if (result.timedOut) return DomainError{"超时"};
    return DomainError{oLocF("退出码 %d", result.signal != 0 ? 128 + result.signal : result.exitCode)};
}

} // namespace ovra
