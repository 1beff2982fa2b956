#pragma once
// Startup items (property-list folders, XDG autostart, systemd user units) switched by renaming the
// file, and the user's running desktop apps with a quit request.
#include "common/ChildProcess.h"
#include "common/Expected.h"
#include "infrastructure/system/StartupItem.h"
#include "platform/kernel/UserProcesses.h"

#include <functional>
#include <vector>

namespace ovra {

struct StartupFolder {
    std::filesystem::path folder;
    bool isSystem = false;
    StartupItemKind kind = StartupItemKind::propertyList;
};

class OptimizationService {
public:
    using CommandRunner = std::function<ChildResult(const std::vector<std::string>&, const ChildOptions&)>;

    struct ToggleResult {
        std::optional<std::filesystem::path> url;
        std::optional<std::string> warning;
        friend bool operator==(const ToggleResult&, const ToggleResult&) = default;
    };

    struct Sources {
        std::vector<StartupFolder> startupFolders;
        std::vector<std::filesystem::path> applicationFolders;
        std::filesystem::path root = "/"; // where /proc is read below
        CommandRunner run;
    };
    // The user's folders below `home`, the system's (and /proc) below `systemRoot`.
    static Sources defaultSources(const std::filesystem::path& home, const std::filesystem::path& systemRoot = "/");

    explicit OptimizationService(const std::filesystem::path& home);
    explicit OptimizationService(Sources sources);

    std::vector<StartupItem> startupItems() const;
    // Blocks; call it off the GUI thread.
    ToggleResult setEnabledNow(const StartupItem& item, bool enabled) const;

    std::vector<RunningAppItem> runningApps() const;
    // Asks the app to quit (SIGTERM); nothing when the process is gone or is another one now.
    void quit(std::int32_t pid, std::uint64_t startTicks) const;
    void reveal(const std::filesystem::path& file) const;

    // The tool's trimmed output; on failure, that output or why the tool could not run.
    Expected<std::string> runTool(const std::vector<std::string>& argv) const;

private:
    Expected<void> stopJob(const StartupItem& item) const;
    Expected<void> startJob(const StartupItem& item) const;

    Sources sources_;
};

} // namespace ovra
