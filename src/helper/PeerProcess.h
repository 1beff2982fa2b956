#pragma once
// The process at the other end of an accepted connection, pinned when it is accepted: its
// pid and uid from SO_PEERCRED, a pidfd (from the socket itself where the kernel offers
// SO_PEERPIDFD, else pidfd_open) and its start time. A recycled pid can never pass for the
// peer: every later question is answered only while the pidfd's process is still running
// and still has the start time recorded at accept. Any thread.
#include "common/OwnedFd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace ovra {

class PeerProcess {
public:
    // Nothing when the peer cannot be pinned (gone already, no pidfd support): fail closed.
    static std::optional<PeerProcess> pin(int socketFD, const std::filesystem::path& root = "/");

    pid_t pid() const { return pid_; }
    uid_t uid() const { return uid_; }
    // Clock ticks since boot, field 22 of /proc/<pid>/stat; what polkit takes as start-time.
    std::uint64_t startTime() const { return startTime_; }

    // The pinned process still runs, and the pid still names it.
    bool stillRunning() const;

    // Field 22 of a /proc/<pid>/stat text, split after the last ")" so a command name with
    // spaces or parentheses cannot shift the fields.
    static std::optional<std::uint64_t> startTimeFromStat(std::string_view statText);
    static std::optional<std::uint64_t> startTimeOf(pid_t pid, const std::filesystem::path& root = "/");

private:
    PeerProcess(OwnedFd pidfd, pid_t pid, uid_t uid, std::uint64_t startTime, std::filesystem::path root);
    bool pidfdAlive() const;

    OwnedFd pidfd_;
    pid_t pid_ = 0;
    uid_t uid_ = 0;
    std::uint64_t startTime_ = 0;
    std::filesystem::path root_;
};

} // namespace ovra
