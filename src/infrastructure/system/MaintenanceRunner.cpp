#include "infrastructure/system/MaintenanceRunner.h"

#include "common/Format.h"


namespace ovra {

MaintenanceRunner::MaintenanceRunner(CommandRunner run) : run_(std::move(run)) {
    if (!run_) run_ = [](const auto& argv, const auto& options) { return runChild(argv, options); };
}

std::pair<bool, std::string> MaintenanceRunner::runNow(UserMaintenanceTask task) const {
    const MaintenanceCommand command = UserMaintenanceTasks::command(task);
    if (command.executable.empty()) return {false, "此系统上没有对应的工具"};
    std::vector<std::string> argv{command.executable};
    argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
    ChildOptions options;
    options.timeout = std::chrono::minutes(5);
    options.outputCap = 64 * 1024;
    const ChildResult result = run_(argv, options);
    if (!result.started) return {false, result.error};
    if (result.succeeded()) return {true, "完成"};
    if (result.timedOut) return {false, "超时"};
    return {false, "退出码 " + formatInt(result.signal != 0 ? 128 + result.signal : result.exitCode)};
}


} // namespace ovra
