#pragma once
// The daemon's fixed command for each maintenance task on Linux. Commands never come from
// the client: the client names a task, the table decides what runs.
#include "shared/HelperProtocol.h"
#include "shared/MaintenanceTask.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ovra {

// One child run: absolute executable, arguments, a time-out. Output of both streams is
// drained while waiting and returned as one text (absent when it is not UTF-8).
struct CommandRun {
    std::string executable;
    std::vector<std::string> arguments;
    std::chrono::milliseconds timeout{30'000};
};

using MaintenanceAction = std::function<MaintenanceReply()>;
using MaintenanceCommandTable = std::map<MaintenanceTask::Value, MaintenanceAction>;

struct MaintenanceCommands {
    // The longest time any command of the production table may run.
    static constexpr std::chrono::seconds longestCommand{900};

    // freeMemory: sync, then "3" into <root>/proc/sys/vm/drop_caches; flushDNS: resolvectl
    // flush-caches; rebuildSearchIndex: updatedb; deleteLocalSnapshots: snapper (each tool found
    // below <root>). A missing tool is a clear "unsupported" failure.
    static MaintenanceCommandTable linuxTable(const std::filesystem::path& root = "/");

    // Runs one command with a minimal environment and no shell.
    static MaintenanceReply run(const CommandRun& command);
    // The first of `candidates` that is an executable file, or empty.
    static std::string findExecutable(const std::vector<std::string>& candidates, const std::filesystem::path& root = "/");
};

} // namespace ovra
