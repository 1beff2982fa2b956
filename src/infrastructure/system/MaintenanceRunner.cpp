/*
 * Carries out a maintenance task in one of two ways: the thumbnail cache is emptied in this
 * process, and other tasks become a command looked up for the desktop and run through run_.
 * isAvailable() and runNow() use the same command table, where an empty executable means that the
 * desktop has no such tool. The runner and the lookup can be injected; empty ones are replaced in
 * the constructor.
 */
#include "infrastructure/system/MaintenanceRunner.h"

#include "common/Format.h"
#include "common/OwnedFd.h"
#include "common/Paths.h"
#include "design/locale/Localization.h"
#include "platform/files/ParentFolder.h"
#include "shared/XdgUserDirs.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace ovra {

namespace {

bool foundInPath(const std::string& program) {
    if (program.empty()) return false;
    // A name with a slash is a path already, so PATH is not searched.
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    // An unset PATH and an empty one both fall back to the standard folders.
    std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Without a further colon the rest becomes empty and ends the loop: "/usr/bin:/bin" is
        // tried as two folders.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') continue; // never the working folder
        const std::string candidate = std::string(folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

} // namespace

MaintenanceRunner::MaintenanceRunner(CommandRunner run, ToolLookup lookup)
    : MaintenanceRunner(std::move(run), std::move(lookup), homeFolder(), DesktopSession::current()) {}

MaintenanceRunner::MaintenanceRunner(CommandRunner run, ToolLookup lookup, std::filesystem::path home, DesktopKind desktop)
    : run_(std::move(run)), lookup_(std::move(lookup)), home_(std::move(home)), desktop_(desktop) {
    // Calling an empty std::function throws, so both members are filled before a method can use
    // them.
    if (!run_) run_ = [](const auto& argv, const auto& options) { return runChild(argv, options); };
    if (!lookup_) lookup_ = foundInPath;
}

bool MaintenanceRunner::isAvailable(UserMaintenanceTask task) const {
    if (task == UserMaintenanceTask::clearThumbnails) return true;
    const MaintenanceCommand command = UserMaintenanceTasks::command(task, desktop_);
    return !command.executable.empty() && lookup_(command.executable);
}

Expected<void> MaintenanceRunner::clearThumbnails() const {
    // The cache folder is reached with the links of its path resolved (a cache on another
    // disk is the user's setup); "thumbnails" itself is opened without following a link, and
    // everything below it is removed through descriptors the same way.
    std::vector<std::filesystem::path> caches{resolvingSymlinks(XdgUserDirs::cacheHomeFor(home_)),
                                              resolvingSymlinks(standardized(home_) / ".cache")};
    // std::unique drops equal neighbours, which is enough for two entries: when both resolve to
    // the same folder, it is emptied once.
    caches.erase(std::unique(caches.begin(), caches.end()), caches.end());
    for (const auto& cache : caches) {
        std::error_code error;
        const OwnedFd folder = ParentFolder::openFolder(cache, error);
        if (!folder) {
            if (error == std::errc::no_such_file_or_directory) continue; // no cache: nothing to clear
            return DomainError{error.message()};
        }
        // A cache without a "thumbnails" folder counts as cleared; another error ends the task
        // before the next cache is tried.
        if (auto e = emptyFolderAt(folder.get(), "thumbnails"); e && e != std::errc::no_such_file_or_directory)
            return DomainError{e.message()};
    }
    return {};
}

Expected<void> MaintenanceRunner::runNow(UserMaintenanceTask task) const {
    if (task == UserMaintenanceTask::clearThumbnails) return clearThumbnails();
    const MaintenanceCommand command = UserMaintenanceTasks::command(task, desktop_);
    if (command.executable.empty()) return DomainError{"此系统上没有对应的工具"};
    std::vector<std::string> argv{command.executable};
    argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
    ChildOptions options;
    options.timeout = std::chrono::minutes(5);
    options.outputCap = 64 * 1024;
    const ChildResult result = run_(argv, options);
    // Checked first, because a child that never started has no exit code to report.
    if (!result.started) return DomainError{result.error};
    if (result.succeeded()) return {};
    // Asked before the exit code, so a child ended for running too long is reported as a time-out
    // and not by a number.
    if (result.timedOut) return DomainError{"超时"};
    // A child ended by a signal gets the shell's form of the code: signal 9 gives 137.
    return DomainError{oLocF("退出码 %d", result.signal != 0 ? 128 + result.signal : result.exitCode)};
}

} // namespace ovra
