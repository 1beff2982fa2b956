#include "helper/HelperService.h"

#include "common/LogText.h"
#include "common/Paths.h"
#include "shared/OvraHelperSecurity.h"

#include <cerrno>

namespace ovra {

HelperService::HelperService() : HelperService(OvraHelperSecurity::deletableRoots(), MaintenanceCommands::linuxTable()) {}

HelperService::HelperService(std::vector<std::string> deletableRoots, MaintenanceCommandTable commands)
    : safety_(), remover_(std::move(deletableRoots)), commands_(std::move(commands)) {}

const Logger& HelperService::log() {
    static const Logger logger(std::string(OvraHelperServiceName), "helper");
    return logger;
}

namespace {

// At most this much of a path goes into the log; the logger escapes what it is given.
std::string shownPath(std::string_view path) {
    constexpr std::size_t shown = 256;
    if (path.size() <= shown) return std::string(path);
    return std::string(path.substr(0, shown)) + "…(" + std::to_string(path.size()) + " bytes)";
}

} // namespace

RemoveProtectedReply HelperService::removeProtected(const std::vector<std::string>& paths,
                                                    const HelperRequestOrigin& origin) const {
    // One summary per request, not a line per path: a request full of junk paths cannot push
    // the real entries out of the size-capped log. The first refusals are named with reasons.
    RemoveProtectedReply reply;
    if (paths.empty()) return reply; // nothing asked, nothing done: nothing to log
    std::size_t removed = 0, refused = 0;
    std::vector<std::pair<std::string, std::string>> firstRefusals; // path, reason
    const auto refuse = [&](const std::string& received, std::string_view path, std::string reason) {
        if (firstRefusals.size() < firstRefusalsLogged) firstRefusals.emplace_back(shownPath(path), std::move(reason));
        ++refused;
        reply.failed.push_back(received);
    };
    for (const auto& received : paths) {
        // A NUL or control character has no place in a path to remove; the C calls would
        // cut the name at a NUL ("/var/log/..\0" would name /var). Refused before any check.
        if (LogText::hasControlCharacter(received)) {
            refuse(received, received, "含控制字符");
            continue;
        }
        if (received.empty() || received.front() != '/') {
            refuse(received, received, "非绝对路径");
            continue;
        }
        // A trailing "/" claims a folder; the check below is made on the standardized path
        // without it, and the removal then takes a folder only.
        const bool folderOnly = received.size() > 1 && received.back() == '/';
        const std::string path = standardized(received).native();
        if (!remover_.isUnderDeletableRoot(path)) {
            refuse(received, path, "白名单外路径");
            continue;
        }
        if (auto reason = safety_.denyReasonForResolvedComponents(pathComponents(path))) {
            refuse(received, path, "受保护路径: " + *reason);
            continue;
        }
        const std::int64_t size = allocatedSize(path);
        if (remover_.safeRemove(path, folderOnly)) {
            reply.freed += size;
            ++removed;
        } else {
            refuse(received, path, errno == ENOTDIR && folderOnly ? "以 / 结尾但不是文件夹" : "删除失败/被拒");
        }
    }
    // Nothing removed: counted as a refusal, named by its first reason; only the first of an
    // interval is written in full.
    if (!removed && origin.refusals &&
        !origin.refusals->count("删除请求未删除任何项: " + firstRefusals.front().second, origin.peer))
        return reply;
    for (const auto& [path, reason] : firstRefusals) log().error("拒绝: %{public}s — %{public}s", {path, reason});
    log().log(
        refused ? LogLevel::error : LogLevel::info, "删除请求: %d 项, 已删除 %d 项 (%lld bytes), 拒绝或失败 %d 项",
        {static_cast<long long>(paths.size()), static_cast<long long>(removed), reply.freed, static_cast<long long>(refused)});
    return reply;
}

MaintenanceReply HelperService::runMaintenance(const std::string& rawTask) const {
    const auto task = MaintenanceTask::fromRawValue(rawTask);
    const auto command = task ? commands_.find(task->value()) : commands_.end();
    if (!task || command == commands_.end()) {
        log().error("runMaintenance 收到未知任务: %{public}s", {shownPath(rawTask)});
        return {false, std::string(OvraHelperUnknownTaskMessage)};
    }
    log().info("执行维护任务: %{public}s", {std::string(task->rawValue())});
    return command->second();
}

HelperReply HelperService::handle(const HelperRequest& request, const HelperRequestOrigin& origin) const {
    switch (request.operation) {
    case HelperRequest::Operation::removeProtected: return removeProtected(request.paths, origin);
    case HelperRequest::Operation::runMaintenance: return runMaintenance(request.task);
    case HelperRequest::Operation::version: return VersionReply{version()};
    }
    return HelperErrorReply{"unknown operation"};
}

} // namespace ovra
