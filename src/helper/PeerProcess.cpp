/*
 * Identifies the process behind a Unix socket and later tells whether it is still the same one.
 * Pinning takes the credentials, then a pidfd, then the start time, and last probes the pidfd; a
 * failure at any step gives no peer. The later check compares a fresh start time with the stored
 * one. The root path only moves where the stat file is read, while the pidfd calls go to the
 * running kernel.
 */
#include "helper/PeerProcess.h"

#include "common/Format.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
// For system headers that lack the name. A kernel without the option fails the getsockopt call,
// and pidfdOfPeer falls back to pidfd_open.
#define SO_PEERPIDFD 77
#endif

namespace ovra {
namespace {

int pidfdOfPeer(int socketFD, pid_t pid) {
    int fd = -1;
    socklen_t len = sizeof fd;
    if (::getsockopt(socketFD, SOL_SOCKET, SO_PEERPIDFD, &fd, &len) == 0 && fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return fd;
    }
    // pidfd_open sets close-on-exec itself, so this path needs no fcntl. It returns -1 on failure,
    // which pin() turns into no peer.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

std::optional<std::string> readSmall(const std::filesystem::path& file) {
    const OwnedFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return std::nullopt;
    std::string text;
    char buf[1024];
    // Reads until end of file, because files under /proc report a size of 0 and cannot be sized
    // beforehand.
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return text;
        text.append(buf, static_cast<size_t>(n));
        // Tested after each append: exactly 65,536 bytes still pass, and one more gives nothing
        // rather than a cut text.
        if (text.size() > 64 * 1024) return std::nullopt;
    }
}

} // namespace

PeerProcess::PeerProcess(OwnedFd pidfd, pid_t pid, uid_t uid, std::uint64_t startTime, std::filesystem::path root)
    : pidfd_(std::move(pidfd)), pid_(pid), uid_(uid), startTime_(startTime), root_(std::move(root)) {}

std::optional<PeerProcess> PeerProcess::pin(int socketFD, const std::filesystem::path& root) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel reports pid 0 for a peer that is not visible in this pid namespace; such a peer
    // cannot be pinned.
    if (::getsockopt(socketFD, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid <= 0) return std::nullopt;
    OwnedFd pidfd(pidfdOfPeer(socketFD, cred.pid));
    if (!pidfd) return std::nullopt;
    // Read after taking the pidfd and confirmed by it afterwards: the start time belongs to
    // the pinned process, not to a later one that inherited its pid.
    const auto start = startTimeOf(cred.pid, root);
    if (!start) return std::nullopt;
    PeerProcess peer(std::move(pidfd), cred.pid, cred.uid, *start, root);
    if (!peer.pidfdAlive()) return std::nullopt;
    return peer;
}

// Signal 0 delivers nothing and only tests whether the process can be signalled. Any error,
// missing permission included, counts as not alive.
bool PeerProcess::pidfdAlive() const { return ::syscall(SYS_pidfd_send_signal, pidfd_.get(), 0, nullptr, 0) == 0; }

bool PeerProcess::stillRunning() const {
    if (!pidfdAlive()) return false;
    const auto start = startTimeOf(pid_, root_);
    // The second probe covers an exit during the read: without it, the stat text might already
    // belong to another process.
    return start && *start == startTime_ && pidfdAlive();
}

std::optional<std::uint64_t> PeerProcess::startTimeFromStat(std::string_view statText) {
    const size_t close = statText.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    // After ") " come field 3 (state) onwards; the start time is field 22.
    std::string_view rest = statText.substr(close + 1);
    // The pid and the name are fields 1 and 2 and are already behind us. For "42 (a b) S 1", the
    // first token "S" raises the count to 3.
    int field = 2;
    while (!rest.empty()) {
        const size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) break;
        rest = rest.substr(begin);
        const size_t end = rest.find_first_of(" \n");
        const std::string_view token = rest.substr(0, end);
        if (++field == 22) {
            // Nineteen digits are at most 9,999,999,999,999,999,999, which fits in 64 unsigned
            // bits, so the loop below cannot overflow.
            if (token.empty() || token.size() > 19 || token.find_first_not_of("0123456789") != std::string_view::npos)
                return std::nullopt;
            std::uint64_t value = 0;
            for (char c : token) value = value * 10 + static_cast<std::uint64_t>(c - '0');
            return value;
        }
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> PeerProcess::startTimeOf(pid_t pid, const std::filesystem::path& root) {
    const auto text = readSmall(root / "proc" / formatInt(pid) / "stat");
    if (!text) return std::nullopt;
    return startTimeFromStat(*text);
}

} // namespace ovra
