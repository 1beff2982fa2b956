#include "helper/HelperService.h"

#include "common/Paths.h"
#include "shared/HelperLogText.h"
#include "shared/OvraHelperSecurity.h"

namespace ovra {

HelperService::HelperService() : HelperService(OvraHelperSecurity::deletableRoots(), MaintenanceCommands::linuxTable()) {}

HelperService::HelperService(std::vector<std::string> deletableRoots, MaintenanceCommandTable commands)
    : safety_(), remover_(std::move(deletableRoots)), commands_(std::move(commands)) {}

const Logger& HelperService::log() {
    static const Logger logger(std::string(OvraHelperMachServiceName), "helper");
    return logger;
}

RemoveProtectedReply HelperService::removeProtected(const std::vector<std::string>& paths) const {
    RemoveProtectedReply reply;
    const auto field = [](std::string_view text) { return HelperLogText::escaped(text); };
    for (const auto& received : paths) {
        // A NUL or control character has no place in a path to remove; the C calls would
        // cut the name at a NUL ("/var/log/..\0" would name /var). Refused before any check.
        if (HelperLogText::hasControlCharacter(received)) {
            log().error("拒绝含控制字符的路径: %{public}s", {field(received)});
            reply.failed.push_back(received);
            continue;
        }
        if (received.empty() || received.front() != '/') {
            log().error("拒绝非绝对路径: %{public}s", {field(received)});
            reply.failed.push_back(received);
            continue;
        }
        const std::string path = standardized(received).native();
        if (!remover_.isUnderDeletableRoot(path)) {
            log().error("拒绝白名单外路径: %{public}s", {field(path)});
            reply.failed.push_back(received);
            continue;
        }
        if (auto reason = safety_.denyReasonForResolvedComponents(pathComponents(path))) {
            log().error("拒绝受保护路径: %{public}s — %{public}s", {field(path), *reason});
            reply.failed.push_back(received);
            continue;
        }
        const std::int64_t size = allocatedSize(path);
        if (remover_.safeRemove(path)) {
            reply.freed += size;
            log().info("已删除: %{public}s (%lld bytes)", {field(path), size});
        } else {
            log().error("删除失败/被拒: %{public}s", {field(path)});
            reply.failed.push_back(received);
        }
    }
    return reply;
}

MaintenanceReply HelperService::runMaintenance(const std::string& rawTask) const {
    const auto task = MaintenanceTask::fromRawValue(rawTask);
    const auto command = task ? commands_.find(task->value()) : commands_.end();
    if (!task || command == commands_.end()) {
        log().error("runMaintenance 收到未知任务: %{public}s", {HelperLogText::escaped(rawTask)});
        return {false, std::string("未知任务")};
    }
    log().info("执行维护任务: %{public}s", {std::string(task->rawValue())});
    return command->second();
}

HelperReply HelperService::handle(const HelperRequest& request) const {
    switch (request.operation) {
    case HelperRequest::Operation::removeProtected: return removeProtected(request.paths);
    case HelperRequest::Operation::runMaintenance: return runMaintenance(request.task);
    case HelperRequest::Operation::version: return VersionReply{version()};
    }
    return HelperErrorReply{"unknown operation"};
}

} // namespace ovra
