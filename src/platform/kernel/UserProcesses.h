#pragma once
// The current user's processes from /proc (injectable root), and a quit request that cannot
// hit a process that took over a reused identifier.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace ovra {

struct UserProcess {
    int pid = 0;
    int parentPid = 0;
    std::uint64_t startTicks = 0;       // start time since boot; with pid, identifies the process
    std::string executableName;         // file name of /proc/<pid>/exe, " (deleted)" dropped
    std::string commandName;            // file name of the first command-line word
    std::vector<std::string> arguments; // the command-line words after the first
    int sessionId = 0;
    std::string flatpakId; // FLATPAK_ID of a sandboxed app, else empty
};

class UserProcesses {
public:
    explicit UserProcesses(std::filesystem::path root = "/", uid_t uid = ::getuid());

    // Ascending identifiers; processes of other users and ones that ended meanwhile are left out.
    std::vector<UserProcess> list() const;
    std::optional<UserProcess> read(int pid) const;

    // Sends SIGTERM when the process still has this start time and belongs to the user.
    // The process is pinned with a pidfd first, so an identifier reused meanwhile is never hit.
    bool terminate(int pid, std::uint64_t startTicks) const;

    static std::optional<std::pair<int, std::uint64_t>> parseStat(std::string_view text); // parent, start

private:
    std::filesystem::path root_;
    uid_t uid_;
};

} // namespace ovra
