#pragma once
// Maintenance jobs that run with the user's own rights, each one fixed command line.
#include "platform/desktop/DesktopSession.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovra {

enum class UserMaintenanceTask {
    clearThumbnails,
    flushFontCache,
    flushDNS,
    updateDesktopDatabase,
    restartFileManager,
    restartPanel
};

struct MaintenanceCommand {
    std::string executable; // a program name looked up in PATH; empty when this system has no such job
    std::vector<std::string> arguments;
};

namespace UserMaintenanceTasks {
const std::vector<UserMaintenanceTask>& allCases();
std::string_view rawValue(UserMaintenanceTask task);
std::optional<UserMaintenanceTask> fromRawValue(std::string_view raw);
std::string_view title(UserMaintenanceTask task);
std::string_view detail(UserMaintenanceTask task);
std::string_view systemImage(UserMaintenanceTask task);
// The task's command on the given desktop; the thumbnail cache is cleared by the runner
// itself and has none.
MaintenanceCommand command(UserMaintenanceTask task, DesktopKind desktop);
} // namespace UserMaintenanceTasks

} // namespace ovra
