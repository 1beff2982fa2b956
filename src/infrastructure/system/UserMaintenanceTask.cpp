#include "infrastructure/system/UserMaintenanceTask.h"

#include "common/Paths.h"

#include <array>
#include <cstdlib>

namespace ovra::UserMaintenanceTasks {
namespace {

struct Row {
    UserMaintenanceTask task;
    std::string_view raw, title, detail, image;
};

constexpr std::array<Row, 6> kRows{{
    {UserMaintenanceTask::flushQuickLook, "flushQuickLook", "清理「快速查看」缓存", "qlmanage -r cache，解决预览异常。", "eye"},
    {UserMaintenanceTask::flushFontCache, "flushFontCache", "清理用户字体缓存", "atsutil，修复字体显示问题。", "textformat"},
    {UserMaintenanceTask::flushDNS, "flushDNS", "刷新 DNS 缓存", "dscacheutil，解决网络解析异常。", "network"},
    {UserMaintenanceTask::rebuildLaunchServices, "rebuildLaunchServices", "重建「打开方式」数据库",
     "去除右键「打开方式」里的重复项。", "arrow.triangle.2.circlepath"},
    {UserMaintenanceTask::restartFinder, "restartFinder", "重启访达", "killall Finder，刷新文件浏览。", "macwindow"},
    {UserMaintenanceTask::restartDock, "restartDock", "重启程序坞", "killall Dock，刷新程序坞与触发角。", "dock.rectangle"},
}};

const Row& row(UserMaintenanceTask task) { return kRows[static_cast<std::size_t>(task)]; }

std::string userApplications() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path data = xdg && *xdg == '/' ? std::filesystem::path(xdg) : homeFolder() / ".local/share";
    return (data / "applications").string();
}

} // namespace

const std::vector<UserMaintenanceTask>& allCases() {
    static const std::vector<UserMaintenanceTask> cases{
        UserMaintenanceTask::flushQuickLook,        UserMaintenanceTask::flushFontCache, UserMaintenanceTask::flushDNS,
        UserMaintenanceTask::rebuildLaunchServices, UserMaintenanceTask::restartFinder,  UserMaintenanceTask::restartDock};
    return cases;
}

std::string_view rawValue(UserMaintenanceTask task) { return row(task).raw; }
std::string_view title(UserMaintenanceTask task) { return row(task).title; }
std::string_view detail(UserMaintenanceTask task) { return row(task).detail; }
std::string_view systemImage(UserMaintenanceTask task) { return row(task).image; }

std::optional<UserMaintenanceTask> fromRawValue(std::string_view raw) {
    for (const auto& r : kRows)
        if (r.raw == raw) return r.task;
    return std::nullopt;
}

// The desktop's counterparts; a job with no counterpart has no command.
MaintenanceCommand command(UserMaintenanceTask task, DesktopKind desktop) {
    auto fromDesktop = [](DesktopCommand c) { return MaintenanceCommand{std::move(c.executable), std::move(c.arguments)}; };
    switch (task) {
    case UserMaintenanceTask::flushQuickLook: return {};
    case UserMaintenanceTask::flushFontCache: return {"fc-cache", {"-f"}};
    case UserMaintenanceTask::flushDNS: return {"resolvectl", {"flush-caches"}};
    case UserMaintenanceTask::rebuildLaunchServices: return {"update-desktop-database", {userApplications()}};
    case UserMaintenanceTask::restartFinder: return fromDesktop(DesktopSession::fileManagerRestart(desktop));
    case UserMaintenanceTask::restartDock: return fromDesktop(DesktopSession::panelRestart(desktop));
    }
    return {};
}

} // namespace ovra::UserMaintenanceTasks
