/*
 * Describes a fixed set of maintenance jobs for the user's session and gives the command line that
 * performs each one. Texts and image names come from one constant table indexed by the task's
 * value, while command() chooses the program, asking DesktopSession for the restarts that depend
 * on the desktop. Nothing is executed here: callers receive the executable and its arguments.
 */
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

// The rows must stand in the order of the enumerators' values, because row() indexes by value and
// does not compare the `task` field.
constexpr std::array<Row, 6> kRows{{
    {UserMaintenanceTask::clearThumbnails, "clearThumbnails", "清理缩略图缓存", "删除 ~/.cache/thumbnails，解决预览异常。",
     "eye"},
    {UserMaintenanceTask::flushFontCache, "flushFontCache", "清理用户字体缓存", "fc-cache -f，修复字体显示问题。", "textformat"},
    {UserMaintenanceTask::flushDNS, "flushDNS", "刷新 DNS 缓存", "resolvectl flush-caches，解决网络解析异常。", "network"},
    {UserMaintenanceTask::updateDesktopDatabase, "updateDesktopDatabase", "重建「打开方式」数据库",
     "去除右键「打开方式」里的重复项。", "arrow.triangle.2.circlepath"},
    {UserMaintenanceTask::restartFileManager, "restartFileManager", "重启文件管理器", "退出并重启文件管理器，刷新文件浏览。",
     "macwindow"},
    {UserMaintenanceTask::restartPanel, "restartPanel", "重启面板", "重启桌面面板，刷新任务栏与托盘。", "dock.rectangle"},
}};

// There is no range check: a value of 6 or more would read past the table.
const Row& row(UserMaintenanceTask task) { return kRows[static_cast<std::size_t>(task)]; }

std::string userApplications() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path data = xdg && *xdg == '/' ? std::filesystem::path(xdg) : homeFolder() / ".local/share";
    return (data / "applications").string();
}

} // namespace

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const std::vector<UserMaintenanceTask>& allCases() {
    static const std::vector<UserMaintenanceTask> cases{
        UserMaintenanceTask::clearThumbnails,       UserMaintenanceTask::flushFontCache,     UserMaintenanceTask::flushDNS,
        UserMaintenanceTask::updateDesktopDatabase, UserMaintenanceTask::restartFileManager, UserMaintenanceTask::restartPanel};
    return cases;
}

std::string_view rawValue(UserMaintenanceTask task) { return row(task).raw; }
std::string_view title(UserMaintenanceTask task) { return row(task).title; }
std::string_view detail(UserMaintenanceTask task) { return row(task).detail; }
std::string_view systemImage(UserMaintenanceTask task) { return row(task).image; }

// The match is exact, including case; unknown text gives nothing instead of a default task.
std::optional<UserMaintenanceTask> fromRawValue(std::string_view raw) {
    for (const auto& r : kRows)
        if (r.raw == raw) return r.task;
    return std::nullopt;
}

// The desktop's counterparts; a job with no counterpart has no command.
MaintenanceCommand command(UserMaintenanceTask task, DesktopKind desktop) {
    auto fromDesktop = [](DesktopCommand c) { return MaintenanceCommand{std::move(c.executable), std::move(c.arguments)}; };
    switch (task) {
    // The empty command means there is no program to run for this job.
    case UserMaintenanceTask::clearThumbnails: return {};
    case UserMaintenanceTask::flushFontCache: return {"fc-cache", {"-f"}};
    case UserMaintenanceTask::flushDNS: return {"resolvectl", {"flush-caches"}};
    case UserMaintenanceTask::updateDesktopDatabase: return {"update-desktop-database", {userApplications()}};
    case UserMaintenanceTask::restartFileManager: return fromDesktop(DesktopSession::fileManagerRestart(desktop));
    case UserMaintenanceTask::restartPanel: return fromDesktop(DesktopSession::panelRestart(desktop));
    }
    // Reached only by a value outside the enumerators handled above.
    return {};
}

} // namespace ovra::UserMaintenanceTasks
