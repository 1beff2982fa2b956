/*
 * Builds process records from the folders under /proc and asks a chosen process to quit. list()
 * gathers the numeric folder names, sorts them and hands each to read(), which checks the owner
 * and fills the record. terminate() goes through the same read() to confirm identity before it
 * signals. Nothing is cached, so a process seen by list() may be gone at the next call; the start
 * time from the record has to travel with the pid.
 */
#include "platform/kernel/UserProcesses.h"

#include "common/AtomicFile.h"
#include "common/Format.h"
#include "common/OwnedFd.h"
#include "platform/kernel/ProcFs.h"
#include "platform/kernel/SysFiles.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ovra {
namespace {

// The kernel adds " (deleted)" to the link target once the running file is unlinked, so
// "/usr/bin/foo (deleted)" still has to give "foo". A path without a slash comes back whole.
std::string fileName(std::string path) {
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

UserProcesses::UserProcesses(std::filesystem::path root, uid_t uid) : root_(std::move(root)), uid_(uid) {}

std::optional<std::pair<int, std::uint64_t>> UserProcesses::parseStat(std::string_view text) {
    const auto fields = ProcFs::parseProcessStat(text);
    if (!fields) return std::nullopt;
    return std::make_pair(fields->parentPid, fields->startTicks);
}

std::optional<UserProcess> UserProcesses::read(int pid) const {
    const auto dir = sysfiles::under(root_, "/proc") / formatInt(pid);
    struct stat st {};
    // A pid that has ended and a process of another user both leave here as absent, before any of
    // its files are read.
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != uid_) return std::nullopt;
    const auto stat = readFile(dir / "stat", 4096);
    const auto fields = stat ? ProcFs::parseProcessStat(*stat) : std::nullopt;
    if (!fields) return std::nullopt;
    UserProcess process;
    process.pid = pid;
    process.parentPid = fields->parentPid;
    process.startTicks = fields->startTicks;
    process.sessionId = fields->sessionId;
    std::error_code ec;
    // An unreadable link leaves the name empty; it does not discard the process.
    const auto exe = std::filesystem::read_symlink(dir / "exe", ec);
    if (!ec) process.executableName = fileName(exe.string());
    if (const auto cmdline = readFile(dir / "cmdline", 64 * 1024); cmdline && !cmdline->empty()) {
        process.commandName = fileName(std::string(cmdline->c_str()));
        // Words are separated by NUL bytes. For "vi\0-R\0" (6 bytes) the walk starts at 3, finds
        // the end at 5, stores "-R" and stops at 6. An empty word between two NULs is kept as an
        // empty argument.
        for (std::size_t pos = std::strlen(cmdline->c_str()) + 1; pos < cmdline->size();) {
            const auto end = std::min(cmdline->find('\0', pos), cmdline->size());
            process.arguments.push_back(cmdline->substr(pos, end - pos));
            pos = end + 1;
        }
    }
    if (const auto environ = readFile(dir / "environ", 1u << 20)) {
        const std::string key = "FLATPAK_ID=";
        for (std::size_t pos = 0; pos < environ->size();) {
            const auto end = std::min(environ->find('\0', pos), environ->size());
            // Compared at the start of an entry, so a variable whose name merely ends in the key
            // does not match.
            if (environ->compare(pos, key.size(), key) == 0)
                process.flatpakId = environ->substr(pos + key.size(), end - pos - key.size());
            pos = end + 1;
        }
    }
    return process;
}

std::vector<UserProcess> UserProcesses::list() const {
    std::vector<int> pids;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(sysfiles::under(root_, "/proc"), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int pid = 0;
        const auto [ptr, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a number: "self" fails to parse, and "12ab" stops before its end.
        if (err == std::errc() && ptr == name.data() + name.size() && pid > 0) pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    std::vector<UserProcess> processes;
    for (int pid : pids)
        if (auto process = read(pid)) processes.push_back(std::move(*process));
    return processes;
}

bool UserProcesses::terminate(int pid, std::uint64_t startTicks) const {
    if (pid <= 0) return false;
    // Opened before the start time is read: in the other order the pid could change hands between
    // check and signal. True means the signal was accepted, not that the process has ended.
    const OwnedFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd) return false;
    // Checked after pinning: the descriptor refers to this very process from here on.
    const auto process = read(pid);
    if (!process || process->startTicks != startTicks) return false;
    return ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGTERM, nullptr, 0) == 0;
}

} // namespace ovra
